// The cloud fonts directory: font packs unpacked into the cloud cache with the face of every font
// file recorded in "fontslist", the record file read and written, the faces of a pack found
// again (and a pack with a file gone forgotten), and hostile packs refused whole.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>

#include "cloud/Cloud.h"
#include "cloud/CloudFontsDirectory.h"
#include "cloud/ICloudMan.h"
#include "tests/cloud/FontFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using t3dtest::TempDir;
using Records = std::map<std::string, std::string>;

// Drives a CloudFontsDirectory over a real temporary folder: a test writes a zip where the cache
// expects the download of an entry id, calls Unpack, and compares the faces handed back, the
// records held and the files on disk. The record file is read when a directory object is built and
// written when it is destroyed after a change, so the scope of that object decides when a later
// one can see its records. Faces are read only with a FreeType library that the test opens and
// closes itself. The shared abort flag goes into every Unpack call.
bool fontsDirectoryExists(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link counts as present even when its target is
    // missing.
    return lstat(path.c_str(), &info) == 0;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty cache and no
// record file, and may reuse ids freely.
class cloud_fonts_directory : public ::testing::Test {
protected:
    cloud_fonts_directory() : cloud(filesystem::path(shared.path()), man) {}

    // A download is a plain file named by the bare id, without an extension; the pack unpacks to a
    // folder of that id under fonts.
    std::string cacheFile(const std::string& id) const { return shared.path() + "/cloud/cache/" + id; }
    std::string fontsFolder() const { return shared.path() + "/cloud/cache/fonts"; }
    std::string listFile() const { return shared.path() + "/cloud/fontslist"; }
    // The pack's downloaded file in the cache, as a download leaves it.
    void download(const std::string& id, const std::vector<Member>& members) const
    {
        writeZip(cacheFile(id), members);
    }

    // The order of these members matters: cloud is built from the path of shared and from man, so
    // both must be declared before it, and they outlive it on destruction.
    TempDir shared;
    ICloudMan man;
    Cloud cloud;
    std::atomic<bool> abort { false };
};

TEST_F(cloud_fonts_directory, aPackIsUnpackedRecordedAndFoundAgain)
{
    download("77", { { "ttf/", "", Member::Folder },
                     { "ttf/Regular.ttf", renamedFont("Foo", "Regular") },
                     { "ttf/Bold.otf", renamedFont("Foo", "Bold") } });
    auto entry = fontEntry("77", "Foo font.zip");
    {
        CloudFontsDirectory directory(cloud);
        CloudFontsDirectory::Faces fonts;
        // Without a library Unpack still succeeds and extracts, but has no faces to give. The
        // second call below then unpacks the same pack over the files left by this one.
        ASSERT_TRUE(directory.Unpack(*entry, nullptr, fonts, abort)) << "no FreeType: files are only extracted";
        EXPECT_TRUE(fonts.empty());
        EXPECT_TRUE(fontsDirectoryExists(fontsFolder() + "/77/ttf/Bold.otf"));

        FT_Library library = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_TRUE(directory.Unpack(*entry, library, fonts, abort));
        FT_Done_FreeType(library);
        // The style "Regular" is left out of a face's name, so Foo Regular becomes "Foo" while Foo
        // Bold keeps both words. Paths start at the cache folder, hence the leading "fonts/".
        const CloudFontsDirectory::Faces expected = { { "Foo", "fonts/77/ttf/Regular.ttf" },
                                                      { "Foo Bold", "fonts/77/ttf/Bold.otf" } };
        EXPECT_EQ(fonts, expected);
        // Records run the other way round from the faces: the key is the file's path below the
        // fonts folder and the value its face. "77/." with no face marks the pack itself as
        // unpacked.
        EXPECT_EQ(directory.GetRecords(),
                  (Records { { "77/.", "" }, { "77/ttf/Bold.otf", "Foo Bold" }, { "77/ttf/Regular.ttf", "Foo" } }));
        EXPECT_EQ(directory.GetFonts(*entry), expected);
        EXPECT_TRUE(directory.ContainsPremiumFont(*entry));
        EXPECT_EQ(cloud.GetFontPath(fonts["Foo"]).str('/'), fontsFolder() + "/77/ttf/Regular.ttf");
    }
    // The directory wrote its record when it went; the next run finds the pack without unpacking.
    EXPECT_EQ(TempDir::read(listFile()), "77/.\n77/ttf/Bold.otf\tFoo Bold\n77/ttf/Regular.ttf\tFoo\n");
    CloudFontsDirectory later(cloud);
    CloudFontsDirectory::Faces found;
    // This object never called Unpack, so what it finds comes from the record file and the
    // extracted files alone.
    EXPECT_TRUE(later.GetFontsOrPurge(*entry, found));
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found["Foo Bold"], "fonts/77/ttf/Bold.otf");
}

