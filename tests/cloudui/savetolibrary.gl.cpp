// File > Save to library without a connection: the library page shows the copy of the library
// on this computer, and the save-to-library window stores the design there and queues its upload,
// as Ctrl+S does for a library design. With no account signed in the window stays closed and a
// message says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudSaveDialog.h"
#include "graphics/AlertSink.h"
#include "scene/SRscene.h"
#include "tests/app/BoxObj.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"

namespace {

using clouduitest::CloudUiWindow;

constexpr const char* kSaveOfflineEmail = "offline.maker@example.org";
constexpr const char* kSaveOfflinePassword = "no-network-today";

// An account of an earlier run that signs in by itself, on a server that does not answer.
void addOfflineAccount(Cloud& cloud)
{
    cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
    auto library = cloud.AddLibrary(kSaveOfflineEmail, 1);
    ASSERT_TRUE(library);
    library->SetPassword(kSaveOfflinePassword);
    library->SetSignedInOnce();
    cloud.SetDefaultLibrary(library->GetFolderName());
}

void fireAction(sui::Widget& widget)
{
    sui::Event action(sui::EventCode::Action);
    widget.dispatch(action, sui::Event::AtTarget);
}

// A box in the current scene: the design to save.
void importBox(CloudUiWindow& window)
{
    const std::string obj = window.home.home() + "/coaster.obj";
    std::ofstream(obj) << apptest::boxObj(20.0f);
    ASSERT_TRUE(window.screen->importFile(obj, "coaster.obj", 8));
}

TEST(cloudui_savetolibrary, offlineTheWindowStoresTheDesignOnThisComputerAndQueuesItsUpload)
{
    CloudUiWindow window([](Cloud& cloud) { addOfflineAccount(cloud); });
    std::shared_ptr<CloudLibrary> library = window.cloud->FindLibraryByEmail(kSaveOfflineEmail);
    ASSERT_TRUE(library);
    ASSERT_TRUE(window.turnUntil([&] { return window.explorer().libraryPageShown(); }));
    ASSERT_FALSE(library->IsUserLoggedIn()) << "the server was expected not to answer";
    ASSERT_NO_FATAL_FAILURE(importBox(window));

    gfx::AlertSink::takeRecords();
    window.screen->showSaveToCloudDialog(false);
    auto* dialog = window.widget<CloudSaveDialog>("cloudSaveDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->IsOpen()) << "the window opens offline";
    ASSERT_TRUE(dialog->dialogLibraryPanel && dialog->fileNameField);
    dialog->fileNameField->setText("coaster");
    window.frames(6);
    const std::string folder = sui::testkit::outputDir("cloudui_savetolibrary");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(sui::testkit::screenshot(*dialog, folder + "/offline-window.png"));
    const std::shared_ptr<CloudEntry> into = dialog->dialogLibraryPanel->currentFolder;
    ASSERT_TRUE(into);
    fireAction(*window.widget("cloudSaveDialogOkButton"));
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty()) << "nothing went wrong to say";

    // Stored in the folder, waiting for its upload, and the tab is that library design now.
    std::shared_ptr<CloudEntry> stored = library->index.GetChildEntryByName(into, "coaster.y3d");
    ASSERT_TRUE(stored) << "the design is not in the library";
    EXPECT_TRUE(stored->HasVariable("_loc")) << "not waiting for an upload";
    EXPECT_GT(std::filesystem::file_size(library->GetUserFilePath(stored.get()).str('/')), 0u);
    SRscene* scene = window.screen->currentScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->storageKind, SRscene::STORAGE_CLOUD);
    EXPECT_EQ(scene->cloudEntry, stored);
    EXPECT_FALSE(scene->undoHistory.isChanged());
    EXPECT_TRUE(window.save("cloudui_savetolibrary", "offline-saved.png"));
}

TEST(cloudui_savetolibrary, withNoAccountSignedInAMessageSaysWhyTheWindowStaysClosed)
{
    CloudUiWindow window([](Cloud& cloud) { cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret); });
    ASSERT_TRUE(window.turnUntil([&] { return window.explorer().loginPageShown(); }));
    ASSERT_NO_FATAL_FAILURE(importBox(window));
    gfx::AlertSink::takeRecords();
    window.screen->showSaveToCloudDialog(false);
    auto* dialog = window.widget<CloudSaveDialog>("cloudSaveDialog");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->IsOpen());
    const auto said = gfx::AlertSink::takeRecords();
    ASSERT_EQ(said.size(), 1u) << "nothing said why";
    EXPECT_EQ(said[0].title, "Save to library");
    EXPECT_EQ(said[0].message.rfind("Sign in to keep your designs in your library", 0), 0u) << said[0].message;
}

}  // namespace
