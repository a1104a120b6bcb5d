// What the user does to the items of the library page, in the main window: new folders, renaming
// in place, cut and paste and deleting reach the stand-in's copy of the library; a rename from
// search results keeps the entry in its folder; the paste key obeys the paste item's rule; the
// context menu's items for each kind of selection; the menu as shown, in both themes.
#include <gtest/gtest.h>

#include "app/NotificationManager.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudDataView.h"
#include "cloudui/CloudPropertiesDialog.h"
#include "graphics/AlertSink.h"
#include "sui/MenuPanel.h"
#include "sui/TextField.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"

namespace {

using clouduitest::CloudUiWindow;

using clouduitest::kEmail;
using clouduitest::kPassword;
constexpr const char* kSuite = "cloudui_actions";

std::shared_ptr<CloudEntry> byId(CloudLibrary& library, const std::string& id)
{
    return library.index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
}

CloudFolderEntry* folderOf(const std::shared_ptr<CloudEntry>& entry)
{
    return dynamic_cast<CloudFolderEntry*>(entry.get());
}

// The id of the folder that directly holds the entry, as the index stores it now.
std::string parentIdOf(CloudLibrary& library, const std::string& id)
{
    auto entry = byId(library, id);
    if (!entry)
        return {};
    for (const auto& candidate : library.index.ById())
        if (candidate->IsFolderPlaceholder() && entry->IsChildOf(folderOf(candidate)))
            return candidate->GetId();
    return {};
}

// Presses a key with command held at the data view, as the toolkit hands it over.
bool commandKey(CloudLibraryPanel& page, int key)
{
    sui::KeyboardEvent event(sui::EventCode::KeyDown, key, 0x040, false);
    page.onKeyDown(event);
    return event.cancel;
}

// Selects exactly the listed entries with the given ids (the first one also the focus item).
void select(CloudUiWindow& window, CloudLibraryPanel& page, const std::vector<std::string>& ids)
{
    window.frames(3);
    page.dataView->deselectAll();
    page.selectedEntry = nullptr;
    page.selectedItem = nullptr;
    for (const std::string& id : ids) {
        int index = -1;
        for (size_t i = 0; i < page.dataView->items.size(); ++i)
            if (page.dataView->items[i]->GetId() == id)
                index = static_cast<int>(i);
        ASSERT_GE(index, 0) << id << " is not listed";
        page.dataView->items[static_cast<size_t>(index)]->SetFlag(Selected, true);
        if (!page.selectedEntry) {
            page.dataView->highlighted = index;
            page.highlightItem();
        }
    }
    page.dataView->refreshAll = true;
    window.frames(2);
}

// ---- against the stand-in ----

class ItemActionsRoad : public clouduitest::StandinRoad {
protected:
    void SetUp() override
    {
        StandinRoad::SetUp();
        if (!setUpDone())
            return;
        ASSERT_TRUE(signIn());
        library = window->cloud->FindLibraryByEmail(kEmail).get();
        ASSERT_TRUE(library);
        ASSERT_TRUE(window->turnUntil([&] { return library->GetCurrentState() == &CloudLibraryStates::synced; }));
    }
    // Turns until the stand-in's copy of the library says so.
    bool standinHolds(const std::function<bool(const std::map<std::string, std::string>&)>& check)
    {
        return window->turnUntil([&] { return check(standin.libraryLines(kEmail)); });
    }
    static bool lineHas(const std::map<std::string, std::string>& lines, const std::string& id, const std::string& text)
    {
        auto it = lines.find(id);
        return it != lines.end() && it->second.find(text) != std::string::npos;
    }
    // Makes a folder in the shown one from the page, named through the in-place editor.
    std::string newFolderNamed(const char* name)
    {
        CloudLibraryPanel& page = window->library();
        page.newFolder();
        window->frames(3);
        EXPECT_TRUE(page.nameEditor && page.nameEditor->isReallyVisible());
        if (!page.nameEditor || !page.renameEntry)
            return {};
        const std::string id = page.renameEntry->GetId();
        EXPECT_EQ(page.nameEditor->getText(), "Untitled folder");
        page.nameEditor->setText(name);
        sui::testkit::pushKey(*window->screen, SDLK_RETURN);
        window->frames(3);
        EXPECT_FALSE(page.nameEditor->isDrawn());
        return id;
    }