TEST_F(cloud_fonts_directory, onlyFontFilesAreRecordedAndTheFirstFileOfAFaceWins)
{
    // Both Twin files carry the same face. b/First.ttf stands first in the archive though
    // a/Second.ttf sorts before it, so archive order decides, not path order. CAPS.TTF shows that
    // the extension is matched whatever its case, and broken.otf that an unreadable font is passed
    // over without failing the pack.
    download("5", { { "b/First.ttf", renamedFont("Twin", "Italic") },
                    { "a/Second.ttf", renamedFont("Twin", "Italic") },
                    { "CAPS.TTF", renamedFont("Caps", "Regular") },
                    { "\xc3\x9cml & Co.otf", renamedFont("Umlaut", "Regular") },
                    { "readme.txt", "hello" },
                    { "LICENSE", "free" },
                    { "broken.otf", "not a font" } });
    CloudFontsDirectory directory(cloud);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    CloudFontsDirectory::Faces fonts;
    ASSERT_TRUE(directory.Unpack(*fontEntry("5", "x font.zip"), library, fonts, abort));
    FT_Done_FreeType(library);
    EXPECT_EQ(fonts, (CloudFontsDirectory::Faces { { "Caps", "fonts/5/CAPS.TTF" },
                                                   { "Twin Italic", "fonts/5/b/First.ttf" },
                                                   { "Umlaut", "fonts/5/\xc3\x9cml & Co.otf" } }));
    for (const char* file : { "b/First.ttf", "a/Second.ttf", "readme.txt", "LICENSE", "broken.otf", "\xc3\x9cml & Co.otf" })
        EXPECT_TRUE(fontsDirectoryExists(fontsFolder() + "/5/" + file)) << file << " is extracted all the same";
    EXPECT_EQ(directory.GetRecords().size(), 4u) << "the marker and three faces";
}

// A pack's files are the user's alone in folders of the user's alone, those the pack names and
// those it leaves to be made, whatever the umask would give.
TEST_F(cloud_fonts_directory, anUnpackedPackIsTheUsersAloneWhateverTheUmask)
{
    download("78", { { "ttf/", "", Member::Folder },
                     { "ttf/Regular.ttf", renamedFont("Foo", "Regular") },
                     { "otf/deeper/Bold.otf", renamedFont("Foo", "Bold") },
                     { "OFL.txt", "free" } });
    // Under these masks, files and folders created with the usual modes would come out as 0644 and
    // 0755, then as 0664 and 0775; the expected modes are the same in both rounds.
    for (const mode_t mask : { mode_t(022), mode_t(002) }) {
        SCOPED_TRACE(mask);
        CloudFontsDirectory directory(cloud);
        CloudFontsDirectory::Faces fonts;
        // The umask belongs to the whole process, so it is put back straight after Unpack, before
        // a failing assertion can leave the test with it still changed.
        const mode_t previous = ::umask(mask);
        const bool unpacked = directory.Unpack(*fontEntry("78", "Foo font.zip"), nullptr, fonts, abort);
        ::umask(previous);
        ASSERT_TRUE(unpacked);
        const std::string pack = fontsFolder() + "/78";
        std::map<std::string, mode_t> modes;
        for (const auto& item : std::filesystem::recursive_directory_iterator(pack)) {
            struct stat status {};
            ASSERT_EQ(::lstat(item.path().c_str(), &status), 0);
            // The key drops the pack's path and the slash after it, leaving for example
            // "ttf/Regular.ttf". The mask 07777 drops the file type and keeps the permission,
            // set-id and sticky bits.
            modes[item.path().string().substr(pack.size() + 1)] = status.st_mode & 07777;
        }
        const std::map<std::string, mode_t> expected = { { "ttf", 0700 }, { "ttf/Regular.ttf", 0600 },
                                                         { "otf", 0700 }, { "otf/deeper", 0700 },
                                                         { "otf/deeper/Bold.otf", 0600 }, { "OFL.txt", 0600 } };
        EXPECT_EQ(modes, expected);
        // The recursive iterator does not yield the folder it starts from, so the pack's own
        // folder is checked separately.
        struct stat own {};
        ASSERT_EQ(::stat(pack.c_str(), &own), 0);
        EXPECT_EQ(own.st_mode & 07777, 0700u);
    }
}

