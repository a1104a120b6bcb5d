#include "platform/FontCatalog.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/TestSelection.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <gtest/gtest.h>

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kLiberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// fontconfig reads its configuration once per process, so the whole program sees one small
// font folder of copies (never the machine's own list). Like Debian's own configuration, it
// maps "Arial" onto Liberation Sans, which a lookup by name must not accept as Arial.
class TestFonts : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!t3dtest::runsTestsOf(__FILE__))
            return;
        // Made here, not when the program starts: below the program's own temporary folder.
        m_dir.emplace();
        for (const char* font : { kDejaVu, kDejaVuBold, kLiberation, kNotoCjk }) {
            if (!std::filesystem::exists(font))
                continue;
            std::string copy = m_dir->path() + "/fonts/" + std::filesystem::path(font).filename().string();
            std::filesystem::create_directories(m_dir->path() + "/fonts");
            // The collection is 19 MB: a link serves as well as a copy.
            if (std::string(font) == kNotoCjk)
                std::filesystem::create_symlink(font, copy);
            else
                std::filesystem::copy_file(font, copy);
        }
        std::string conf = m_dir->write("fonts.conf",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
            "  <dir>" + m_dir->path() + "/fonts</dir>\n  <cachedir>" + m_dir->path() + "/cache</cachedir>\n"
            "  <alias binding=\"same\"><family>Arial</family><accept><family>Liberation Sans</family></accept></alias>\n"
            "</fontconfig>\n");
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    }

private:
    std::optional<t3dtest::TempDir> m_dir;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new TestFonts);

}  // namespace

TEST(platform_font_catalog, listsEveryFaceOfTheConfiguredFolder)
{
    if (!std::filesystem::exists(kNotoCjk))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    std::vector<platform::FontFace> faces = platform::listFontFaces();
    auto find = [&](const std::string& name) {
        return std::find_if(faces.begin(), faces.end(), [&](const auto& f) { return f.fullName == name; });
    };
    auto bold = find("DejaVu Sans Bold");
    ASSERT_NE(bold, faces.end());
    EXPECT_EQ(bold->family, "DejaVu Sans");
    EXPECT_EQ(bold->style, "Bold");
    EXPECT_EQ(std::filesystem::path(bold->file).filename(), "DejaVuSans-Bold.ttf");
    auto korean = find("Noto Sans CJK KR");
    ASSERT_NE(korean, faces.end());
    EXPECT_EQ(korean->index, 1);
    EXPECT_EQ(find("DejaVu Serif"), faces.end()) << "a machine font leaked into the test list";
}

TEST(platform_font_catalog, findsByFullNameOrFamilyButNeverAFallback)
{
    struct Case {
        const char* name;
        const char* fullName;  // nullptr: not found
    };
    const Case cases[] = {
        { "DejaVu Sans Bold", "DejaVu Sans Bold" },
        { "dejavu sans bold", "DejaVu Sans Bold" },
        { "DejaVuSans-Bold", "DejaVu Sans Bold" },  // PostScript name
        { "DejaVu Sans", "DejaVu Sans" },           // family: its regular face
        { "Liberation Sans", "Liberation Sans" },
        { "Arial", nullptr },                       // fontconfig offers Liberation Sans
        { "Helvetica Neue", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        auto face = platform::findFontFace(c.name);
        if (!c.fullName) {
            EXPECT_FALSE(face) << c.name << " gave " << face->fullName;
            continue;
        }
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(face->fullName, c.fullName) << c.name;
    }
}

TEST(platform_font_catalog, namesTheFaceOfAFileInstalledOrNot)
{
    // A copy outside every font folder stands for a font shipped with the application.
    t3dtest::TempDir dir;
    const std::string shipped = dir.path() + "/Shipped.ttf";
    std::filesystem::copy_file(kDejaVuBold, shipped);
    const std::string notAFont = dir.write("notes.ttf", "not a font");
    struct Case {
        std::string file;
        int index;
        const char* fullName;  // nullptr: no face
    };
    const Case cases[] = {
        { kDejaVu, 0, "DejaVu Sans" },
        { shipped, 0, "DejaVu Sans Bold" },
        { kDejaVu, 5, nullptr },  // the file holds one face
        { notAFont, 0, nullptr },
        { dir.path() + "/missing.ttf", 0, nullptr },
        { "", 0, nullptr },
    };
    for (const Case& c : cases) {
        auto face = platform::faceOfFile(c.file, c.index);
        if (!c.fullName) {
            EXPECT_FALSE(face) << c.file << " gave " << face->fullName;
            continue;
        }
        ASSERT_TRUE(face) << c.file;
        EXPECT_EQ(face->fullName, c.fullName) << c.file;
        EXPECT_EQ(face->file, c.file);
    }
}