    CloudLibrary* library { nullptr };
};

TEST_F(ItemActionsRoad, newFolderRenameCutPasteAndDeleteReachTheStandin)
{
    CloudLibraryPanel& page = window->library();
    page.changeFolder(byId(*library, CLOUD_ID_LIBRARY));
    window->frames(3);

    // A new folder, named in place.
    const std::string boxes = newFolderNamed("Boxes");
    ASSERT_FALSE(boxes.empty());
    ASSERT_TRUE(standinHolds([&](const auto& lines) { return lineHas(lines, boxes, "/Boxes:" + boxes + "/"); }));
    EXPECT_TRUE(window->save(kSuite, "actions_new_folder.png"));

    // A second one: the untitled name is free again, so it is offered as is; Escape keeps it.
    page.newFolder();
    window->frames(3);
    ASSERT_TRUE(page.renameEntry);
    const std::string lids = page.renameEntry->GetId();
    sui::testkit::pushKey(*window->screen, SDLK_ESCAPE);
    window->frames(3);
    ASSERT_TRUE(standinHolds([&](const auto& lines) { return lineHas(lines, lids, "Untitled folder:" + lids); }));

    // Renamed from the context menu's action.
    select(*window, page, { lids });
    page.renameSelectedEntry();
    window->frames(2);
    ASSERT_TRUE(page.nameEditor->isReallyVisible());
    page.nameEditor->setText("  Lids  ");
    sui::testkit::pushKey(*window->screen, SDLK_RETURN);
    window->frames(3);
    ASSERT_TRUE(standinHolds([&](const auto& lines) { return lineHas(lines, lids, "/Lids:" + lids + "/"); }));

    // Cut here, pasted into Boxes.
    select(*window, page, { lids });
    page.cut();
    ASSERT_EQ(page.clipboard.size(), 1u);
    page.changeFolder(byId(*library, boxes));
    window->frames(2);
    EXPECT_TRUE(commandKey(page, 'v'));
    EXPECT_TRUE(page.clipboard.empty());
    EXPECT_EQ(parentIdOf(*library, lids), boxes);
    ASSERT_TRUE(standinHolds([&](const auto& lines) {
        return lineHas(lines, lids, "/Boxes:" + boxes + "/Lids:" + lids + "/");
    }));

    // Deleted: into the recycle bin, asking nothing.
    gfx::ScopedAlertScript script;
    select(*window, page, { lids });
    page.deleteSelection();
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    EXPECT_EQ(parentIdOf(*library, lids), CLOUD_ID_RECYCLE_BIN);
    ASSERT_TRUE(standinHolds([&](const auto& lines) {
        // Built by appending: GCC 12 warns wrongly on a chain of + that starts from a literal.
        std::string path = "CLOUD_ID_RECYCLE_BIN:";
        path.append(CLOUD_ID_RECYCLE_BIN).append("/Lids:");
        return lineHas(lines, lids, path);
    }));

    // In the bin the deletion is for good and asked once; "No" changes nothing, "Yes" deletes.
    page.changeFolder(byId(*library, CLOUD_ID_RECYCLE_BIN));
    select(*window, page, { lids });
    gfx::AlertSink::pushAnswer(1);
    page.deleteSelection();
    auto asked = gfx::AlertSink::takeRecords();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].message.find("\"Lids\""), std::string::npos) << asked[0].message;
    EXPECT_TRUE(byId(*library, lids));
    // Return, the default answer, keeps it too: a deletion for good is never the default.
    select(*window, page, { lids });
    page.deleteSelection();
    ASSERT_EQ(gfx::AlertSink::takeRecords().size(), 1u);
    EXPECT_TRUE(byId(*library, lids)) << "deleted for good by the default answer";
    select(*window, page, { lids });
    gfx::AlertSink::pushAnswer(0);
    page.deleteSelection();
    EXPECT_EQ(gfx::AlertSink::takeRecords().size(), 1u);
    EXPECT_FALSE(byId(*library, lids));
    ASSERT_TRUE(standinHolds([&](const auto& lines) { return lines.count(lids) == 0 && lines.count(boxes) == 1; }));
}

// ---- an account of an earlier run, offline ----

