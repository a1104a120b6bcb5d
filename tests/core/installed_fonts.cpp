/*
 * Tests how font names become families and styles, how lists of faces are searched and merged, and
 * how a font file is picked for a name or a language. The global environment copies a few fonts
 * into a temporary folder and points fontconfig at it before the first test runs; the order
 * matters, because the system list is built once and then kept. Tests that use face, listOf or
 * hand-made platform faces need no font files. Those that ask the system list depend on which
 * fonts the machine had to copy, and two of them skip themselves when theirs are absent.
 */
#include "core/InstalledFonts.h"
#include "platform/FontCatalog.h"

#include "tests/support/TempDir.h"
#include "tests/support/TestSelection.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <gtest/gtest.h>

namespace {

// A collection holds several faces in one file. The tests below expect them to be addressed by a
// suffix on the path: "?1" for KR, "?2" for SC and "?3" for TC.
const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kCopied[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    // One face in three formats, as Debian installs its URW fonts.
    "/usr/share/fonts/type1/urw-base35/C059-Bold.t1",
    "/usr/share/fonts/X11/Type1/C059-Bold.pfb",
    "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf",
};

// The installed-font list is read once per process, so the whole program sees one small font
// folder of copies (never the machine's own list), with Debian's "Arial" alias to Liberation Sans.
class TestFonts : public ::testing::Environment {
public:
    void SetUp() override
    {
        // When no test of this file is selected, FONTCONFIG_FILE and the folder name stay
        // untouched and no fonts are copied.
        if (!t3dtest::runsTestsOf(__FILE__))
            return;
        // Made here, not when the program starts: below the program's own temporary folder.
        m_dir.emplace();
        folder = m_dir->path();
        std::filesystem::create_directories(fontsFolder());
        for (const char* font : kCopied) {
            // Absent fonts are skipped without an error, so the tests that need them fail or skip
            // later, not here.
            if (std::filesystem::exists(font))
                std::filesystem::copy_file(font, fontsFolder() + "/" + std::filesystem::path(font).filename().string());
        }
        if (std::filesystem::exists(kNotoCjk))  // 19 MB: a link serves as well as a copy
            std::filesystem::create_symlink(kNotoCjk, fontsFolder() + "/NotoSansCJK-Regular.ttc");
        // The single dir entry hides the machine's other fonts, and the private cachedir keeps
        // fontconfig from using or filling the user's cache. The alias makes fontconfig answer
        // "Arial" with Liberation Sans, a substitution that findFontfileSafe is later expected to
        // refuse.
        std::string conf = m_dir->write("fonts.conf",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
            "  <dir>" + fontsFolder() + "</dir>\n  <cachedir>" + m_dir->path() + "/cache</cachedir>\n"
            "  <alias binding=\"same\"><family>Arial</family><accept><family>Liberation Sans</family></accept></alias>\n"
            "</fontconfig>\n");
        // This has to happen before fontconfig first loads its configuration; a later change would
        // not reach a list that is already built. The 1 overwrites a value inherited from the
        // shell.
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    }

    static std::string fontsFolder() { return folder + "/fonts"; }

private:
    // Static, so that the tests can ask for fontsFolder() without a pointer to the environment
    // object. It stays empty until SetUp has run.
    static inline std::string folder;
    std::optional<t3dtest::TempDir> m_dir;
};

// Initialising this variable registers the environment before main starts. GoogleTest takes
// ownership of the object and deletes it at the end, which also destroys the temporary folder's
// holder, so nothing here may delete it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new TestFonts);

// Builds a record the way the list code would see it: getFontFamily derives the family key from
// the name and sets the two style flags through the pointers. The path is not opened, so it need
// not exist.
FontFileRef face(const char* name, const char* path = "/f.ttf")
{
    FontFileRef f(name, path, true);
    f.family = getFontFamily(name, &f.bold, &f.italic);
    return f;
}

// Keeps the given order, on which the searches depend, since they take the first match. The path
// is made from the name, "/fonts/Arial Bold.ttf" for "Arial Bold", so a test can tell which record
// was taken.
fontList listOf(std::initializer_list<const char*> names)
{
    fontList fonts;
    for (const char* n : names)
        fonts.push_back(face(n, (std::string("/fonts/") + n + ".ttf").c_str()));
    return fonts;
}

bool haveCjk()
{
    return std::filesystem::exists(kNotoCjk);
}

}  // namespace