TEST_F(cloud_fonts_directory, theRecordFileIsReadLineByLine)
{
    // A key alone; a key, two tabs and a value; extra pieces; a repeated key; blank lines.
    shared.write("cloud/fontslist", "9/.\n\n9/a.ttf\t\tAlpha\n9/b.ttf\tBeta\tjunk\n9/a.ttf\tOther\n\t\n");
    CloudFontsDirectory directory(cloud);
    // Empty pieces between tabs are skipped, so "Alpha" is the value despite two tabs, and "junk"
    // is ignored as a third piece. For the repeated 9/a.ttf the first value stays, and a line with
    // only a tab gives no record.
    EXPECT_EQ(directory.GetRecords(), (Records { { "9/.", "" }, { "9/a.ttf", "Alpha" }, { "9/b.ttf", "Beta" } }));
    // Nothing unpacked: the file stays as it is.
    EXPECT_FALSE(directory.Save());
    EXPECT_EQ(TempDir::read(listFile()), "9/.\n\n9/a.ttf\t\tAlpha\n9/b.ttf\tBeta\tjunk\n9/a.ttf\tOther\n\t\n");
    std::filesystem::remove(listFile());
    // Loading with no file present fails and also drops the three records held until now.
    EXPECT_FALSE(directory.Load());
    EXPECT_TRUE(directory.GetRecords().empty());
}

TEST_F(cloud_fonts_directory, aPacksFontsAreOnlyItsOwn)
{
    CloudFontsDirectory directory(cloud);
    // "12" is the beginning of "123", and "1" of both, so a pack's records must be matched on the
    // whole id up to the slash. A bare prefix match would give pack 12 the font of pack 123.
    directory.RecordFonts("12", { { "Twelve", "fonts/12/t.ttf" } });
    directory.RecordFonts("123", { { "OneTwoThree", "fonts/123/t.ttf" } });
    EXPECT_EQ(directory.GetFonts(*fontEntry("12", "a font.zip")),
              (CloudFontsDirectory::Faces { { "Twelve", "fonts/12/t.ttf" } }));
    EXPECT_EQ(directory.GetFonts(*fontEntry("1", "a font.zip")).size(), 0u);
}

TEST_F(cloud_fonts_directory, aPackWithAFileGoneIsForgotten)
{
    CloudFontsDirectory directory(cloud);
    auto entry = fontEntry("31", "Pair font.zip");
    CloudFontsDirectory::Faces fonts;
    EXPECT_FALSE(directory.GetFontsOrPurge(*entry, fonts)) << "never unpacked";
    EXPECT_TRUE(fonts.empty());

    download("31", { { "A.ttf", renamedFont("Pair", "Regular") }, { "B.ttf", renamedFont("Pair", "Bold") } });
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_TRUE(directory.Unpack(*entry, library, fonts, abort));
    FT_Done_FreeType(library);
    // Unpack has filled the map already; clearing it makes sure the two faces counted next come
    // from GetFontsOrPurge.
    fonts.clear();
    EXPECT_TRUE(directory.GetFontsOrPurge(*entry, fonts));
    EXPECT_EQ(fonts.size(), 2u);

    std::filesystem::remove(fontsFolder() + "/31/B.ttf");
    fonts.clear();
    // One missing file costs the pack all its records: the marker and the entry of A.ttf go too,
    // though A.ttf is still on disk, and no partial list of faces is returned.
    EXPECT_FALSE(directory.GetFontsOrPurge(*entry, fonts));
    EXPECT_TRUE(fonts.empty());
    EXPECT_TRUE(directory.GetRecords().empty());
    EXPECT_FALSE(directory.ContainsPremiumFont(*entry));
}

TEST_F(cloud_fonts_directory, packsAreKnownByTheirNamesEnding)
{
    // Only the ending "font.zip" counts, in any case and with no space needed before it. "ont.zip"
    // is one character shorter than that ending, so the comparison has to cope with names too
    // short to hold it.
    const std::pair<const char*, bool> cases[] = {
        { "Foo font.zip", true }, { "FOO FONT.ZIP", true }, { "font.zip", true }, { "Foofont.zip", true },
        { "Foo font.zip.bak", false }, { "Foo.zip", false }, { "Foo.ttf", false }, { "ont.zip", false },
    };
    for (const auto& [name, pack] : cases)
        EXPECT_EQ(CloudFontsDirectory::IsPremiumFont(*fontEntry("1", name)), pack) << name;
}