class ItemActionsOffline : public ::testing::Test {
protected:
    void SetUp() override { start("light"); }
    void start(const std::string& theme)
    {
        window.reset();
        window = std::make_unique<CloudUiWindow>([&](Cloud& cloud) {
            cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
            auto account = cloud.AddLibrary(kEmail, 1);
            ASSERT_TRUE(account);
            account->SetPassword(kPassword);
            account->index.AddSpecialFolders();
            auto designs = byId(*account, CLOUD_ID_LIBRARY);
            auto boxes = folderOf(designs)->CreateFolderChildEntry("Boxes");
            account->index.Add(boxes);
            auto deep = folderOf(boxes)->CreateFolderChildEntry("Deep lid");
            account->index.Add(deep);
            auto lid = folderOf(boxes)->CreateUserFileChildEntry("round lid.y3d", 900, "test", "89ab", nullptr);
            account->index.Add(lid);
            auto file = folderOf(designs)->CreateUserFileChildEntry("gear.v2.y3d", 1200, "test", "0123", nullptr);
            account->index.Add(file);
            auto font = folderOf(designs)->CreateUserFileChildEntry("Sans.ttf", 800, "test", "4567", nullptr);
            account->index.Add(font);
            ids = { { "boxes", boxes->GetId() }, { "deep", deep->GetId() }, { "lid", lid->GetId() }, { "file", file->GetId() },
                { "font", font->GetId() } };
            cloud.SetDefaultLibrary(account->GetFolderName());
        }, theme);
        library = window->cloud->FindLibraryByEmail(kEmail).get();
        ASSERT_TRUE(library);
        ASSERT_TRUE(window->turnUntil([&] { return window->explorer().libraryPageShown(); }));
        window->library().enterFolder(byId(*library, CLOUD_ID_LIBRARY));
        window->frames(3);
    }

    std::unique_ptr<CloudUiWindow> window;
    CloudLibrary* library { nullptr };
    std::map<std::string, std::string> ids;
};

TEST_F(ItemActionsOffline, renameFromSearchResultsKeepsTheEntryInItsFolder)
{
    CloudLibraryPanel& page = window->library();
    // A search in the designs folder finds a file that lies in a folder below it.
    ASSERT_TRUE(page.searchField);
    page.searchField->setText("lid");
    sui::TextEvent typed(sui::EventCode::TextChanged, "lid");
    page.onSearchFieldTextChange(typed);
    // Leaving the field shows the results crumb.
    sui::KeyboardEvent left(sui::EventCode::FocusLost, 0, 0, false);
    page.onSearchFieldFocusOut(left);
    window->frames(3);
    ASSERT_TRUE(page.searchMode);
    select(*window, page, { ids["lid"] });
    page.updateGridContextMenu(true);
    EXPECT_FALSE(page.gridContextMenu->isChildEnabled("new_folder")) << "no new folder among search results";
    page.renameSelectedEntry();
    window->frames(2);
    ASSERT_TRUE(page.nameEditor->isReallyVisible());
    EXPECT_EQ(page.nameEditor->getText(), "round lid");
    page.nameEditor->setText("square lid");
    sui::testkit::pushKey(*window->screen, SDLK_RETURN);
    window->frames(3);
    auto renamed = byId(*library, ids["lid"]);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->GetName(), "square lid.y3d");
    EXPECT_EQ(parentIdOf(*library, ids["lid"]), ids["boxes"]);
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_LIBRARY));
}

