// Cloud fonts installed into the user's fonts folder: single fonts under their own file name,
// the faces of font packs, fonts asked for too early installed once they can be, downloaded
// fonts installed at window close, system faces never copied, and names that could leave the
// folder or replace the user's own files refused.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudFontsDirectory.h"
#include "cloud/ICloudMan.h"
#include "tests/cloud/FontFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using t3dtest::TempDir;

bool fontsInstallationExists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder, error))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class cloud_fonts_installation : public ::testing::Test {
protected:
    cloud_fonts_installation() : cloud(filesystem::path(shared.path()), man), directory(cloud),
                                 installation(cloud, directory)
    {
        installation.SetTargetFolder(filesystem::path(target.path()));
    }

    // A single font in the library: downloaded into the cache, its face read.
    std::shared_ptr<CloudEntry> singleFont(const std::string& id, const std::string& name, const std::string& family,
                                           const std::string& style = "Regular")
    {
        shared.write("cloud/cache/" + id, renamedFont(family, style));
        return fontEntry(id, name, { { "font_name", family }, { "font_style", style } });
    }

    t3dtest::IsolatedHome home;  // the installer makes the user's fonts folder
    TempDir shared;
    TempDir target;
    ICloudMan man;
    Cloud cloud;
    CloudFontsDirectory directory;
    FontsInstallation installation;
};

TEST_F(cloud_fonts_installation, aFontAskedForTooEarlyIsInstalledWhenItCanBe)
{
    // Neither downloaded nor read: remembered, and the library panel starts its download.
    auto entry = fontEntry("41", "Curly.ttf");
    EXPECT_FALSE(installation.addFile(entry));
    EXPECT_EQ(installation.GetRequested().count(entry), 1u);
    installation.addFileIfPreviouslyRequested(fontEntry("42", "Other.ttf"));
    EXPECT_TRUE(filesIn(target.path()).empty());

    // Its face is known but the file is not there yet.
    auto read = fontEntry("41", "Curly.ttf", { { "font_name", "Curly" }, { "font_style", "Regular" } });
    EXPECT_FALSE(installation.addFile(read));

    // The font group publishes it once downloaded.
    auto downloaded = singleFont("41", "Curly.ttf", "Curly");
    installation.addFileIfPreviouslyRequested(downloaded);
    EXPECT_EQ(filesIn(target.path()), std::vector<std::string> { "Curly.ttf" });
    EXPECT_TRUE(TempDir::read(target.file("Curly.ttf")) == renamedFont("Curly", "Regular"));
    EXPECT_TRUE(installation.GetRequested().empty());
    EXPECT_EQ(installation.GetInstalled().size(), 1u);

    // Installed once: a second request copies nothing.
    std::filesystem::remove(target.file("Curly.ttf"));
    EXPECT_TRUE(installation.addFile(downloaded));
    EXPECT_FALSE(fontsInstallationExists(target.file("Curly.ttf")));
}

TEST_F(cloud_fonts_installation, systemFacesAreNotCopied)
{
    // "Regular" adds nothing to the family: the face is DejaVu Sans, which is installed.
    auto entry = singleFont("43", "DejaVuSans.ttf", "DejaVu Sans");
    EXPECT_TRUE(installation.addFile(entry));
    EXPECT_TRUE(filesIn(target.path()).empty());
    EXPECT_TRUE(installation.GetInstalled().empty());
}

TEST_F(cloud_fonts_installation, aPackCopiesItsFacesThatAreNoSystemFonts)
{
    auto pack = fontEntry("44", "Trio font.zip");
    EXPECT_FALSE(installation.addFile(pack)) << "not unpacked yet";
    writeZip(shared.path() + "/cloud/cache/44", { { "otf/TrioA.otf", renamedFont("Trio", "Regular") },
                                                   { "otf/TrioB.otf", renamedFont("Trio", "Bold") },
                                                   { "System.ttf", renamedFont("DejaVu Sans", "Regular") } });
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    CloudFontsDirectory::Faces fonts;
    std::atomic<bool> abort { false };
    ASSERT_TRUE(directory.Unpack(*pack, library, fonts, abort));
    FT_Done_FreeType(library);
    ASSERT_EQ(fonts.size(), 3u);

    installation.addFileIfPreviouslyRequested(pack);
    EXPECT_EQ(filesIn(target.path()), (std::vector<std::string> { "TrioA.otf", "TrioB.otf" }));
    EXPECT_EQ(installation.GetInstalled().count(pack), 1u);
}

TEST_F(cloud_fonts_installation, downloadedFontsAreInstalledOnceAtWindowClose)
{
    auto entry = singleFont("45", "Round.otf", "Round", "Italic");
    EXPECT_TRUE(installation.addFileAutomatically(entry));
    EXPECT_TRUE(installation.addFileAutomatically(fontEntry("45", "Round.otf")));
    EXPECT_EQ(installation.GetAutomatic().size(), 1u);
    EXPECT_TRUE(filesIn(target.path()).empty()) << "nothing before the window closes";
    installation.finalizeInstallation();
    EXPECT_EQ(filesIn(target.path()), std::vector<std::string> { "Round.otf" });
    EXPECT_EQ(installation.GetAutomatic().size(), 1u);
}

TEST_F(cloud_fonts_installation, namesThatCouldLeaveTheFolderAreRefused)
{
    struct Case {
        std::string name;
        const char* installedAs;  // null: nothing is copied
    };
    const Case cases[] = {
        { "sub/dir/Deep.ttf", "Deep.ttf" },  // "%2F" in the library name: the last part only
        { "../../Up.ttf", "Up.ttf" },
        { "..", nullptr },
        { ".", nullptr },
        { "", nullptr },
        { "dir/", nullptr },
        { "x/..", nullptr },
        { std::string("Nul\0.ttf", 8), nullptr },
    };
    int id = 50;
    for (const Case& c : cases) {
        const std::string entryId = std::to_string(id++);
        TempDir folder;
        installation.SetTargetFolder(filesystem::path(folder.path() + "/fonts"));
        std::filesystem::create_directories(folder.path() + "/fonts");
        auto entry = singleFont(entryId, c.name, "Named" + entryId);
        EXPECT_TRUE(installation.addFile(entry)) << c.name << ": handled, whether copied or not";
        const std::vector<std::string> expected =
            c.installedAs ? std::vector<std::string> { c.installedAs } : std::vector<std::string> {};
        EXPECT_EQ(filesIn(folder.path() + "/fonts"), expected) << c.name;
        EXPECT_EQ(filesIn(folder.path()), std::vector<std::string> { "fonts" }) << c.name;
        EXPECT_EQ(installation.GetInstalled().count(entry), c.installedAs ? 1u : 0u) << c.name;
    }
}

TEST_F(cloud_fonts_installation, theUsersOwnFilesAreNeverReplaced)
{
    target.write("Mine.ttf", "the user's own font");
    auto entry = singleFont("46", "Mine.ttf", "Mine");
    EXPECT_TRUE(installation.addFile(entry));
    EXPECT_EQ(TempDir::read(target.file("Mine.ttf")), "the user's own font");
    EXPECT_TRUE(installation.GetInstalled().empty()) << "nothing was copied: asked again, it is tried again";

    // A file this run installed may be written again (another font of the same file name).
    auto first = singleFont("47", "Same.ttf", "SameA");
    auto second = singleFont("48", "dir/Same.ttf", "SameB");
    EXPECT_TRUE(installation.addFile(first));
    EXPECT_TRUE(installation.addFile(second));
    EXPECT_TRUE(TempDir::read(target.file("Same.ttf")) == renamedFont("SameB", "Regular"));
}

}  // namespace
