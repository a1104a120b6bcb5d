// Opening library files from the side panel and saving designs into the library, in the real main
// window against the loopback stand-in of the cloud services: the save-to-library window stores
// and uploads the scene; the library page's action opens a cached file in a new tab at once and an
// uncached one after its download behind the loading dialog, whose cancel aborts it; a file
// dragged into the 3D view is stood in for by a water clock until it arrives, also in a scene
// that is no longer the current one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudSaveDialog.h"
#include "graphics/AlertSink.h"
#include "panels/LoadingModelDialog.h"
#include "scene/SRscene.h"
#include "tests/app/BoxObj.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"

namespace {

using clouduitest::CloudUiWindow;

using clouduitest::kEmail;
using clouduitest::kPassword;

void fire(sui::Widget& widget)
{
    sui::Event action(sui::EventCode::Action);
    widget.dispatch(action, sui::Event::AtTarget);
}

class LibraryFiles : public clouduitest::StandinRoad {
protected:
    void SetUp() override
    {
        StandinRoad::SetUp();
        if (!setUpDone())
            return;
        ASSERT_TRUE(signIn());
        // A box in the current scene: the design to save.
        const std::string obj = window->home.home() + "/box.obj";
        std::ofstream(obj) << apptest::boxObj(20.0f);
        ASSERT_TRUE(window->screen->importFile(obj, "box.obj", 8));
    }

    DesignScreen& screen() const { return *window->screen; }
    CloudLibrary& library() const { return *window->cloud->FindLibraryByEmail(kEmail); }
    size_t tabs() const { return screen().canvas()->sceneList().size(); }
    LoadingModelDialog& loading() const { return *dynamic_cast<LoadingModelDialog*>(screen().loadingModelDialog.get()); }

    std::shared_ptr<CloudEntry> libraryFolder()
    {
        for (const auto& entry : window->library().listedEntries())
            if (entry->GetId() == CLOUD_ID_LIBRARY)
                return entry;
        return nullptr;
    }

    std::shared_ptr<CloudEntry> listed(const std::string& name)
    {
        for (const auto& entry : window->library().listedEntries())
            if (entry->GetName() == name)
                return entry;
        return nullptr;
    }