// What lies in the recycle bin is deleted: a search from a folder outside the bin leaves it out,
// and one inside the bin finds it.
TEST_F(ItemActionsOffline, aSearchFindsWhatLiesInTheBinOnlyInsideIt)
{
    CloudLibraryPanel& page = window->library();
    select(*window, page, { ids["file"] });
    page.deleteSelection();
    ASSERT_EQ(parentIdOf(*library, ids["file"]), CLOUD_ID_RECYCLE_BIN);
    struct Case {
        const char* from;
        const char* query;
        bool gearListed;
        bool lidListed;
    };
    const Case cases[] = {
        { CLOUD_ID_ROOT, "gear", false, false },
        { CLOUD_ID_ROOT, "r", false, true },
        { CLOUD_ID_LIBRARY, "gear", false, false },
        { CLOUD_ID_RECYCLE_BIN, "gear", true, false },
        { CLOUD_ID_RECYCLE_BIN, "r", true, false },
    };
    const auto listed = [&](const std::string& id) {
        const auto& shown = page.listedEntries();
        return std::any_of(shown.begin(), shown.end(), [&](const auto& e) { return e->GetId() == id; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.query);
        page.changeFolder(byId(*library, c.from));
        page.searchField->setText(c.query);
        sui::TextEvent typed(sui::EventCode::TextChanged, c.query);
        page.onSearchFieldTextChange(typed);
        window->frames(2);
        EXPECT_EQ(listed(ids["file"]), c.gearListed);
        EXPECT_EQ(listed(ids["lid"]), c.lidListed);
    }
    EXPECT_TRUE(window->save(::testing::UnitTest::GetInstance()->current_test_info()->name(), "search-in-bin.png"));
}

TEST_F(ItemActionsOffline, renamingAFileKeepsItsExtensionAndCancelsWhenUnchanged)
{
    CloudLibraryPanel& page = window->library();
    struct Case {
        const char* typed;
        const char* expected;
    };
    // The caption shows the name up to its last dot; the old extension is always put back.
    for (const Case& c : { Case { "gear.v2", "gear.v2.y3d" }, Case { "   ", "gear.v2.y3d" },
             Case { " spur gear ", "spur gear.y3d" } }) {
        select(*window, page, { ids["file"] });
        page.renameSelectedEntry();
        window->frames(2);
        ASSERT_TRUE(page.nameEditor->isReallyVisible()) << c.typed;
        page.nameEditor->setText(c.typed);
        sui::testkit::pushKey(*window->screen, SDLK_RETURN);
        window->frames(3);
        EXPECT_EQ(byId(*library, ids["file"])->GetName(), c.expected) << c.typed;
        EXPECT_EQ(parentIdOf(*library, ids["file"]), CLOUD_ID_LIBRARY);
    }
}

TEST_F(ItemActionsOffline, thePasteKeyIsRefusedWhereThePasteItemIsDisabled)
{
    CloudLibraryPanel& page = window->library();
    select(*window, page, { ids["boxes"] });
    page.cut();
    ASSERT_EQ(page.clipboard.size(), 1u);
    for (const char* folder : { CLOUD_ID_ROOT, CLOUD_ID_PATTERNS }) {
        page.changeFolder(byId(*library, folder));
        window->frames(2);
        page.updateGridContextMenu(false);
        EXPECT_FALSE(page.gridContextMenu->isChildEnabled("paste")) << folder;
        EXPECT_TRUE(commandKey(page, 'v')) << folder;
        EXPECT_EQ(parentIdOf(*library, ids["boxes"]), CLOUD_ID_LIBRARY) << folder;
        EXPECT_EQ(page.clipboard.size(), 1u) << "the cut entries still wait, in " << folder;
    }
    // A folder inside the patterns folder takes it.
    auto patterns = byId(*library, CLOUD_ID_PATTERNS);
    auto inside = folderOf(patterns)->CreateFolderChildEntry("Stripes");
    ASSERT_TRUE(library->index.Add(inside));
    page.changeFolder(inside);
    window->frames(2);
    page.updateGridContextMenu(false);
    EXPECT_TRUE(page.gridContextMenu->isChildEnabled("paste"));
    EXPECT_TRUE(commandKey(page, 'v'));
    EXPECT_EQ(parentIdOf(*library, ids["boxes"]), inside->GetId());
    EXPECT_TRUE(page.clipboard.empty());
}

TEST_F(ItemActionsOffline, theContextMenuShowsTheItemsEachSelectionAllows)
{
    CloudLibraryPanel& page = window->library();
    const char* const names[] = { "open_file", "merge_file", "new_folder_sep", "delete", "rename", "rename_sep",
        "retryDownload", "retryDownload_sep", "showProperties", "showProperties_sep", "install" };
    struct Case {
        const char* label;
        std::vector<std::string> selection;
        const char* visible;  // one letter per name above
        bool cut;
    };
    const Case cases[] = {
        { "file", { ids["file"] }, "11111111100", true },
        { "font", { ids["font"] }, "00111111111", true },
        { "folder", { ids["boxes"] }, "00111110000", true },
        { "special folder", { CLOUD_ID_3D }, "00000000000", false },
        { "several", { ids["file"], ids["boxes"] }, "11111111111", true },
    };
    for (const Case& c : cases) {
        select(*window, page, c.selection);
        page.updateGridContextMenu(true);
        std::string shown;
        for (const char* name : names)
            shown += page.gridContextMenu->findItemByName(name)->isVisible() ? '1' : '0';
        EXPECT_EQ(shown, c.visible) << c.label;
        EXPECT_EQ(page.gridContextMenu->isChildEnabled("cut"), c.cut) << c.label;
        EXPECT_TRUE(page.gridContextMenu->isChildEnabled("new_folder")) << c.label;
        EXPECT_FALSE(page.gridContextMenu->isChildEnabled("paste")) << c.label;
    }
    select(*window, page, { ids["file"] });
    page.updateGridContextMenu(true);
    EXPECT_EQ(page.gridContextMenu->findItemByName("open_file")->getText(), "Open \"gear.v2.y3d\"");
    // No new folder at the root or in the bin.
    for (const char* folder : { CLOUD_ID_ROOT, CLOUD_ID_RECYCLE_BIN }) {
        page.changeFolder(byId(*library, folder));
        window->frames(2);
        page.updateGridContextMenu(false);
        EXPECT_FALSE(page.gridContextMenu->isChildEnabled("new_folder")) << folder;
    }
}

TEST_F(ItemActionsOffline, theContextMenuIsShownInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        if (std::string(theme) != "light")
            start(theme);
        CloudLibraryPanel& page = window->library();
        select(*window, page, { ids["file"] });
        ASSERT_TRUE(page.selectedItem);
        const int x = CloudUiWindow::midX(*page.selectedItem);
        const int y = CloudUiWindow::midY(*page.selectedItem);
        page.showGridContextMenu(x, y, true);
        window->frames(3);
        auto panel = std::dynamic_pointer_cast<sui::MenuPanel>(sui::engine().popup);
        ASSERT_TRUE(panel) << theme;
        EXPECT_TRUE(window->save(kSuite, std::string("actions_context_menu-") + theme + ".png"));
        // The menu's face takes the theme's panel colour (read back with red in the low byte).
        const uint32_t face = sui::testkit::pixelAt(*window->screen, static_cast<int>(panel->screenPos.x + panel->size.x) - 10,
            static_cast<int>(panel->screenPos.y) + 2) & 0xFFFFFF;
        EXPECT_EQ(face, std::string(theme) == "dark" ? 0x312A26u : 0xFFFFFFu) << theme;
        sui::engine().hidePopup();
        window->frames(2);
    }
}