TEST_F(cloud_fonts_directory, hostilePacksAreRefusedWhole)
{
    // A second real folder, so that the absolute member and the link point at a place where a file
    // could actually be written and then be found.
    TempDir outside;
    const std::string escape = outside.path() + "/escaped.ttf";
    const std::string font = renamedFont("Evil", "Regular");
    struct Case {
        const char* what;
        std::vector<Member> members;
    };
    // Several packs put a good ok.ttf before the bad member, so a refusal must also cover what
    // came earlier in the archive. In the last one ok.ttf would have to be both a file and a
    // folder.
    const Case cases[] = {
        { "a member climbing out with ..", { { "ok.ttf", font }, { "../../../../escaped.ttf", font } } },
        { "a member deep below with ..", { { "a/../../escaped.ttf", font } } },
        { "an absolute member", { { "ok.ttf", font }, { escape, font } } },
        { "a symbolic link, then a file through it",
          { { "out", outside.path(), Member::Symlink }, { "out/escaped.ttf", font } } },
        { "a symbolic link to a font", { { "link.ttf", "/etc/passwd", Member::Symlink } } },
        { "a backslash path", { { "..\\..\\escaped.ttf", font } } },
        { "an empty component", { { "a//b.ttf", font } } },
        { "a file in the way of a folder", { { "ok.ttf", font }, { "ok.ttf/b.ttf", font } } },
    };
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const Case& c : cases) {
        // Each case overwrites the same download, and its new directory object would load any
        // record an earlier case had left behind.
        download("66", c.members);
        CloudFontsDirectory directory(cloud);
        CloudFontsDirectory::Faces fonts;
        EXPECT_FALSE(directory.Unpack(*fontEntry("66", "Evil font.zip"), library, fonts, abort)) << c.what;
        EXPECT_TRUE(fonts.empty()) << c.what;
        EXPECT_TRUE(directory.GetRecords().empty()) << c.what;
        EXPECT_FALSE(fontsDirectoryExists(escape)) << c.what;
        EXPECT_FALSE(fontsDirectoryExists(shared.path() + "/cloud/escaped.ttf")) << c.what;
        EXPECT_FALSE(fontsDirectoryExists(fontsFolder() + "/66/ok.ttf")) << c.what << ": nothing of a refused pack stays";
    }
    FT_Done_FreeType(library);
}

TEST_F(cloud_fonts_directory, brokenAbortedAndOversizedPacksRecordNothing)
{
    CloudFontsDirectory directory(cloud);
    CloudFontsDirectory::Faces fonts;
    auto entry = fontEntry("8", "Big font.zip");

    EXPECT_FALSE(directory.Unpack(*entry, nullptr, fonts, abort)) << "not downloaded";
    // The bytes begin with the signature of a zip's first member, so the file looks like a zip at
    // its start but holds no readable archive.
    shared.write("cloud/cache/8", "PK\x03\x04 but nothing more");
    EXPECT_FALSE(directory.Unpack(*entry, nullptr, fonts, abort)) << "not a zip";

    download("8", { { "A.ttf", renamedFont("Big", "Regular") } });
    directory.limits.maxBytes = 1000;
    EXPECT_FALSE(directory.Unpack(*entry, nullptr, fonts, abort)) << "more than the limit";
    // The limits go back to their defaults so that the next refusal can come only from the abort
    // flag.
    directory.limits = {};
    abort = true;
    EXPECT_FALSE(directory.Unpack(*entry, nullptr, fonts, abort)) << "aborted";
    EXPECT_TRUE(directory.GetRecords().empty());
    // Save returns false when there is nothing to write, so the failed unpacks have not marked the
    // records as changed.
    EXPECT_FALSE(directory.Save()) << "nothing changed";

    // An id that is no id would name a folder outside the fonts folder.
    abort = false;
    shared.write("cloud/cache/fonts/x", "");
    // Joined to the fonts folder, this id gives fonts/../x, which is cache/x, beside the fonts
    // folder instead of in it.
    EXPECT_FALSE(directory.Unpack(*fontEntry("../x", "a font.zip"), nullptr, fonts, abort));
}

}  // namespace
