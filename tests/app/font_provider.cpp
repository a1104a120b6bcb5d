// The main screen as the font provider of 3D text: font scoring, paths of installed faces (with
// the "?n" face index of collection files) and of the account's cloud fonts in the cloud cache,
// the user-font list's order, placeholders and cloud entries, and the refusal of cache keys that
// would lead outside the cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "app/DesignScreen.h"
#include "app/FontLookup.h"
#include "app/Y3DCloudMan.h"
#include "app/Y3DSettings.h"
#include "core/InstalledFonts.h"
#include "tests/support/TestEnvironment.h"

namespace {

FontFileRef font(const char* name, const char* path)
{
    return FontFileRef(name, path, true);
}

std::vector<std::string> userFontNames(const DesignScreen& screen)
{
    std::vector<std::string> names;
    for (const FontFileRef& f : screen.userFonts)
        names.push_back(f.name);
    return names;
}

std::shared_ptr<CloudEntry> entry(const char* id, const char* name, const char* fontName = nullptr)
{
    auto e = std::make_shared<CloudFileEntry>();
    e->id = id;
    e->name = name;
    if (fontName)
        e->SetVariable("font_name", fontName);
    return e;
}

class app_font_provider : public ::testing::Test {
protected:
    app_font_provider()
    {
        std::filesystem::create_directories(home.home() + "/shared");
        settings = std::make_unique<Y3DSettings>(filesystem::path(home.home() + "/shared"));
        cloud = std::make_unique<Cloud>(filesystem::path(home.home() + "/shared"), cloudMan);
        screen = std::make_unique<DesignScreen>(*cloud, *settings);
    }
    std::string cache(const std::string& key) const { return cloud->GetCloudFolder().str('/') + "/cache/" + key; }