// A delete outside the recycle bin asks nothing, so a card says where the entries went.
TEST_F(ItemActionsOffline, aDeleteSaysTheEntriesWentToTheRecycleBin)
{
    for (const char* theme : { "light", "dark" }) {
        if (std::string(theme) != "light")
            start(theme);
        CloudLibraryPanel& page = window->library();
        ASSERT_TRUE(window->screen->notificationManager);
        const size_t before = window->screen->notificationManager->stackedCards().size();
        select(*window, page, { ids["file"], ids["font"] });
        page.deleteSelection();
        window->frames(6);
        EXPECT_EQ(parentIdOf(*library, ids["file"]), CLOUD_ID_RECYCLE_BIN);
        const auto cards = window->screen->notificationManager->stackedCards();
        ASSERT_EQ(cards.size(), before + 1) << theme;
        // The message sits in the card's body.
        sui::TextLabel* words = nullptr;
        std::vector<sui::Widget*> pending { cards.front().get() };
        while (!pending.empty() && !words) {
            sui::Widget* w = pending.back();
            pending.pop_back();
            if (w->name == "firstMessage")
                words = dynamic_cast<sui::TextLabel*>(w);
            if (auto* c = dynamic_cast<sui::Container*>(w))
                for (const auto& child : c->children)
                    pending.push_back(child.get());
        }
        ASSERT_TRUE(words);
        EXPECT_EQ(words->getText(), "Moved to the recycle bin");
        EXPECT_TRUE(window->save(kSuite, std::string("actions_moved_to_bin-") + theme + ".png"));
    }
}

// ---- pressing, keys, the write check, new folder names ----

class ItemPointer : public ItemActionsOffline {
protected:
    sui::Widget& itemOf(const std::string& id)
    {
        CloudLibraryPanel& page = window->library();
        window->frames(2);
        const int index = page.dataView->findCloudEntry(byId(*library, id).get()) >= 0
            ? page.dataView->findCloudEntry(byId(*library, id).get())
            : [&] {
                  for (size_t i = 0; i < page.dataView->items.size(); ++i)
                      if (page.dataView->items[i]->GetId() == id)
                          return static_cast<int>(i);
                  return -1;
              }();
        auto item = page.dataView->getChildAt(index);
        EXPECT_TRUE(item) << id;
        return *item;
    }
    // Presses and releases a button on an entry's item with the given modifiers held.
    void press(const std::string& id, SDL_Keymod modifiers = KMOD_NONE, uint8_t button = SDL_BUTTON_LEFT)
    {
        sui::Widget& item = itemOf(id);
        const int x = CloudUiWindow::midX(item);
        const int y = CloudUiWindow::midY(item) - 10;
        sui::testkit::pushMotion(*window->screen, x, y);
        window->frames(1);
        SDL_SetModState(modifiers);
        sui::testkit::pushButton(window->engine, *window->screen, true, x, y, button);
        window->frames(1);
        sui::testkit::pushButton(window->engine, *window->screen, false, x, y, button);
        window->frames(2);
        SDL_SetModState(KMOD_NONE);
    }
    // The selected entries' names, in listing order, joined by commas.
    std::string selection()
    {
        std::string names;
        for (const auto& e : window->library().dataView->items)
            if (e->HasFlag(Selected))
                names += (names.empty() ? "" : ",") + e->GetName();
        return names;
    }
};