TEST(core_installed_fonts, familyKeysAndStyleFlagsComeFromTheName)
{
    struct Case {
        const char* name;
        const char* family;
        bool bold;
        bool italic;
    };
    // The key is the name in lower case without spaces and trailing style words. "Demi" counts as
    // bold and "Oblique" as italic, and "Regular" is dropped without setting a flag. In "Bold
    // Serif" the style word comes first and so belongs to the family.
    const Case cases[] = {
        { "Helvetica Neue Bold Italic", "helveticaneue", true, true },
        { "Avenir Demi", "avenir", true, false },
        { "Menlo Bold", "menlo", true, false },
        { "Bold Serif", "boldserif", false, false },
        { "Times Regular", "times", false, false },
        { "DejaVu Sans Bold Oblique", "dejavusans", true, true },
        { "Noto Sans CJK KR", "notosanscjkkr", false, false },
        { "", "", false, false },
    };
    for (const Case& c : cases) {
        bool bold = false;
        bool italic = false;
        EXPECT_EQ(getFontFamily(c.name, &bold, &italic), c.family) << c.name;
        EXPECT_EQ(bold, c.bold) << c.name;
        EXPECT_EQ(italic, c.italic) << c.name;
    }
    // Two matches in a row: the search has to go on at the place of the first removal, or the
    // second "bold" would remain.
    std::string text = "aboldbold";
    bool found = false;
    eraseAll(text, "bold", &found);
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(found);
}

TEST(core_installed_fonts, faceNamesLeaveOutRegularAndMedium)
{
    // A style is left out when the whole of it is "regular" or "medium", in either case. "Regular
    // Italic" is more than that and stays complete.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "Arial", "regular", "Arial" }, { "Arial", "MEDIUM", "Arial" }, { "Arial", "Bold", "Arial Bold" },
        { "Arial", "Regular Italic", "Arial Regular Italic" },
    };
    for (auto [family, style, name] : cases)
        EXPECT_EQ(getFontFaceName(family, style), name) << style;
}

TEST(core_installed_fonts, listLookupsByNamePrefixAndStyle)
{
    // The names are in sorted order, as in the real list; the prefix and style searches rely on
    // related names standing together.
    fontList fonts = listOf({ "Arial", "Arial Bold", "Avenir Book", "Avenir Next Bold Italic", "Avenir Next Demi",
        "Avenir Next Regular", "Bold Gothic", "Zapfino" });
    // The exact search ignores case, the prefix search does not: "arial" finds Arial in the first
    // and nothing in the second. An empty prefix fits the first entry, and a search without a
    // result gives a record with an empty name.
    EXPECT_EQ(fonts.findExactFont("arial").name, "Arial");
    EXPECT_EQ(fonts.findFont("arial").name, "");
    EXPECT_EQ(fonts.findFont("Avenir").name, "Avenir Book");
    EXPECT_EQ(fonts.findFont("").name, "Arial");
    EXPECT_EQ(fontList().findFont("").name, "");

    // Both flags have to agree. "Avenir Next Bold Italic" stands earlier in the list, but it is
    // italic, so a plain bold request passes over it and takes "Avenir Next Demi".
    EXPECT_EQ(fonts.findStyle("Avenir Next", true, false).name, "Avenir Next Demi");
    EXPECT_EQ(fonts.findStyle("Avenir Next", true, true).name, "Avenir Next Bold Italic");
    EXPECT_EQ(fonts.findStyle("Avenir Next", false, false).name, "Avenir Next Regular");
    EXPECT_EQ(fonts.findStyle("Avenir Next", false, true).name, "");
    EXPECT_EQ(fonts.findStyle("Missing Family", false, false).name, "");

    // The scan ends where names stop sharing the first word, even if the family continues.
    fontList split = listOf({ "Foo Sans", "Goo", "Foo Sans Bold" });
    split.back().family = "foosans";
    EXPECT_EQ(split.findStyle("Foo Sans", true, false).name, "");
}

