// A design opened from the library while another computer of the account works on the same
// library: a save goes to the entry where it lies now; a newer version from elsewhere is
// announced in the design's tab (Reload / Keep mine) and a save over it asks whether to replace
// it or keep both, leaving every version reachable either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/LibraryDesignPlace.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "panels/AlertDialog.h"
#include "sui/Container.h"
#include "sui/TextLabel.h"
#include "tests/app/MainWindowKit.h"

using apptest::MainWindow;

namespace {

constexpr const char* kLibraryVersionsEmail = "maker@example.org";

CloudFolderEntry* folderOf(const std::shared_ptr<CloudEntry>& entry)
{
    return static_cast<CloudFolderEntry*>(entry.get());
}

sui::Widget* partOf(sui::Widget* widget, const std::string& name)
{
    auto* holder = dynamic_cast<sui::Container*>(widget);
    if (!holder)
        return nullptr;
    for (const auto& child : holder->children) {
        if (child && child->name == name)
            return child.get();
        if (sui::Widget* found = partOf(child.get(), name))
            return found;
    }
    return nullptr;
}

// A main window signed into a library (as far as the screen asks) whose "3D" folder holds
// "Coaster.y3d", uploaded, open in the current tab with a box in it; "Gifts" is a second folder.
struct LibraryWindow : MainWindow {
    LibraryWindow()
    {
        library = cloud->AddLibrary(kLibraryVersionsEmail, 0);
        EXPECT_NE(library, nullptr);
        if (!byId(CLOUD_ID_3D))
            library->index.AddSpecialFolders();
        threeD = byId(CLOUD_ID_3D);
        gifts = folderOf(byId(CLOUD_ID_LIBRARY))->CreateFolderChildEntry("Gifts");
        library->index.Add(gifts);
        opened = folderOf(threeD)->CreateUserFileChildEntry("Coaster.y3d", 10, "laptop", "aaaa", nullptr);
        opened->RemoveVariable("_loc");
        library->index.Add(opened);
        EXPECT_TRUE(screen->openSceneFromHD({ writeObj("coaster.obj") }));
        scene().setStorage(threeD, opened, opened->GetName());
        EXPECT_EQ(scene().storageKind, SRscene::STORAGE_CLOUD);
    }

    std::shared_ptr<CloudEntry> byId(const std::string& id) const
    {
        return library->index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
    }

    // The files of that name the library page shows in the folder.
    std::vector<std::shared_ptr<CloudEntry>> shownFiles(const std::shared_ptr<CloudEntry>& folder,
                                                        const std::function<bool(const std::string&)>& named)
    {
        std::vector<std::shared_ptr<CloudEntry>> files;
        for (const auto& entry : library->index.GetChildrenOf(folder, false))
            if (!entry->IsFolderPlaceholder() && named(entry->GetName()))
                files.push_back(entry);
        return files;
    }
    std::vector<std::shared_ptr<CloudEntry>> coasters(const std::shared_ptr<CloudEntry>& folder)
    {
        return shownFiles(folder, [](const std::string& name) { return name == "Coaster.y3d"; });
    }

    // What a sync brings when the other computer saved a new version of the design in `folder`:
    // the opened id goes, a new id of the same history comes. The sync's hash changes with it.
    std::shared_ptr<CloudEntry> newVersionElsewhere(const std::shared_ptr<CloudEntry>& folder)
    {
        auto* file = static_cast<CloudFileEntry*>(byId(opened->GetId()).get());
        std::shared_ptr<CloudEntry> newer = file->Modify(folderOf(folder), nullptr, 12, "bbbb", nullptr, nullptr);
        newer->RemoveVariable("_loc");
        library->index.Remove(byId(opened->GetId()));
        library->index.Add(newer);
        synced();
        return newer;
    }
    // What a sync brings when the other computer answered Replace to its own save: the opened
    // version goes to the recycle bin and that computer's design, of a history of its own, takes
    // its name and folder. With `emptied` the bin was emptied after.
    std::shared_ptr<CloudEntry> replacedElsewhere(bool emptied)
    {
        library->index.Move(byId(opened->GetId()), folderOf(byId(CLOUD_ID_RECYCLE_BIN)), opened->GetName().c_str());
        if (emptied)
            library->index.Remove(byId(opened->GetId()));
        std::shared_ptr<CloudEntry> other =
            folderOf(threeD)->CreateUserFileChildEntry(opened->GetName().c_str(), 12, "desk-pc", "bbbb", nullptr);
        other->RemoveVariable("_loc");
        library->index.Add(other);
        synced();
        return other;
    }
    void synced() { library->indexAtSyncHash += "+"; }
    // The main loop's look after a sync, and the frames that lay out what it changed.
    void watch()
    {
        screen->watchOpenLibraryDesigns();
        sui::testkit::runFor(fixture, 50);
    }