TEST_F(ItemPointer, pressesSelectAndTheModifierKeysExtendTheSelection)
{
    CloudLibraryPanel& page = window->library();
    // Listing order: the folders "3D", "Boxes" and the recent downloads, then the files by name.
    press(ids["boxes"]);
    EXPECT_EQ(selection(), "Boxes");
    EXPECT_EQ(page.selectedEntry->GetId(), ids["boxes"]);
    press(ids["font"], KMOD_LCTRL);
    EXPECT_EQ(selection(), "Boxes,Sans.ttf");
    // Control toggles one entry and moves the bookmark; shift selects from the bookmark.
    press(ids["boxes"], KMOD_LCTRL);
    EXPECT_EQ(selection(), "Sans.ttf");
    press(ids["boxes"], KMOD_LCTRL);
    EXPECT_EQ(selection(), "Boxes,Sans.ttf");
    // Shift: a fresh range from the bookmark (Boxes), which stays where it is.
    press(CLOUD_ID_3D, KMOD_LSHIFT);
    EXPECT_EQ(selection(), "3D,Boxes");
    press(CLOUD_ID_RECENT_DOWNLOADS, KMOD_LSHIFT);
    EXPECT_EQ(selection(), "Boxes,CLOUD_ID_RECENT_DOWNLOADS");
    press(ids["file"]);
    press(ids["font"], KMOD_LSHIFT);
    EXPECT_EQ(selection(), "gear.v2.y3d,Sans.ttf");
    // A right press inside the selection keeps it and shows the menu for it.
    press(ids["font"], KMOD_NONE, SDL_BUTTON_RIGHT);
    EXPECT_EQ(selection(), "gear.v2.y3d,Sans.ttf");
    EXPECT_TRUE(std::dynamic_pointer_cast<sui::MenuPanel>(sui::engine().popup));
    EXPECT_TRUE(page.gridContextMenu->findItemByName("install")->isVisible());
    sui::engine().hidePopup();
    window->frames(2);
    // A plain press clears it.
    press(ids["file"]);
    EXPECT_EQ(selection(), "gear.v2.y3d");
}

TEST_F(ItemPointer, theKeysSelectAllCutPasteAndDelete)
{
    CloudLibraryPanel& page = window->library();
    gfx::ScopedAlertScript script;
    press(ids["file"]);
    // The view has the keyboard after the press.
    sui::testkit::pushKey(*window->screen, SDLK_a, KMOD_LCTRL);
    window->frames(2);
    EXPECT_EQ(selection(), "3D,Boxes,CLOUD_ID_RECENT_DOWNLOADS,gear.v2.y3d,Sans.ttf");
    press(ids["file"]);
    sui::testkit::pushKey(*window->screen, SDLK_x, KMOD_LCTRL);
    window->frames(2);
    ASSERT_EQ(page.clipboard.size(), 1u);
    EXPECT_TRUE(byId(*library, ids["file"])->HasFlag(Cut));
    page.enterFolder(byId(*library, ids["boxes"]));
    window->frames(2);
    press(ids["deep"]);
    sui::testkit::pushKey(*window->screen, SDLK_v, KMOD_LCTRL);
    window->frames(2);
    EXPECT_EQ(parentIdOf(*library, ids["file"]), ids["boxes"]);
    // Delete moves into the bin without a question.
    press(ids["file"]);
    sui::testkit::pushKey(*window->screen, SDLK_DELETE);
    window->frames(2);
    EXPECT_EQ(parentIdOf(*library, ids["file"]), CLOUD_ID_RECYCLE_BIN);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    // Backspace goes back to the designs folder.
    press(ids["deep"]);
    sui::testkit::pushKey(*window->screen, SDLK_BACKSPACE);
    window->frames(2);
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_LIBRARY));
}