TEST(core_installed_fonts, printFontFallsBackThroughArialAndItsLinuxTwins)
{
    struct Case {
        std::initializer_list<const char*> installed;
        const char* asked;
        const char* chosen;
    };
    // An unknown or empty name falls back to Arial, then Liberation Sans, then DejaVu Sans. List
    // order does not decide this: DejaVu Sans stands before Liberation Sans in the sixth case and
    // still loses. For "Helvetica" the entry "Helvetica Regular" is preferred to the exact name,
    // and ".SF NS Text UI" takes the bold face when the plain one is absent.
    const Case cases[] = {
        { { "Arial", "Helvetica", "Helvetica Bold", "Helvetica Regular" }, "Helvetica", "Helvetica Regular" },
        { { ".SF NS Text", ".SF NS Text Bold" }, ".SF NS Text UI", ".SF NS Text" },
        { { ".SF NS Text Bold", "Arial" }, ".SF NS Text UI", ".SF NS Text Bold" },
        { { "Arial", "Optima Regular" }, "Optima Regular", "Optima Regular" },
        { { "Arial", "DejaVu Sans", "Liberation Sans" }, "Unknown Face", "Arial" },
        { { "DejaVu Sans", "DejaVu Sans Bold", "Liberation Sans", "Liberation Sans Bold" }, "", "Liberation Sans" },
        { { "DejaVu Sans", "DejaVu Sans Bold" }, "Unknown Face", "DejaVu Sans" },
    };
    for (const Case& c : cases) {
        FontFileRef font;
        listOf(c.installed).findBestPrintFont(c.asked, font);
        EXPECT_EQ(font.name, c.chosen) << c.asked;
        EXPECT_EQ(font.path, std::string("/fonts/") + c.chosen + ".ttf") << "the whole record is taken";
    }
    // After a failure the path still belongs to the earlier font, so a caller must look at the
    // name to learn whether something was found.
    FontFileRef kept = face("Previous", "/kept.ttf");
    listOf({ "Zapfino" }).findBestPrintFont("Nothing", kept);
    EXPECT_EQ(kept.name, "");
    EXPECT_EQ(kept.path, "/kept.ttf") << "a failed lookup changes nothing but the name";
}

TEST(core_installed_fonts, systemListComesFromFontconfigSortedWithFamilies)
{
    fontList* fonts = getSystemFonts();
    ASSERT_NE(fonts, nullptr);
    ASSERT_FALSE(fonts->empty());
    // The second call returns the same object: the list is shared, and a change made through one
    // pointer would be seen by the other callers.
    EXPECT_EQ(fonts, getSystemFonts());
    EXPECT_TRUE(std::is_sorted(fonts->begin(), fonts->end()));
    const FontFileRef& bold = fonts->findExactFont("DejaVu Sans Bold");
    EXPECT_EQ(bold.family, "dejavusans");
    EXPECT_TRUE(bold.bold);
    EXPECT_FALSE(bold.italic);
    EXPECT_TRUE(bold.systemFont);
    EXPECT_EQ(bold.path, TestFonts::fontsFolder() + "/DejaVuSans-Bold.ttf");
    // The file calls itself "Oblique", yet it is found as the italic of its family.
    EXPECT_EQ(fonts->findStyle("DejaVu Sans", false, true).name, "DejaVu Sans Oblique");
    EXPECT_EQ(fonts->findExactFont("DejaVu Serif").name, "") << "only the test folder's fonts are listed";
    if (haveCjk()) {
        // The index appears twice in the record, as a number and as the "?1" at the end of the
        // path. splitFontPath has to get both parts back from the path alone.
        const FontFileRef& korean = fonts->findExactFont("Noto Sans CJK KR");
        EXPECT_EQ(korean.path, TestFonts::fontsFolder() + "/NotoSansCJK-Regular.ttc?1");
        EXPECT_EQ(korean.faceIndex, 1);
        FontFileLocation where = splitFontPath(korean.path);
        EXPECT_EQ(where.file, TestFonts::fontsFolder() + "/NotoSansCJK-Regular.ttc");
        EXPECT_EQ(where.faceIndex, 1);
    }
}