    bool uploaded(const std::string& method)
    {
        const auto lines = standin.requests();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find("\"method\": \"" + method + "\"") != std::string::npos; });
    }

    // The design saved through the save-to-library window into the library folder, shown by the
    // library page, and uploaded.
    std::shared_ptr<CloudEntry> saveThroughTheWindow(const std::string& typed, bool screenshot = false)
    {
        std::shared_ptr<CloudEntry> folder = libraryFolder();
        EXPECT_TRUE(folder);
        if (!folder)
            return nullptr;
        window->library().changeFolder(folder);
        screen().showSaveToCloudDialog(false);
        auto* dialog = window->widget<CloudSaveDialog>("cloudSaveDialog");
        EXPECT_TRUE(dialog && dialog->IsOpen());
        if (!dialog || !dialog->dialogLibraryPanel)
            return nullptr;
        dialog->dialogLibraryPanel->changeFolder(folder);
        dialog->fileNameField->setText(typed);
        window->frames(6);
        if (screenshot) {
            const std::string dir = sui::testkit::outputDir("cloudui_explorer");
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(sui::testkit::screenshot(*dialog, dir + "/save_dialog.png"));
        }
        fire(*window->widget("cloudSaveDialogOkButton"));
        EXPECT_FALSE(dialog->IsOpen());
        const std::string name = CloudSaveDialog::fileNameFor(typed);
        std::shared_ptr<CloudEntry> entry = listed(name);
        EXPECT_TRUE(entry) << name << " is not listed";
        if (!entry)
            return nullptr;
        EXPECT_TRUE(window->turnUntil([&] { return !library().index.FindEntryById(entry) || !library().index.FindEntryById(entry)->HasVariable("_loc"); }));
        return library().index.FindEntryById(entry);
    }

    // Forgets every local copy of the file, so that opening it downloads it.
    void dropLocalCopies(const std::shared_ptr<CloudEntry>& entry)
    {
        std::error_code ignored;
        std::filesystem::remove(window->cloud->GetFilePath(entry.get()).str('/'), ignored);
        std::filesystem::remove(library().GetUserFilePath(entry.get()).str('/'), ignored);
        entry->SetFlag(CloudEntryFlag::Downloaded, false);
    }

    // A screenshot of the main window drawn without the cloud's turns, so that a download in
    // flight does not end before it is taken.
    bool shot(const std::string& name)
    {
        for (int i = 0; i < 4; ++i) {
            sui::testkit::pass();
            window->engine.clock.advance(17);
        }
        const std::string dir = sui::testkit::outputDir("cloudui_explorer");
        std::filesystem::create_directories(dir);
        return sui::testkit::screenshot(*window->screen, dir + "/" + name);
    }

    size_t countListed(const std::string& name)
    {
        const auto& entries = window->library().listedEntries();
        return size_t(std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e->GetName() == name; }));
    }

    size_t uploads()
    {
        const auto lines = standin.requests();
        return size_t(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("\"method\": \"upload_cloud_user_created_file") != std::string::npos;
        }));
    }

    // The save window opened on `folder` with `typed` in its name field, then OK.
    CloudSaveDialog& pressOk(const std::shared_ptr<CloudEntry>& folder, const std::string& typed)
    {
        screen().showSaveToCloudDialog(false);
        auto* dialog = window->widget<CloudSaveDialog>("cloudSaveDialog");
        if (folder)
            dialog->dialogLibraryPanel->changeFolder(folder);
        dialog->fileNameField->setText(typed);
        fire(*window->widget("cloudSaveDialogOkButton"));
        return *dialog;
    }

    void open(const std::shared_ptr<CloudEntry>& entry)
    {
        window->library().selectedEntry = entry;
        fire(window->library());
    }

};

TEST(CloudSaveDialogName, addsTheSceneExtensionUnlessTheNameHasIt)
{
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        { "bracelet", "bracelet.y3d" },   { "bracelet.Y3D", "bracelet.Y3D" }, { "bracelet.stl", "bracelet.stl.y3d" },
        { "  ring  ", "ring.y3d" },       { "   ", "" },                     { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudSaveDialog::fileNameFor(c.typed), c.saved) << c.typed;
}

TEST(CloudSaveDialogName, showsANameWithoutTheSceneExtension)
{
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        { "Untitled1", "Untitled1" }, { "Untitled1.y3d", "Untitled1" }, { "gear.v2.Y3D", "gear.v2.Y3D" }, { ".y3d", ".y3d" },
        { "bracelet.stl", "bracelet.stl" }, { "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CloudSaveDialog::shownNameOf(c.name), c.shown) << c.name;
        EXPECT_EQ(CloudSaveDialog::fileNameFor(CloudSaveDialog::shownNameOf(c.name)), CloudSaveDialog::fileNameFor(c.name))
            << c.name << ": saved under another name than proposed";
    }
}

TEST_F(LibraryFiles, theSaveWindowStoresAndUploadsTheDesignAndTheLibraryListsIt)
{
    std::shared_ptr<CloudEntry> entry = saveThroughTheWindow("bracelet", true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetName(), "bracelet.y3d");
    // Both parts reached the stand-in, and the library page lists the file.
    EXPECT_TRUE(uploaded("upload_cloud_user_created_file") || uploaded("upload_cloud_user_created_file_chunks"));
    EXPECT_TRUE(listed("bracelet.y3d"));
    // The scene now belongs to the library: its next save goes back to that entry.
    SRscene* scene = screen().currentScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->storageKind, SRscene::STORAGE_CLOUD);
    ASSERT_TRUE(scene->cloudEntry);
    EXPECT_EQ(scene->cloudEntry->GetId(), entry->GetId());
    EXPECT_FALSE(scene->undoHistory.isChanged());
    EXPECT_TRUE(window->save("cloudui_explorer", "saved_listed.png"));
}

