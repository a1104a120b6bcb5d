// A start with a big library saved on this computer: the library is read on a worker, the panel
// says so while the window goes on, and the start goes on once it is read.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudProgressPanel.h"
#include "sui/TextLabel.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"

namespace {

using clouduitest::CloudUiWindow;

// Saves the account's library with a folder of designs, as a run before left it, and lists it
// in "ident" to sign in by itself.
void saveBigLibrary(const std::string& sharedFolder, std::string& folderId)
{
    ICloudMan quiet;
    Cloud before { filesystem::path(sharedFolder), quiet };
    auto library = before.AddLibrary(clouduitest::kEmail, 1);
    ASSERT_TRUE(library);
    library->SetSignedInOnce();
    auto* root = static_cast<CloudFolderEntry*>(library->index.GetRoot().get());
    auto folder = root->CreateFolderChildEntry("Boxes");
    folderId = folder->GetId();
    library->index.Add(folder);
    for (int i = 0; i < 200; ++i) {
        const std::string id = std::to_string(40000000 + i);
        library->index.Add(static_cast<CloudFolderEntry*>(folder.get())->CreateChildEntry(id.c_str(), "Box.y3d"));
    }
    ASSERT_TRUE(library->Save(false));
    ASSERT_TRUE(before.Save(false));
}

TEST(LibraryLoad, thePanelSaysTheSavedLibraryIsOpenedUntilItIsRead)
{
    std::string folderId;
    int held = -1;
    CloudUiWindow window([&](Cloud& cloud) {
        cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
        const std::string shared = std::filesystem::path(cloud.GetCloudFolder().str('/')).parent_path().string();
        saveBigLibrary(shared, folderId);
        // The saved set is held as another window's writer would hold it: the read waits.
        const std::string libraryFolder = cloud.GetCloudFolder().str('/') + "/" + std::string(clouduitest::kEmail);
        std::string generation = t3dtest::TempDir::read(libraryFolder + "/current");
        while (!generation.empty() && generation.back() == '\n')
            generation.pop_back();
        held = ::open((libraryFolder + "/" + generation).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_TRUE(held >= 0 && ::flock(held, LOCK_EX) == 0);
        cloud.backgroundLoadBytes = 0;
        cloud.Load(true);
    });
    auto library = window.cloud->FindLibraryByEmail(clouduitest::kEmail);
    ASSERT_TRUE(library);
    ASSERT_TRUE(library->IsLoading());
    window.frames(10);
    EXPECT_TRUE(window.explorer().progressPageShown());
    auto* progress = window.widget<CloudProgressPanel>("cloudProgress");
    ASSERT_TRUE(progress && progress->message);
    EXPECT_EQ(progress->message->getText(), sui::Engine::language()->key("LoadingLibrary"));
    EXPECT_EQ(progress->message->getText(), "Opening the library saved on this computer…");
    EXPECT_STREQ(window.login().getEmail(), clouduitest::kEmail);
    EXPECT_TRUE(window.save("cloudui_libraryload", "libraryload_opening.png"));

    ::close(held);
    // Read, the start goes on: without a keyring no password was kept, so the form asks for it.
    ASSERT_TRUE(window.turnUntil([&] { return window.explorer().loginPageShown(); }));
    EXPECT_FALSE(library->IsLoading());
    EXPECT_TRUE(library->IsSignedInOnce());
    EXPECT_EQ(library->index.size(), 7u + 1u + 200u);
    EXPECT_TRUE(window.save("cloudui_libraryload", "libraryload_read.png"));
}

}  // namespace