TEST(core_installed_fonts, aFaceInstalledInSeveralFormatsIsListedOnceAsOpenType)
{
    const std::string otf = "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf";
    if (!std::filesystem::exists(otf) || !std::filesystem::exists("/usr/share/fonts/type1/urw-base35/C059-Bold.t1"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    fontList* fonts = getSystemFonts();
    // SetUp copies this face as .t1, .pfb and .otf, so without the merge the count would be 3. The
    // path checked next shows which of them was kept.
    auto named = std::count_if(fonts->begin(), fonts->end(), [](const FontFileRef& f) { return f.name == "C059 Bold"; });
    EXPECT_EQ(named, 1);
    EXPECT_EQ(fonts->findExactFont("C059 Bold").path, TestFonts::fontsFolder() + "/C059-Bold.otf");
}

TEST(core_installed_fonts, duplicateFaceNamesKeepTheBestFormat)
{
    struct Case {
        std::vector<platform::FontFace> faces;
        std::vector<std::string> names;  // the list, in order
        std::vector<std::string> paths;
    };
    // Leaves family and style empty, so such faces can be recognised as the same one just by their
    // full name.
    auto f = [](const char* name, const char* file, int index = 0) {
        platform::FontFace face;
        face.fullName = name;
        face.file = file;
        face.index = index;
        return face;
    };
    // Adds family and style, by which copies are matched even when their full names are spelled
    // differently, such as "C059 Bold" and "C059-Bold".
    auto styled = [](const char* name, const char* family, const char* style, const char* file) {
        platform::FontFace face;
        face.fullName = name;
        face.family = family;
        face.style = style;
        face.file = file;
        return face;
    };
    // Name and file are chosen separately: "Foo" from a .PFB and "foo" from a .TTF become one
    // entry with the first spelling and the second file. Case matters neither in the name nor in
    // the extension. "Zed" is given first and comes out last, since the list ends up sorted.
    const Case cases[] = {
        { { f("C059 Bold", "/a/C059-Bold.t1"), f("C059 Bold", "/b/C059-Bold.pfb"), f("C059 Bold", "/c/C059-Bold.otf") },
            { "C059 Bold" }, { "/c/C059-Bold.otf" } },
        { { f("Foo", "/a/Foo.PFB"), f("foo", "/b/Foo.TTF") }, { "Foo" }, { "/b/Foo.TTF" } },
        // Equal formats: fontconfig's first stays; a collection's face keeps its index.
        { { f("Bar", "/a/Bar.ttc", 2), f("Bar", "/b/Bar.ttf") }, { "Bar" }, { "/a/Bar.ttc?2" } },
        { { f("Zed", "/z.pfb"), f("Alpha", "/a.pfb"), f("Alpha Bold", "/ab.otf") },
            { "Alpha", "Alpha Bold", "Zed" }, { "/a.pfb", "/ab.otf", "/z.pfb" } },
        { { f("Odd", "/o.pcf"), f("Odd", "/o.pfa") }, { "Odd" }, { "/o.pcf" } },
        // The copies name one face differently: the spelled-out name stays, the OpenType file serves.
        { { styled("C059 Bold", "C059", "Bold", "/t1/C059-Bold.t1"), styled("C059-Bold", "C059", "Bold", "/otf/C059-Bold.otf"),
              styled("C059 Roman", "C059", "Roman", "/t1/C059-Roman.t1") },
            { "C059 Bold", "C059 Roman" }, { "/otf/C059-Bold.otf", "/t1/C059-Roman.t1" } },
        { { styled("NimbusSans-Regular", "Nimbus Sans", "Regular", "/n.otf"),
              styled("Nimbus Sans Regular", "Nimbus Sans", "Regular", "/n.t1"),
              styled("Nimbus Sans", "Nimbus Sans", "Regular", "/n.pfb") },
            { "Nimbus Sans" }, { "/n.otf" } },
        { { styled("Solo-Bold", "Solo", "Bold", "/s.otf") }, { "Solo-Bold" }, { "/s.otf" } },
    };
    // Each case starts from a new list, because appendFontFaces adds to what is there.
    for (const Case& c : cases) {
        fontList fonts;
        appendFontFaces(fonts, c.faces);
        std::vector<std::string> names;
        std::vector<std::string> paths;
        for (const FontFileRef& font : fonts) {
            names.push_back(font.name);
            paths.push_back(font.path);
        }
        EXPECT_EQ(names, c.names) << c.faces.front().fullName;
        EXPECT_EQ(paths, c.paths) << c.faces.front().fullName;
    }
    fontList fonts;
    // With no family or style given, the key and both flags have to come from the full name.
    appendFontFaces(fonts, { f("C059 Bold Italic", "/x.otf") });
    EXPECT_EQ(fonts.front().family, "c059");
    EXPECT_TRUE(fonts.front().bold);
    EXPECT_TRUE(fonts.front().italic);
}

TEST(core_installed_fonts, fontFilesByNameRefuseSubstitutes)
{
    // Fontconfig answers a request with its nearest font even when the name is not installed. The
    // function has to compare the answer with the name asked for and return an empty path when
    // they differ.
    EXPECT_EQ(findFontfileSafe("DejaVu Sans Bold"), TestFonts::fontsFolder() + "/DejaVuSans-Bold.ttf");
    EXPECT_EQ(findFontfileSafe("Liberation Sans"), TestFonts::fontsFolder() + "/LiberationSans-Regular.ttf");
    EXPECT_EQ(findFontfileSafe("Arial"), "") << "fontconfig's alias is not Arial";
    EXPECT_EQ(findFontfileSafe("Hiragino Sans W4"), "");
    EXPECT_EQ(findFontfileSafe(""), "");
    if (haveCjk()) {
        EXPECT_EQ(findFontfileSafe("Noto Sans CJK SC"), TestFonts::fontsFolder() + "/NotoSansCJK-Regular.ttc?2");
    }
}

TEST(core_installed_fonts, uiFontForALanguage)
{
    if (!haveCjk())
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const std::string cjk = TestFonts::fontsFolder() + "/NotoSansCJK-Regular.ttc";
    const std::string dejavu = TestFonts::fontsFolder() + "/DejaVuSans.ttf";
    struct Case {
        const char* language;
        const char* fontName;
        bool preferLanguage;
        std::string file;
        bool languageFont;
        const char* printFont;
    };
    // An empty font name leads to the language's font even without the preference, as for
    // "chs_CN", whose region part does not disturb the match. With a name and no preference the
    // named font wins. In the last case the file comes from the CJK collection, but it was chosen
    // by name, so the flag comes back false.
    const Case cases[] = {
        { "ko", "", true, cjk + "?1", true, "Noto Sans CJK KR" },
        { "chs_CN", "", false, cjk + "?2", true, "Noto Sans CJK SC" },
        { "en", "DejaVu Sans", false, dejavu, false, "Liberation Sans" },
        { "jp", "DejaVu Sans", false, dejavu, false, "DejaVu Sans" },
        { "cht", "DejaVu Sans", true, cjk + "?3", true, "Noto Sans CJK TC" },
        { "en", "", true, "", false, "Liberation Sans" },
        { "en", "Noto Sans CJK KR", true, cjk + "?1", false, "Liberation Sans" },
    };
    for (const Case& c : cases) {
        // The flag works both ways: it goes in as the wish to prefer the language's font and comes
        // back telling whether that font was used. It is therefore copied from the case, not
        // passed directly.
        bool languageFont = c.preferLanguage;
        // The starting name is none of the expected ones, so a call that failed to set the print
        // font would be noticed.
        FontFileRef print = face("untouched");
        EXPECT_EQ(findBestSystemFontPath(c.language, c.fontName, languageFont, print), c.file)
            << c.language << " / " << c.fontName;
        EXPECT_EQ(languageFont, c.languageFont) << c.language << " / " << c.fontName;
        EXPECT_EQ(print.name, c.printFont) << c.language << " / " << c.fontName;
    }
}

TEST(core_installed_fonts, faceIndexSuffixIsSplitForLoaders)
{
    t3dtest::TempDir dir;
    // The file really has to exist: its presence on disk is what tells a name ending in "?7" from
    // a path with a face index.
    std::string odd = dir.write("odd?7", "");
    // Just digits that fit an int count as an index. With nothing after the mark, a letter in it,
    // or 99999999999, which is above 2147483647, the whole text stays the file name and the index
    // is 0.
    const std::tuple<std::string, std::string, int> cases[] = {
        { "/f/NotoSansCJK-Regular.ttc?3", "/f/NotoSansCJK-Regular.ttc", 3 },
        { "/f/DejaVuSans.ttf", "/f/DejaVuSans.ttf", 0 },
        { "/f/a.ttc?", "/f/a.ttc?", 0 },
        { "/f/a.ttc?x1", "/f/a.ttc?x1", 0 },
        { "/f/a.ttc?99999999999", "/f/a.ttc?99999999999", 0 },
        { odd, odd, 0 },  // a real file whose name merely looks like a suffix
    };
    for (const auto& [path, file, index] : cases) {
        FontFileLocation where = splitFontPath(path);
        EXPECT_EQ(where.file, file) << path;
        EXPECT_EQ(where.faceIndex, index) << path;
    }
}