TEST_F(LibraryFiles, theSaveWindowStaysOpenForAnEmptyNameAFolderWithoutDesignsOrAKeptFile)
{
    gfx::AlertSink::setScripted(true);
    gfx::AlertSink::takeRecords();
    // Nothing but spaces: the window says so and stays.
    CloudSaveDialog& dialog = pressOk(nullptr, "   ");
    EXPECT_TRUE(dialog.IsOpen());
    auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Please type a name for the file.");
    // The library's root takes no designs.
    pressOk(window->library().getLibrary()->index.GetRoot(), "ring");
    EXPECT_TRUE(dialog.IsOpen());
    records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Designs cannot be saved in this folder. Choose another folder of your library.");
    dialog.close();
    window->frames(2);

    // A name already in the folder is replaced only when the user agrees.
    ASSERT_TRUE(saveThroughTheWindow("ring"));
    const size_t sent = uploads();
    gfx::AlertSink::pushAnswer(1);
    pressOk(libraryFolder(), "ring.y3d");
    EXPECT_TRUE(dialog.IsOpen());
    records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "\"ring.y3d\" already exists in this folder. Replace it?");
    window->frames(4);
    EXPECT_EQ(uploads(), sent);
    EXPECT_EQ(countListed("ring.y3d"), 1u);
    dialog.close();
    gfx::AlertSink::setScripted(false);
}

// The save window proposes the design's name the first time as after the design is in the
// library: the same name both times, without the extension it is saved with.
TEST_F(LibraryFiles, theSaveWindowProposesTheSameNameBeforeAndAfterTheFirstSave)
{
    std::shared_ptr<CloudEntry> folder = libraryFolder();
    ASSERT_TRUE(folder);
    window->library().changeFolder(folder);
    screen().showSaveToCloudDialog(false);
    auto* dialog = window->widget<CloudSaveDialog>("cloudSaveDialog");
    ASSERT_TRUE(dialog && dialog->IsOpen());
    const std::string first = dialog->fileNameField->getText();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(CloudSaveDialog::shownNameOf(first), first);
    dialog->dialogLibraryPanel->changeFolder(folder);
    fire(*window->widget("cloudSaveDialogOkButton"));
    ASSERT_FALSE(dialog->IsOpen());
    ASSERT_EQ(countListed(CloudSaveDialog::fileNameFor(first)), 1u) << first;

    screen().showSaveToCloudDialog(false);
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->fileNameField->getText(), first);
    window->frames(4);
    const std::string dir = sui::testkit::outputDir("cloudui_explorer");
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(sui::testkit::screenshot(*dialog, dir + "/save_dialog_again.png"));
    dialog->close();
}

TEST_F(LibraryFiles, aLibrarySceneSavesBackToItsOwnEntry)
{
    std::shared_ptr<CloudEntry> entry = saveThroughTheWindow("bowl");
    ASSERT_TRUE(entry);
    const size_t sent = uploads();
    ASSERT_TRUE(screen().saveCurrentScene());
    ASSERT_TRUE(window->turnUntil([&] { return uploads() > sent; }));
    EXPECT_EQ(countListed("bowl.y3d"), 1u);
    SRscene* scene = screen().currentScene();
    EXPECT_EQ(scene->storageKind, SRscene::STORAGE_CLOUD);
    EXPECT_EQ(scene->storagePath.filename(), "bowl.y3d");
}

TEST_F(LibraryFiles, aFileDroppedOnTheLibraryIsUploadedIntoTheFolderItShows)
{
    std::shared_ptr<CloudEntry> folder = libraryFolder();
    ASSERT_TRUE(folder);
    window->library().changeFolder(folder);
    window->frames(4);
    const std::string obj = window->home.home() + "/handle.obj";
    std::ofstream(obj) << apptest::boxObj(10.0f);
    const size_t tabsBefore = tabs();
    auto& explorer = window->explorer();
    screen().dropFiles({ obj }, CloudUiWindow::midX(explorer), CloudUiWindow::midY(explorer));
    EXPECT_EQ(countListed("handle.obj"), 1u);
    EXPECT_EQ(tabs(), tabsBefore) << "the dropped file must not open in the scene";
    ASSERT_TRUE(window->turnUntil([&] { return uploads() >= 2; }));
}

