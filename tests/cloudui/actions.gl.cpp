// What the user does to the items of the library page, in the main window: new folders, renaming
// in place, cut and paste and deleting reach the stand-in's copy of the library; a rename from
// search results keeps the entry in its folder; the paste key obeys the paste item's rule; the
// context menu's items for each kind of selection; the menu as shown, in both themes.
#include <gtest/gtest.h>

#include "cloud/CloudLibrary.h"
#include "cloudui/CloudDataView.h"
#include "graphics/AlertSink.h"
#include "sui/MenuPanel.h"
#include "sui/TextField.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"

namespace {

using clouduitest::CloudUiWindow;

constexpr const char* kEmail = "maker@example.org";
constexpr const char* kPassword = "cut-and-print-42";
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

class ItemActionsRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        ASSERT_TRUE(standin.ready()) << "the stand-in did not start";
        window = std::make_unique<CloudUiWindow>([&](Cloud& cloud) { standin.serve(cloud); });
        window->type(*window->formChild<sui::TextField>("email"), kEmail);
        window->type(*window->formChild<sui::TextField>("password"), kPassword);
        window->click(*window->formChild<sui::Widget>("signInButton"));
        ASSERT_TRUE(window->turnUntil([&] { return window->explorer().libraryPageShown(); }));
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

    cloudtest::Standin standin { { "--account", std::string(kEmail) + ":" + kPassword } };
    std::unique_ptr<CloudUiWindow> window;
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
        return lineHas(lines, lids, std::string("CLOUD_ID_RECYCLE_BIN:") + CLOUD_ID_RECYCLE_BIN + "/Lids:");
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
            auto file = folderOf(designs)->CreateUserFileChildEntry("gear.v2.y3d", 1200, "test", "0123", nullptr);
            account->index.Add(file);
            auto font = folderOf(designs)->CreateUserFileChildEntry("Sans.ttf", 800, "test", "4567", nullptr);
            account->index.Add(font);
            ids = { { "boxes", boxes->GetId() }, { "deep", deep->GetId() }, { "file", file->GetId() },
                { "font", font->GetId() } };
            cloud.SetDefaultLibrary(account->GetFolderName());
        }, theme);
        library = window->cloud->FindLibraryByEmail(kEmail).get();
        ASSERT_TRUE(library);
        ASSERT_TRUE(window->turnUntil([&] { return window->explorer().libraryPageShown(); }));
        window->library().changeFolder(byId(*library, CLOUD_ID_LIBRARY));
        window->frames(3);
    }

    std::unique_ptr<CloudUiWindow> window;
    CloudLibrary* library { nullptr };
    std::map<std::string, std::string> ids;
};

TEST_F(ItemActionsOffline, renameFromSearchResultsKeepsTheEntryInItsFolder)
{
    CloudLibraryPanel& page = window->library();
    // Search results in the designs folder list a folder that lies two levels below it.
    page.searchResultsShown = true;
    auto deep = byId(*library, ids["deep"]);
    page.dataView->setItems(&deep, &deep + 1);
    select(*window, page, { ids["deep"] });
    page.renameSelectedEntry();
    window->frames(2);
    ASSERT_TRUE(page.nameEditor->isReallyVisible());
    EXPECT_EQ(page.nameEditor->getText(), "Deep lid");
    page.nameEditor->setText("Round lid");
    sui::testkit::pushKey(*window->screen, SDLK_RETURN);
    window->frames(3);
    auto renamed = byId(*library, ids["deep"]);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->GetName(), "Round lid");
    EXPECT_EQ(parentIdOf(*library, ids["deep"]), ids["boxes"]);
    page.searchResultsShown = false;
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

}  // namespace