    sui::Widget* notice() const { return screen->libraryChangedNotice.get(); }
    std::string noticeText() const
    {
        auto* message = dynamic_cast<sui::TextLabel*>(partOf(notice(), "message"));
        return message ? message->getText() : std::string();
    }
    bool noticeShown() const { return notice() && notice()->isReallyVisible(); }
    void press(const char* button)
    {
        sui::Widget* part = partOf(notice(), button);
        ASSERT_NE(part, nullptr) << button;
        sui::testkit::runFor(fixture, 100);
        sui::testkit::click(fixture, *screen, int(part->screenPos.x + part->size.x / 2),
                            int(part->screenPos.y + part->size.y / 2));
        sui::testkit::runFor(fixture, 100);
    }

    std::shared_ptr<CloudLibrary> library;
    std::shared_ptr<CloudEntry> threeD;
    std::shared_ptr<CloudEntry> gifts;
    std::shared_ptr<CloudEntry> opened;
};

std::string outputFolder()
{
    const std::string folder = sui::testkit::outputDir("app_libraryversions");
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(AppLibraryVersions, ASaveGoesWhereTheEntryIsNowAndKeepsWhatOtherComputersDid)
{
    struct Case {
        const char* what;
        // Changes the library as a sync from the other computer would.
        std::function<void(LibraryWindow&)> elsewhere;
        // Where the saved design should be, under which name.
        std::function<std::shared_ptr<CloudEntry>(LibraryWindow&)> folder;
        const char* name;
        bool sameEntry;
    };
    const Case cases[] = {
        { "moved into another folder",
          [](LibraryWindow& w) { w.library->index.Move(w.opened, folderOf(w.gifts), "Coaster.y3d"); },
          [](LibraryWindow& w) { return w.gifts; }, "Coaster.y3d", true },
        { "renamed", [](LibraryWindow& w) { w.library->index.Move(w.opened, folderOf(w.threeD), "Tea coaster.y3d"); },
          [](LibraryWindow& w) { return w.threeD; }, "Tea coaster.y3d", true },
        { "deleted for good: saved anew where it was",
          [](LibraryWindow& w) { w.library->index.Remove(w.opened); },
          [](LibraryWindow& w) { return w.threeD; }, "Coaster.y3d", false },
        { "moved into the recycle bin: saved anew where it was",
          [](LibraryWindow& w) {
              w.library->index.Move(w.opened, folderOf(w.byId(CLOUD_ID_RECYCLE_BIN)), "Coaster.y3d");
          },
          [](LibraryWindow& w) { return w.threeD; }, "Coaster.y3d", false },
        { "deleted with its folder: saved anew in the user's own designs",
          [](LibraryWindow& w) {
              w.library->index.Move(w.opened, folderOf(w.gifts), "Coaster.y3d");
              w.scene().setStorage(w.gifts, w.byId(w.opened->GetId()), "Coaster.y3d");
              w.library->index.Remove(w.byId(w.gifts->GetId()));
          },
          [](LibraryWindow& w) { return w.byId(CLOUD_ID_LIBRARY); }, "Coaster.y3d", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryWindow w;
        c.elsewhere(w);
        // No sync was looked at: the save itself looks the entry up.
        ASSERT_TRUE(w.screen->saveCurrentScene());
        const std::shared_ptr<CloudEntry> folder = c.folder(w);
        ASSERT_NE(folder, nullptr);
        const auto saved = w.shownFiles(folder, [&](const std::string& name) { return name == c.name; });
        ASSERT_EQ(saved.size(), 1u) << "one file of that name where the entry is now";
        // The new version replaces the entry it came from (a new id with "_rep"), or is a new file.
        EXPECT_EQ(saved[0]->GetVariable("_rep") == w.opened->GetId(), c.sameEntry);
        EXPECT_EQ(w.scene().cloudEntry, saved[0]);
        EXPECT_EQ(w.scene().cloudParent->GetId(), folder->GetId());
        EXPECT_FALSE(w.scene().undoHistory.isChanged());
        if (folder != w.threeD) {
            EXPECT_TRUE(w.coasters(w.threeD).empty()) << "nothing went back to the folder it was opened from";
        }
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty()) << "nothing was asked";
    }
}

TEST(AppLibraryVersions, ATabFollowsAMoveOrRenameThatASyncBrings)
{
    LibraryWindow w;
    w.library->index.Move(w.opened, folderOf(w.gifts), "Tea coaster.y3d");
    w.synced();
    w.watch();
    EXPECT_EQ(w.scene().cloudParent, w.gifts);
    EXPECT_EQ(w.scene().cloudEntry, w.byId(w.opened->GetId()));
    EXPECT_EQ(w.tabs()->getSelectedTabDisplayName(), "Tea coaster");
    EXPECT_FALSE(w.noticeShown()) << "a move is no change of the design";
}

TEST(AppLibraryVersions, ANewerVersionFromElsewhereIsAnnouncedInItsOwnTab)
{
    LibraryWindow w;
    const int16_t libraryTab = w.scene().sceneId;
    const std::shared_ptr<CloudEntry> newer = w.newVersionElsewhere(w.threeD);
    w.watch();
    ASSERT_TRUE(w.noticeShown());
    auto* message = dynamic_cast<sui::TextLabel*>(partOf(w.notice(), "message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getText(), "Changed on another computer");
    const std::string folder = outputFolder();
    for (const char* theme : { "light", "dark" }) {
        w.settings->theme = theme;
        w.screen->changeTheme();
        sui::testkit::runFor(w.fixture, 200);
        ASSERT_TRUE(w.noticeShown()) << theme;
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/notice-" + theme + ".png"));
    }
    w.settings->theme = "light";
    w.screen->changeTheme();

    // Another tab does not show it; coming back does.
    w.screen->newFile();
    sui::testkit::runFor(w.fixture, 50);
    EXPECT_FALSE(w.noticeShown());
    ASSERT_TRUE(w.tabs()->selectTab(std::to_string(libraryTab), true));
    sui::testkit::runFor(w.fixture, 50);
    EXPECT_TRUE(w.noticeShown());

    // Keep mine: the notice goes and a later sync does not bring it back for the same version.
    w.press("keepMineButton");
    EXPECT_FALSE(w.noticeShown());
    w.synced();
    w.watch();
    EXPECT_FALSE(w.noticeShown());
    EXPECT_EQ(w.scene().cloudEntry->GetId(), w.opened->GetId()) << "the tab keeps its own version";
    // A version newer still is announced again.
    auto* file = static_cast<CloudFileEntry*>(w.byId(newer->GetId()).get());
    ASSERT_NE(file, nullptr);
    std::shared_ptr<CloudEntry> newest = file->Modify(folderOf(w.threeD), nullptr, 14, "cccc", nullptr, nullptr);
    newest->RemoveVariable("_loc");
    w.library->index.Remove(w.byId(file->GetId()));
    w.library->index.Add(newest);
    w.synced();
    w.watch();
    EXPECT_TRUE(w.noticeShown());
}

TEST(AppLibraryVersions, SavingOverAVersionFromElsewhereAsksAndKeepsEveryVersion)
{
    struct Case {
        int answer;
        bool saved;
    };
    const Case cases[] = {
        { DesignScreen::ConflictReplace, true },
        { DesignScreen::ConflictKeepBoth, true },
        { DesignScreen::ConflictCancel, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        LibraryWindow w;
        const std::shared_ptr<CloudEntry> other = w.newVersionElsewhere(w.threeD);
        gfx::AlertSink::takeRecords();
        gfx::AlertSink::pushAnswer(c.answer);
        EXPECT_EQ(w.screen->saveCurrentScene(), c.saved);
        const auto asked = gfx::AlertSink::takeRecords();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Changed on another computer");
        EXPECT_NE(asked[0].message.find("\"Coaster.y3d\""), std::string::npos) << asked[0].message;

        // The other computer's version is still reachable by its id.
        const std::shared_ptr<CloudEntry> otherNow = w.byId(other->GetId());
        ASSERT_NE(otherNow, nullptr);
        EXPECT_FALSE(otherNow->HasFlag(LocallyRemoved));
        const auto coasters = w.coasters(w.threeD);
        const auto copies = w.shownFiles(w.threeD, [&](const std::string& name) {
            return name.rfind("Coaster (" + w.cloud->GetDeviceName() + " ", 0) == 0
                && name.size() > 4 && name.compare(name.size() - 4, 4, ".y3d") == 0;
        });
        if (c.answer == DesignScreen::ConflictReplace) {
            // The other version waits in the recycle bin; this one has its name and place.
            EXPECT_EQ(libraryParentOf(w.library->index, *otherNow), w.byId(CLOUD_ID_RECYCLE_BIN));
            ASSERT_EQ(coasters.size(), 1u);
            EXPECT_NE(coasters[0]->GetId(), other->GetId());
            EXPECT_EQ(w.scene().cloudEntry, coasters[0]);
            EXPECT_TRUE(copies.empty());
        } else if (c.answer == DesignScreen::ConflictKeepBoth) {
            // The other version stays as it was; this one is a copy beside it named after this
            // computer and the time.
            ASSERT_EQ(coasters.size(), 1u);
            EXPECT_EQ(coasters[0], otherNow);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(w.scene().cloudEntry, copies[0]);
            EXPECT_EQ(w.tabs()->getSelectedTabDisplayName(), std::filesystem::path(copies[0]->GetName()).stem().string());
        } else {
            ASSERT_EQ(coasters.size(), 1u);
            EXPECT_EQ(coasters[0], otherNow);
            EXPECT_TRUE(copies.empty());
            EXPECT_TRUE(w.scene().undoHistory.isChanged()) << "the design is still unsaved";
        }
        if (c.saved) {
            EXPECT_FALSE(w.scene().undoHistory.isChanged());
        }
    }
}

TEST(AppLibraryVersions, TheQuestionIsDrawnWithItsThreeAnswersInBothThemes)
{
    LibraryWindow w;
    w.newVersionElsewhere(w.threeD);
    gfx::AlertSink::setScripted(false);
    gfx::AlertSink::setPresentHeadless(true);
    gfx::AlertSink::setPresenter(&AlertDialog::present);
    const std::string folder = outputFolder();
    for (const char* theme : { "dark", "light" }) {
        SCOPED_TRACE(theme);
        w.settings->theme = theme;
        w.screen->changeTheme();
        std::vector<std::string> buttons;
        int turns = 0;
        bool looked = false;
        const int step = sui::engine().addTurnStep([&] {
            w.fixture.clock.advance(17);
            AlertDialog* dialog = AlertDialog::current();
            if (!dialog || looked || ++turns < 3)
                return;
            looked = true;
            EXPECT_TRUE(sui::testkit::screenshot(*dialog->hostScreen(), folder + "/question-" + theme + ".png"));
            for (sui::Widget* b : dialog->buttonsLeftToRight())
                if (auto* label = dynamic_cast<sui::TextLabel*>(b); label && b->visibility == sui::Visible)
                    buttons.push_back(label->getText());
            dialog->answer(DesignScreen::ConflictCancel);
        });
        EXPECT_FALSE(w.screen->saveCurrentScene());
        sui::engine().removeTurnStep(step);
        EXPECT_TRUE(looked) << "no dialog was drawn";
        EXPECT_EQ(buttons, (std::vector<std::string> { "Replace", "Cancel", "Keep both" }));
    }
    gfx::AlertSink::setPresenter({});
    gfx::AlertSink::setPresentHeadless(false);
    gfx::AlertSink::setScripted(true);
    w.settings->theme = "light";
    w.screen->changeTheme();
}

// The newer version's file as a download leaves it, a scene of two boxes, written from a tab of its
// own; the tab that was shown is shown again.
void writeNewerVersionFile(LibraryWindow& w, const std::string& path)
{
    const int16_t shown = w.scene().sceneId;
    ASSERT_TRUE(w.screen->openSceneFromHD({ w.writeObj("a.obj"), w.writeObj("b.obj", 10.0f) }));
    ASSERT_TRUE(w.screen->saveFileToHD(path.c_str(), false));
    w.tabs()->closeCurrentTab();
    ASSERT_TRUE(w.tabs()->selectTab(std::to_string(shown), true));
}

TEST(AppLibraryVersions, ReloadShowsTheNewerVersionAndKeepsUnsavedWork)
{
    for (const bool unsaved : { false, true }) {
        SCOPED_TRACE(unsaved ? "with unsaved changes" : "unchanged");
        LibraryWindow w;
        const int16_t olderTab = w.scene().sceneId;
        const std::string path = w.dir.path() + "/newer.y3d";
        ASSERT_NO_FATAL_FAILURE(writeNewerVersionFile(w, path));
        w.scene().undoHistory.setChanged(unsaved);
        const std::shared_ptr<CloudEntry> newer = w.newVersionElsewhere(w.threeD);
        const std::string cached = w.cloud->GetFilePath(newer.get()).str('/');
        std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
        std::filesystem::copy_file(path, cached);

        w.watch();
        ASSERT_TRUE(w.noticeShown());
        w.press("reloadButton");
        EXPECT_FALSE(w.noticeShown());
        EXPECT_EQ(w.scene().cloudEntry, newer) << "the current tab shows the newer version";
        EXPECT_EQ(w.scene().models.models.size(), 2u);
        EXPECT_NE(w.scene().sceneId, olderTab);
        EXPECT_EQ(w.canvas().findScene(olderTab) != nullptr, unsaved) << "unsaved work stays open";
    }
}

TEST(AppLibraryVersions, AReloadWaitingForItsDownloadFinishesWhenItLandsOrSaysItFailed)
{
    const std::string folder = outputFolder();
    for (const bool lands : { true, false }) {
        SCOPED_TRACE(lands ? "the download lands" : "the download fails");
        LibraryWindow w;
        const int16_t olderTab = w.scene().sceneId;
        const std::string path = w.dir.path() + "/newer.y3d";
        ASSERT_NO_FATAL_FAILURE(writeNewerVersionFile(w, path));
        const std::shared_ptr<CloudEntry> newer = w.newVersionElsewhere(w.threeD);
        // Its download is under way (the flag the task queue clears when it ends), so the test
        // decides when it lands.
        newer->SetFlag(DownloadRequested, true);
        w.watch();
        ASSERT_TRUE(w.noticeShown());
        w.press("reloadButton");
        ASSERT_TRUE(w.noticeShown()) << "the notice stays while the newer version is fetched";
        EXPECT_EQ(w.noticeText(), "Changed on another computer: fetching the newer version…");
        EXPECT_EQ(w.scene().sceneId, olderTab);
        EXPECT_TRUE(newer->HasFlag(DownloadWanted)) << "the download moved ahead of the others";
        w.watch();
        EXPECT_EQ(w.scene().sceneId, olderTab) << "nothing opens before the file is here";

        if (lands) {
            for (const char* theme : { "light", "dark" }) {
                w.settings->theme = theme;
                w.screen->changeTheme();
                sui::testkit::runFor(w.fixture, 200);
                ASSERT_TRUE(w.noticeShown()) << theme;
                EXPECT_EQ(w.noticeText(), "Changed on another computer: fetching the newer version…") << theme;
                EXPECT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/fetching-" + theme + ".png"));
            }
            // It lands while the person looks at another tab: it waits for its own tab.
            w.screen->newFile();
            sui::testkit::runFor(w.fixture, 50);
            const std::string cached = w.cloud->GetFilePath(newer.get()).str('/');
            std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
            std::filesystem::copy_file(path, cached);
            newer->SetFlag(DownloadRequested, false);
            w.watch();
            EXPECT_NE(w.canvas().findScene(olderTab), nullptr) << "no reload behind the person's back";
            ASSERT_TRUE(w.tabs()->selectTab(std::to_string(olderTab), true));
            w.watch();
            EXPECT_FALSE(w.noticeShown());
            EXPECT_EQ(w.scene().cloudEntry, newer) << "the reload finished by itself";
            EXPECT_EQ(w.scene().models.models.size(), 2u);
            EXPECT_NE(w.scene().sceneId, olderTab);
        } else {
            // The download ended without the file: the open design stays and the notice says so.
            newer->SetFlag(DownloadRequested, false);
            w.watch();
            ASSERT_TRUE(w.noticeShown());
            EXPECT_EQ(w.noticeText(), "The newer version could not be downloaded. Yours stays open; Reload tries again.");
            EXPECT_EQ(w.scene().sceneId, olderTab);
            EXPECT_EQ(w.scene().cloudEntry->GetId(), w.opened->GetId());
            EXPECT_EQ(w.scene().models.models.size(), 1u);
            for (const char* theme : { "light", "dark" }) {
                w.settings->theme = theme;
                w.screen->changeTheme();
                sui::testkit::runFor(w.fixture, 200);
                EXPECT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/reload-failed-" + theme + ".png"));
            }
            w.settings->theme = "light";
            w.screen->changeTheme();
            // Reload tries again: fetching once more.
            newer->SetFlag(DownloadRequested, true);
            w.press("reloadButton");
            EXPECT_EQ(w.noticeText(), "Changed on another computer: fetching the newer version…");
        }
    }
}

// Another computer's Replace puts the open version in the recycle bin and its own design under
// the name: this tab is told, keeps its folder, and its save asks as over any newer version; a
// Replace stores it under the name the tab shows, with the other design in the bin.
TEST(AppLibraryVersions, AVersionReplacedElsewhereIsAnnouncedAndItsSaveAsksAndKeepsTheName)
{
    for (const bool emptied : { false, true }) {
        SCOPED_TRACE(emptied ? "the bin emptied after" : "in the bin");
        LibraryWindow w;
        const std::shared_ptr<CloudEntry> other = w.replacedElsewhere(emptied);
        w.watch();
        ASSERT_TRUE(sui::testkit::runUntil(w.fixture, [&] { return w.noticeShown(); }));
        EXPECT_EQ(w.noticeText(), "Changed on another computer");
        EXPECT_EQ(w.scene().cloudParent, w.threeD) << "the tab did not follow its version into the bin";

        gfx::AlertSink::takeRecords();
        gfx::AlertSink::pushAnswer(DesignScreen::ConflictReplace);
        ASSERT_TRUE(w.screen->saveCurrentScene());
        const auto asked = gfx::AlertSink::takeRecords();
        ASSERT_EQ(asked.size(), 1u) << "the save asked what becomes of the other design";
        EXPECT_EQ(asked[0].title, "Changed on another computer");
        const auto coasters = w.coasters(w.threeD);
        ASSERT_EQ(coasters.size(), 1u);
        EXPECT_NE(coasters[0]->GetId(), other->GetId());
        EXPECT_EQ(w.scene().cloudEntry, coasters[0]);
        EXPECT_EQ(w.tabs()->getSelectedTabDisplayName(), "Coaster");
        const std::shared_ptr<CloudEntry> otherNow = w.byId(other->GetId());
        ASSERT_NE(otherNow, nullptr) << "the other design stays reachable";
        EXPECT_EQ(libraryParentOf(w.library->index, *otherNow), w.byId(CLOUD_ID_RECYCLE_BIN));
        EXPECT_TRUE(w.shownFiles(w.threeD, [](const std::string& name) { return name != "Coaster.y3d"; }).empty())
            << "no file under another name";
        EXPECT_FALSE(w.noticeShown());
    }
}

// Deleted on another computer, into the recycle bin or for good, with nothing in its place: the
// tab says so with nothing to reload, keeps its folder, and a save stores it there again under its
// name without a question. Keep mine puts the notice away until the next change.
TEST(AppLibraryVersions, ADesignDeletedElsewhereIsAnnouncedAndSavedUnderItsName)
{
    const std::string folder = outputFolder();
    for (const bool forGood : { false, true }) {
        SCOPED_TRACE(forGood ? "deleted for good" : "put in the recycle bin");
        LibraryWindow w;
        w.library->index.Move(w.opened, folderOf(w.byId(CLOUD_ID_RECYCLE_BIN)), "Coaster.y3d");
        if (forGood)
            w.library->index.Remove(w.byId(w.opened->GetId()));
        w.synced();
        w.watch();
        ASSERT_TRUE(sui::testkit::runUntil(w.fixture, [&] { return w.noticeShown(); }));
        EXPECT_EQ(w.noticeText(), "Changed on another computer: deleted there");
        sui::Widget* reload = partOf(w.notice(), "reloadButton");
        ASSERT_NE(reload, nullptr);
        EXPECT_FALSE(reload->isReallyVisible()) << "nothing to reload";
        EXPECT_EQ(w.scene().cloudParent, w.threeD);
        if (!forGood) {
            for (const char* theme : { "light", "dark" }) {
                w.settings->theme = theme;
                w.screen->changeTheme();
                ASSERT_TRUE(sui::testkit::runUntil(w.fixture, [&] { return w.noticeShown(); })) << theme;
                reload = partOf(w.notice(), "reloadButton");
                EXPECT_FALSE(reload && reload->isReallyVisible()) << theme;
                EXPECT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/deleted-" + theme + ".png"));
            }
            w.settings->theme = "light";
            w.screen->changeTheme();
            // Keep mine: the notice goes and the next sync does not bring it back.
            w.press("keepMineButton");
            EXPECT_FALSE(w.noticeShown());
            w.synced();
            w.watch();
            EXPECT_FALSE(w.noticeShown());
        }

        gfx::AlertSink::takeRecords();
        ASSERT_TRUE(w.screen->saveCurrentScene());
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty()) << "nothing to ask: nothing took its place";
        const auto coasters = w.coasters(w.threeD);
        ASSERT_EQ(coasters.size(), 1u);
        EXPECT_EQ(w.scene().cloudEntry, coasters[0]);
        EXPECT_EQ(w.tabs()->getSelectedTabDisplayName(), "Coaster");
        EXPECT_FALSE(w.noticeShown());
    }
}

// A design this computer deleted itself, from the library page, is no news of another computer
// when the sync carries the delete; a file another computer saves in its place later is.
TEST(AppLibraryVersions, ADesignDeletedHereIsNotAnnouncedAsDeletedElsewhere)
{
    LibraryWindow w;
    w.watch();
    w.library->index.Move(w.opened, folderOf(w.byId(CLOUD_ID_RECYCLE_BIN)), "Coaster.y3d");
    w.watch();
    w.synced();
    w.watch();
    EXPECT_FALSE(sui::testkit::runUntil(w.fixture, [&] { return w.noticeShown(); }, 300));
    w.library->index.Add(folderOf(w.threeD)->CreateUserFileChildEntry("Coaster.y3d", 5, "desk-pc", "cccc", nullptr));
    w.synced();
    w.watch();
    EXPECT_TRUE(sui::testkit::runUntil(w.fixture, [&] { return w.noticeShown(); }));
    EXPECT_EQ(w.noticeText(), "Changed on another computer");
}

}  // namespace