TEST_F(LibraryFiles, theFontsOfTheLibraryAreWalkedAfterEachSyncUntilSignOut)
{
    ASSERT_TRUE(window->glue.fontsGroup());
    library().LogOut(false);
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().loginPageShown(); }));
    EXPECT_FALSE(window->glue.fontsGroup());
}

TEST_F(LibraryFiles, openingACachedFileGivesATabAtOnceAndAnUncachedOneAfterTheLoadingDialog)
{
    std::shared_ptr<CloudEntry> entry = saveThroughTheWindow("lid");
    ASSERT_TRUE(entry);
    // The saved file is on this computer: it opens in a new tab stored as that entry.
    const size_t before = tabs();
    open(entry);
    EXPECT_EQ(tabs(), before + 1);
    SRscene* opened = screen().currentScene();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->storageKind, SRscene::STORAGE_CLOUD);
    EXPECT_FALSE(opened->models.models.empty());
    EXPECT_FALSE(loading().shown);

    // Without a local copy it is downloaded first, behind the loading dialog.
    dropLocalCopies(entry);
    open(entry);
    EXPECT_TRUE(loading().shown);
    EXPECT_EQ(tabs(), before + 1);
    EXPECT_TRUE(shot("loading_dialog.png"));
    ASSERT_TRUE(window->turnUntil([&] { return tabs() == before + 2; }));
    EXPECT_FALSE(loading().shown);
    EXPECT_FALSE(window->explorer().pendingEntry);
    EXPECT_FALSE(screen().currentScene()->models.models.empty());
}

TEST_F(LibraryFiles, cancellingTheLoadingDialogAbortsTheDownloadAndOpensNothing)
{
    std::shared_ptr<CloudEntry> entry = saveThroughTheWindow("stand");
    ASSERT_TRUE(entry);
    dropLocalCopies(entry);
    // The reply comes a byte at a time, so that the dialog reports progress and can be cancelled.
    ASSERT_TRUE(standin.setFault("trickle", "download_cloud_user_created_file"));
    const size_t before = tabs();
    open(entry);
    ASSERT_TRUE(loading().shown);
    loading().cancelled = true;
    ASSERT_TRUE(window->turnUntil([&] { return !window->explorer().pendingEntry; }));
    EXPECT_FALSE(loading().shown);
    EXPECT_EQ(tabs(), before);
    EXPECT_TRUE(window->explorer().placeholders.empty());
    EXPECT_FALSE(std::filesystem::exists(window->cloud->GetFilePath(entry.get()).str('/')));
}