    t3dtest::IsolatedHome home;
    Y3DCloudMan cloudMan;
    std::unique_ptr<Y3DSettings> settings;
    std::unique_ptr<Cloud> cloud;
    std::unique_ptr<DesignScreen> screen;
};

TEST(app_font_scoring, sortedRunsAndUnsortedRanges)
{
    const std::vector<FontFileRef> fonts = { font("Alpha", "/a1"), font("Alpha", "/a2"), font("beta", "/b"),
                                             font("Gamma", "/a2") };
    struct Case {
        const char* name;
        const char* file;
        bool sorted;
        size_t first;  // where the walk starts
        long expected; // index, -1 for none
    };
    const Case cases[] = {
        { "alpha", "/other", true, 0, 0 },  // same name: the first in list order
        { "ALPHA", "/a2", true, 0, 1 },     // name and file
        { "beta", "/a2", true, 2, 2 },      // a sorted walk stops at the next name
        { "Delta", "/none", true, 0, -1 },
        { "Gamma", "/z", false, 0, 3 },     // the name alone
        { "Gamma", "/a1", false, 0, 0 },    // the file alone outranks the name alone
        { "Other", "/a2", false, 0, 1 },    // the file alone, first in order
        { "Gamma", "/a2", false, 0, 3 },    // both beat the file alone
    };
    for (const Case& c : cases) {
        FontFileRef key = font(c.name, c.file);
        auto hit = findFont(fonts.begin() + long(c.first), fonts.end(), key, c.sorted);
        EXPECT_EQ(hit == fonts.end() ? -1 : long(hit - fonts.begin()), c.expected) << c.name << " " << c.file;
    }
}

TEST_F(app_font_provider, installedFacesKeepTheirFaceIndexOnce)
{
    FontFileRef collection = font("Some CJK", "/fonts/set.ttc");
    collection.faceIndex = 2;
    EXPECT_EQ(screen->getFontPath(collection), "/fonts/set.ttc?2");
    collection.path = "/fonts/set.ttc?2";
    EXPECT_EQ(screen->getFontPath(collection), "/fonts/set.ttc?2") << "an installed face carries its index already";
    collection.faceIndex = 0;
    collection.path = "/fonts/one.ttf";
    EXPECT_EQ(screen->getFontPath(collection), "/fonts/one.ttf");
    // The installed list gives collection faces with their index; the path opens that face.
    const FontFileRef& korean = getSystemFonts()->findExactFont("Noto Sans CJK KR");
    ASSERT_FALSE(korean.name.empty()) << "fonts-noto-cjk is installed by scripts/install-deps";
    const FontFileLocation where = splitFontPath(screen->getFontPath(korean));
    EXPECT_EQ(where.faceIndex, korean.faceIndex);
    EXPECT_GE(where.faceIndex, 1);
}

TEST_F(app_font_provider, pathsByNameAndFile)
{
    const FontFileRef& dejavu = getSystemFonts()->findExactFont("DejaVu Sans");
    ASSERT_FALSE(dejavu.name.empty());
    EXPECT_EQ(screen->getFontPath("dejavu sans", "/unrelated.ttf"), dejavu.path);
    screen->addUserFont("Curly Script", "e1");
    screen->addUserFont("Zed", "fonts/p1/Zed.ttf");
    EXPECT_EQ(screen->getFontPath("Curly Script", ""), cache("e1"));
    EXPECT_EQ(screen->getFontPath("zed", ""), cache("fonts/p1/Zed.ttf"));
    // A font renamed since the scene was saved is still found by its file.
    EXPECT_EQ(screen->getFontPath("Curly (old name)", "e1"), cache("e1"));
    EXPECT_EQ(screen->getFontPath("Nothing Like It", "e9"), "");
}

TEST_F(app_font_provider, unknownNameHasNoFileFromAnEarlierLookup)
{
    screen->getFontPath("DejaVu Sans", "/some/earlier.ttf");
    const FontFileRef& unknown = screen->findFontFile("No Such Font");
    EXPECT_EQ(unknown.name, "No Such Font");
    EXPECT_EQ(unknown.path, "");
    EXPECT_EQ(screen->getFontPath(unknown), "");
    EXPECT_EQ(screen->findFontFile("liberation sans").name, "Liberation Sans");
    screen->addUserFont("Zeta", "e2");
    EXPECT_EQ(screen->findFontFile("ZETA").path, "e2");
}

TEST_F(app_font_provider, userFontsKeepNameOrderAndRefuseForeignKeys)
{
    screen->addUserFont("beta", "e1");
    screen->addUserFont("Alpha", "e2");
    screen->addUserFont("gamma", "fonts/p-1/Gamma Regular.ttf");
    screen->addUserFont("alpha", "e3");
    screen->addUserFont("Delta", "fonts/77/ttf/Delta.ttf");  // packs keep their fonts in folders
    screen->addUserFont("Epsilon", "fonts/77/Fira & Co, \xc3\x9cml.otf");
    EXPECT_EQ(userFontNames(*screen),
              (std::vector<std::string> { "alpha", "Alpha", "beta", "Delta", "Epsilon", "gamma" }));
    for (const char* key : { "../e1", "/etc/passwd", "fonts/p1/../../x.ttf", "fonts/../x/y.ttf", "fonts/p1/.hidden",
                             "fonts/p1/a/../b.ttf", "fonts/p1/a//b.ttf", "fonts/p1/a/", "fonts/p1/./b.ttf", "",
                             "e1/..", "fonts/p 1/x.ttf", "fonts/p1/a\\..\\b.ttf", "fonts/p1/a\nb.ttf" })
        screen->addUserFont("Bad", key);
    EXPECT_EQ(screen->userFonts.size(), 6u);
    FontFileRef foreign("Bad", "../../outside.ttf", false);
    EXPECT_EQ(screen->getFontPath(foreign), "");
}

TEST_F(app_font_provider, cloudEntriesBecomeUserFonts)
{
    // A single font file without a face name is listed under its file name until one is known.
    const FontFileRef& curly = screen->findUserFont(entry("e1", "Curly.ttf"));
    EXPECT_EQ(curly.name, "(Curly.ttf)");
    EXPECT_EQ(curly.path, "e1");
    EXPECT_FALSE(curly.systemFont);
    EXPECT_EQ(&screen->findUserFont(entry("e1", "Curly.ttf")), &curly) << "found again, not added twice";
    EXPECT_EQ(screen->findUserFont(entry("e2", "Round.otf", "Round Hand")).name, "Round Hand");

    // A font pack: its first recorded face in byte order.
    EXPECT_EQ(screen->findUserFont(entry("p1", "Zed font.zip")).name, "") << "no faces recorded yet";
    screen->cloudFontsDirectory.RecordFonts(
        "p1", { { "Zed Bold", "fonts/p1/ZedBold.ttf" }, { "Zed", "fonts/p1/Zed.ttf" } });
    const FontFileRef& zed = screen->findUserFont(entry("p1", "Zed FONT.ZIP"));
    EXPECT_EQ(zed.name, "Zed");
    EXPECT_EQ(screen->getFontPath(zed), cache("fonts/p1/Zed.ttf"));

    // Ids and recorded files that are no cache keys add nothing.
    const size_t before = screen->userFonts.size();
    EXPECT_EQ(screen->findUserFont(entry("../up", "Evil.ttf")).name, "");
    screen->cloudFontsDirectory.RecordFonts("p2", { { "Evil", "fonts/p2/../../../x.ttf" } });
    EXPECT_EQ(screen->findUserFont(entry("p2", "Evil font.zip")).name, "");
    EXPECT_EQ(screen->userFonts.size(), before);
}

TEST_F(app_font_provider, placeholderGivesWayToTheFaceName)
{
    screen->findUserFont(entry("e1", "Curly.ttf"));
    screen->addUserFont("Curly Script", "e1");
    std::string name = "(Curly.ttf)";
    std::string file = "e1";
    screen->renameFontPlaceholder(name, file);
    EXPECT_EQ(name, "Curly Script");
    EXPECT_EQ(userFontNames(*screen), std::vector<std::string> { "Curly Script" });
    std::string plain = "Curly Script";
    screen->renameFontPlaceholder(plain, file);
    EXPECT_EQ(plain, "Curly Script");
}

}  // namespace
