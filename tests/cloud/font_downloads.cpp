// Fonts of the library that are not in the cache yet are downloaded from the web API (the
// loopback stand-in) by the font pass itself, then read and offered; a font the service cannot
// hand over is asked for once and left out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudConfig.h"
#include "cloud/CloudFontsDirectory.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudTaskQueue.h"
#include "cloud/DownloadFontsCloudTaskGroup.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloud/FontFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using cloudtest::Standin;
using t3dtest::TempDir;

constexpr const char* kFontDownloadsEmail = "fonts@example.com";

// Keeps each offered font as "name file". Clearing empties the list, so after a pass it shows what
// that pass offered and nothing older.
class NamedFontList : public IUserFontList {
public:
    void clearUserFonts() override { names.clear(); }
    void addUserFont(const std::string& name, const std::string& file) override { names.push_back(name + " " + file); }
    void updateUserFontsList() override {}
    std::vector<std::string> names;
};

class cloud_font_downloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The check comes before the Standin is made, since that needs the tools. After a skip the
        // members stay null, which TearDown's resets accept.
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        standin = std::make_unique<Standin>();
        ASSERT_TRUE(standin->ready());
        cloud = std::make_unique<Cloud>(filesystem::path(shared.path()), man);
        standin->serve(*cloud);
        standin->addAccount(kFontDownloadsEmail, "secret");
        library = cloud->AddLibrary(kFontDownloadsEmail, 0);
        library->SetPassword("secret");
        directory = std::make_unique<CloudFontsDirectory>(*cloud);
        installation = std::make_unique<FontsInstallation>(*cloud, *directory);
        installation->SetTargetFolder(filesystem::path(target.path()));
        group = std::make_shared<DownloadFontsCloudTaskGroup>(*library, fonts, *directory, *installation);
        // The index finds an entry by id, so an empty entry carrying just the id serves as the
        // search key.
        fontsFolder = std::dynamic_pointer_cast<CloudFolderEntry>(
            library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS)));
        ASSERT_TRUE(fontsFolder);
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order in SetUp: the group was given references to the
        // library, the directory and the installation, and those in turn were made from the Cloud.
        group.reset();
        installation.reset();
        directory.reset();
        library.reset();
        cloud.reset();
    }

    // A user file in the fonts folder whose bytes the service holds under their hash.
    std::shared_ptr<CloudEntry> serverFont(const char* name, const std::string& bytes)
    {
        const std::string hash = CloudUtils::GetHexSha1(bytes);
        std::shared_ptr<CloudFileEntry> e =
            fontsFolder->CreateUserFileChildEntry(name, static_cast<int>(bytes.size()), "pc", hash.c_str(), nullptr);
        // A newly created user file is marked as still to be uploaded; without _loc it counts as a
        // file the service already has.
        e->RemoveVariable("_loc");
        EXPECT_TRUE(library->index.Add(e));
        const std::string folder = standin->stateFolder() + "/files";
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(folder + "/" + hash, std::ios::binary) << bytes;
        return e;
    }
    void runPass()
    {
        group->Prepare();
        cloud->AddTaskGroup(group);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // The pass moves on as ProcessEvents is called here. The deadline turns a pass that hangs
        // into a failure at the ASSERT below.
        while (group->running && std::chrono::steady_clock::now() < deadline) {
            cloud->ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(group->running) << "the pass did not end";
    }

    t3dtest::IsolatedHome home;
    TempDir shared;
    TempDir target;
    ICloudMan man;
    std::unique_ptr<Standin> standin;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<CloudLibrary> library;
    std::unique_ptr<CloudFontsDirectory> directory;
    std::unique_ptr<FontsInstallation> installation;
    NamedFontList fonts;
    std::shared_ptr<DownloadFontsCloudTaskGroup> group;
    std::shared_ptr<CloudFolderEntry> fontsFolder;
};

TEST_F(cloud_font_downloads, missingFontsAreDownloadedReadAndOffered)
{
    auto single = serverFont("Wave.ttf", renamedFont("Wave", "Regular"));
    TempDir packFolder;
    // The font sits in a subfolder of the archive, so the offered path must keep "otf/".
    writeZip(packFolder.file("pack.zip"), { { "otf/Foo.otf", renamedFont("Foo", "Regular") } });
    auto pack = serverFont("Foo.font.zip", TempDir::read(packFolder.file("pack.zip")));
    runPass();
    // Two downloads may finish in either order, so the names are sorted before they are compared.
    std::sort(fonts.names.begin(), fonts.names.end());
    EXPECT_EQ(fonts.names, (std::vector<std::string> { "Foo fonts/" + pack->GetId() + "/otf/Foo.otf",
                                                       "Wave " + single->GetId() }));
    EXPECT_EQ(installation->GetAutomatic().size(), 2u) << "both are installed when the window closes";
    installation->finalizeInstallation();
    EXPECT_TRUE(TempDir::read(target.file("Wave.ttf")) == renamedFont("Wave", "Regular"));
    // The installed file takes the font's own name, without the "otf/" folder it had in the pack.
    EXPECT_TRUE(TempDir::read(target.file("Foo.otf")) == renamedFont("Foo", "Regular"));
}

TEST_F(cloud_font_downloads, aFontTheServiceCannotHandOverIsLeftOut)
{
    const std::string unknownHash = CloudUtils::GetHexSha1(std::string("x"));
    auto missing = fontsFolder->CreateUserFileChildEntry("Gone.ttf", 10, "pc", unknownHash.c_str(), nullptr);
    missing->RemoveVariable("_loc");
    ASSERT_TRUE(library->index.Add(missing));
    serverFont("Here.ttf", renamedFont("Here", "Regular"));
    runPass();
    ASSERT_EQ(fonts.names.size(), 1u);
    // The second word is the entry's id, which differs from run to run, so the comparison stops
    // after the name.
    EXPECT_EQ(fonts.names[0].substr(0, 5), "Here ");
    // Asked for once in this run: the next pass does not ask again.
    const size_t asked = standin->requests().size();
    runPass();
    // An equal count shows that the second pass sent no request whatever, neither for the missing
    // font nor again for the one already fetched.
    EXPECT_EQ(standin->requests().size(), asked);
}

}  // namespace