TEST_F(LibraryFiles, aFailedDownloadSaysWhyAndTheFileIsFetchedAgainWhenOpenedAgain)
{
    std::shared_ptr<CloudEntry> entry = saveThroughTheWindow("hook");
    ASSERT_TRUE(entry);
    gfx::ScopedAlertScript script;
    // A refusal, a reply that is no answer, one cut off, and a service that cannot be reached.
    const struct {
        const char* fault;
        const char* key;
    } cases[] = {
        { "success_text", "msgDownloadRefused" },
        { "html_500", "msgDownloadNoConnection" },
        { "close_mid_body", "msgDownloadNoConnection" },
        { "", "msgDownloadNoConnection" },
    };
    const size_t before = tabs();
    for (const auto& c : cases) {
        dropLocalCopies(entry);
        if (*c.fault)
            ASSERT_TRUE(standin.setFault(c.fault, "download_cloud_user_created_file"));
        else
            window->cloud->SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
        open(entry);
        ASSERT_TRUE(loading().shown) << c.fault;
        ASSERT_TRUE(window->turnUntil([&] { return !window->explorer().pendingEntry; })) << c.fault;
        EXPECT_FALSE(loading().shown) << c.fault;
        EXPECT_EQ(tabs(), before) << c.fault;
        // The user learns why, and the entry is not taken as on this computer.
        const auto shown = gfx::AlertSink::takeRecords();
        ASSERT_EQ(shown.size(), 1u) << c.fault;
        EXPECT_EQ(shown[0].message, sui::Engine::language()->format(c.key, entry->GetName())) << c.fault;
        EXPECT_FALSE(entry->HasFlag(CloudEntryFlag::Downloaded)) << c.fault;
        EXPECT_FALSE(std::filesystem::exists(window->cloud->GetFilePath(entry.get()).str('/'))) << c.fault;
    }
    // Dragged into the design while the service cannot hand it over: the water clock goes, and
    // the user learns why no model came.
    standin.serve(*window->cloud);
    ASSERT_TRUE(standin.setFault("html_500", "download_cloud_user_created_file"));
    dropLocalCopies(entry);
    SRscene* scene = screen().currentScene();
    ASSERT_TRUE(scene);
    const size_t models = scene->models.models.size();
    screen().dragging = true;
    window->library().selectedEntry = entry;
    fire(window->library());
    screen().dragging = false;
    ASSERT_TRUE(window->explorer().placeholderOf(entry->GetId()));
    EXPECT_EQ(scene->models.models.size(), models + 1);
    ASSERT_TRUE(window->turnUntil([&] { return !window->explorer().placeholderOf(entry->GetId()); }));
    EXPECT_EQ(scene->models.models.size(), models);
    const auto told = gfx::AlertSink::takeRecords();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].message, sui::Engine::language()->format("msgDownloadNoConnection", entry->GetName()));

    // Opened again once the service answers, the file is fetched and opens without a word.
    ASSERT_TRUE(standin.setFault("", "download_cloud_user_created_file"));
    open(entry);
    ASSERT_TRUE(window->turnUntil([&] { return tabs() == before + 1; }));
    EXPECT_TRUE(entry->HasFlag(CloudEntryFlag::Downloaded));
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

TEST_F(LibraryFiles, aDraggedFileIsAWaterClockUntilItArrivesAlsoAfterATabSwitch)
{
    std::shared_ptr<CloudEntry> entry = saveThroughTheWindow("vase");
    ASSERT_TRUE(entry);
    dropLocalCopies(entry);
    // Dragged into an empty scene, where the water clock stands alone.
    screen().newFile();
    SRscene* first = screen().currentScene();
    ASSERT_TRUE(first);
    const int16_t firstId = first->sceneId;
    const size_t modelsBefore = first->models.models.size();

    // The item is dragged out of the page into the 3D view: a water clock follows the pointer.
    screen().dragging = true;
    window->library().selectedEntry = entry;
    fire(window->library());
    screen().dragging = false;
    auto clock = window->explorer().placeholderOf(entry->GetId());
    ASSERT_TRUE(clock);
    ASSERT_EQ(first->models.models.size(), modelsBefore + 1);
    EXPECT_EQ(first->models.findModelByDisplayObject(clock.get()), int(modelsBefore));
    clock->progress = 0.5f;
    EXPECT_TRUE(shot("water_clock.png"));
    EXPECT_TRUE(window->explorer().placeholderOf(entry->GetId())) << "the file arrived before the screenshot";
    clock.reset();

    // Another tab is current when the file arrives: the clock is still replaced where it stands.
    screen().newFile();
    ASSERT_NE(screen().currentScene()->sceneId, firstId);
    ASSERT_TRUE(window->turnUntil([&] { return !window->explorer().placeholderOf(entry->GetId()); }));
    SRscene* again = nullptr;
    for (const auto& scene : screen().canvas()->sceneList())
        if (scene->sceneId == firstId)
            again = scene.get();
    ASSERT_TRUE(again);
    const auto& models = again->models.models;
    EXPECT_EQ(models.size(), modelsBefore + 1);
    EXPECT_TRUE(std::none_of(models.begin(), models.end(), [](const SR3DsceneModel& m) { return bool(m.displayObject); }));
    EXPECT_TRUE(models[modelsBefore].selected);
}

}  // namespace