TEST_F(ItemActionsOffline, theWriteCheckRefusesFixedFoldersAndAsksBeforeReplacing)
{
    CloudLibraryPanel& page = window->library();
    gfx::ScopedAlertScript script;
    const std::string refusal = sui::Engine::language()->key("cloud.cannot_save_here");
    for (const char* folder : { CLOUD_ID_ROOT, CLOUD_ID_PATTERNS, CLOUD_ID_FONTS }) {
        page.changeFolder(byId(*library, folder));
        EXPECT_FALSE(page.checkBeforeWriting("box.y3d", "vSaveAsDialogTitle")) << folder;
        auto shown = gfx::AlertSink::takeRecords();
        ASSERT_EQ(shown.size(), 1u) << folder;
        EXPECT_EQ(shown[0].message, refusal);
        EXPECT_EQ(shown[0].title, "Save as");
    }
    page.changeFolder(byId(*library, CLOUD_ID_LIBRARY));
    EXPECT_TRUE(page.checkBeforeWriting("box.y3d", nullptr));
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    // A name that is taken asks; only yes goes on.
    gfx::AlertSink::pushAnswer(1);
    EXPECT_FALSE(page.checkBeforeWriting("gear.v2.y3d", nullptr));
    gfx::AlertSink::pushAnswer(0);
    EXPECT_TRUE(page.checkBeforeWriting("gear.v2.y3d", nullptr));
    auto asked = gfx::AlertSink::takeRecords();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].message.find("gear.v2.y3d"), std::string::npos);
}

TEST_F(ItemActionsOffline, aNewFolderTakesTheNextFreeNumber)
{
    CloudLibraryPanel& page = window->library();
    auto boxes = byId(*library, ids["boxes"]);
    for (const char* name : { "Untitled folder", "Untitled folder 1" })
        ASSERT_TRUE(library->index.Add(folderOf(boxes)->CreateFolderChildEntry(name)));
    page.enterFolder(boxes);
    window->frames(2);
    page.newFolder();
    window->frames(3);
    ASSERT_TRUE(page.renameEntry);
    EXPECT_EQ(page.renameEntry->GetName(), "Untitled folder 2");
    EXPECT_TRUE(page.nameEditor->isReallyVisible());
    EXPECT_EQ(page.nameEditor->getText(), "Untitled folder 2");
    EXPECT_TRUE(window->save(kSuite, "actions_rename_in_place.png"));
    const std::string id = page.renameEntry->GetId();
    sui::testkit::pushKey(*window->screen, SDLK_ESCAPE);
    window->frames(2);
    EXPECT_FALSE(page.nameEditor->isDrawn());
    EXPECT_EQ(parentIdOf(*library, id), ids["boxes"]);
    EXPECT_EQ(byId(*library, id)->GetName(), "Untitled folder 2");
}

TEST_F(ItemPointer, aSecondPressOnTheCaptionRenamesAndADoubleClickOpensAFolder)
{
    CloudLibraryPanel& page = window->library();
    press(ids["file"]);
    auto* caption = static_cast<sui::Container&>(itemOf(ids["file"])).findWidgetByName("caption").get();
    ASSERT_TRUE(caption);
    const int x = CloudUiWindow::midX(*caption);
    const int y = CloudUiWindow::midY(*caption);
    sui::testkit::pushButton(window->engine, *window->screen, true, x, y);
    window->frames(1);
    sui::testkit::pushButton(window->engine, *window->screen, false, x, y);
    window->frames(2);
    EXPECT_FALSE(page.nameEditor->isDrawn()) << "the name becomes editable only after a pause";
    ASSERT_TRUE(window->turnUntil([&] { return page.nameEditor->isReallyVisible(); }, std::chrono::seconds(20)));
    EXPECT_EQ(page.nameEditor->getText(), "gear.v2");
    sui::testkit::pushKey(*window->screen, SDLK_ESCAPE);
    window->frames(2);
    EXPECT_FALSE(page.nameEditor->isDrawn());
    EXPECT_TRUE(caption->isDrawn()) << "a cancelled rename shows the caption again";

    // A double click on a folder opens it, with a crumb to come back by.
    sui::Widget& boxes = itemOf(ids["boxes"]);
    const int bx = CloudUiWindow::midX(boxes);
    const int by = CloudUiWindow::midY(boxes) - 10;
    sui::testkit::pushMotion(*window->screen, bx, by);
    window->frames(1);
    sui::testkit::click(window->engine, *window->screen, bx, by, 1);
    window->frames(1);
    sui::testkit::click(window->engine, *window->screen, bx, by, 2);
    window->frames(3);
    ASSERT_TRUE(page.currentFolder);
    EXPECT_EQ(page.currentFolder->GetId(), ids["boxes"]);
    page.goBack();
    window->frames(2);
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_LIBRARY));
}

TEST_F(ItemActionsOffline, thePropertiesWindowAndFontInstallationActOnTheSelection)
{
    CloudLibraryPanel& page = window->library();
    auto choose = [&](const char* name) {
        sui::MenuEvent chosen(sui::EventCode::MenuChosen);
        chosen.target = page.gridContextMenu->findItemByName(name).get();
        page.onGridContextMenu(chosen);
    };
    select(*window, page, { ids["file"] });
    choose("showProperties");
    window->frames(3);
    ASSERT_TRUE(page.cloudPropertiesDialog);
    EXPECT_EQ(page.cloudPropertiesDialog->entry, page.selectedEntry.get());
    // What the window's Save hands over replaces the entry of the same id.
    page.cloudPropertiesDialog->changes = { { "filename", "spur gear.y3d" }, { "artist", "Ben" } };
    sui::Event saved(sui::EventCode::Action);
    page.cloudPropertiesDialog->dispatch(saved, sui::Event::AtTarget);
    window->frames(2);
    auto edited = byId(*library, ids["file"]);
    EXPECT_EQ(edited->GetName(), "spur gear.y3d");
    EXPECT_EQ(edited->GetVariable("artist"), "Ben");
    EXPECT_EQ(parentIdOf(*library, ids["file"]), CLOUD_ID_LIBRARY);
    sui::engine().removeScreen(page.cloudPropertiesDialog);
    window->frames(2);

    // A font that is not on this computer yet is downloaded for installation (the request is
    // read at once: offline it fails and is cleared on the next turns).
    select(*window, page, { ids["font"] });
    EXPECT_FALSE(byId(*library, ids["font"])->HasFlag(DownloadRequested));
    choose("install");
    EXPECT_TRUE(byId(*library, ids["font"])->HasFlag(DownloadRequested));
}

TEST_F(ItemPointer, aFileDraggedOutToTheLeftIsHandedOver)
{
    CloudLibraryPanel& page = window->library();
    int actions = 0;
    page.addListener(
        sui::EventCode::Action, [](sui::Event& e) { ++*static_cast<int*>(e.data); }, &actions);
    sui::Widget& item = itemOf(ids["file"]);
    const int x = CloudUiWindow::midX(item);
    const int y = CloudUiWindow::midY(item) - 10;
    sui::testkit::pushMotion(*window->screen, x, y);
    window->frames(1);
    sui::testkit::pushButton(window->engine, *window->screen, true, x, y);
    window->frames(1);
    EXPECT_TRUE(page.dragArmed);
    // Two pixels do not start a drag; further does.
    sui::testkit::pushMotion(*window->screen, x - 2, y);
    window->frames(1);
    EXPECT_FALSE(window->screen->dragging);
    sui::testkit::pushMotion(*window->screen, x - 20, y);
    window->frames(1);
    EXPECT_TRUE(window->screen->dragging);
    EXPECT_FALSE(page.dragArmed);
    EXPECT_EQ(actions, 0);
    // Leaving the panel to the left hands the file to the listener.
    const int outside = static_cast<int>(page.screenPos.x) - 40;
    for (int step = x - 40; step >= outside; step -= 40) {
        sui::testkit::pushMotion(*window->screen, step, y);
        window->frames(1);
    }
    EXPECT_EQ(actions, 1);
    sui::testkit::pushButton(window->engine, *window->screen, false, outside, y);
    window->frames(3);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(page.dragArmed);
}

TEST_F(ItemActionsOffline, aRenameTheIndexRefusesShowsTheOldNameAgain)
{
    CloudLibraryPanel& page = window->library();
    select(*window, page, { ids["file"] });
    page.renameSelectedEntry();
    window->frames(2);
    ASSERT_TRUE(page.nameEditor->isReallyVisible());
    sui::Widget* caption = static_cast<sui::Container*>(page.renameItem.get())->findWidgetByName("caption").get();
    EXPECT_FALSE(caption->isDrawn());
    // A sync from another computer took the file away while its name was being edited.
    ASSERT_TRUE(library->index.Remove(byId(*library, ids["file"])));
    page.nameEditor->setText("spur gear");
    sui::testkit::pushKey(*window->screen, SDLK_RETURN);
    window->frames(2);
    EXPECT_FALSE(page.nameEditor->isDrawn());
    EXPECT_TRUE(caption->isDrawn());
    EXPECT_FALSE(byId(*library, ids["file"]));
}

}  // namespace
