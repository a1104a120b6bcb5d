// The library page in the main window: folders opened one below the other with a crumb for each,
// crumbs and the back button going back, the view switched between icons and list and kept, the
// search below a folder by name and keywords, the sort menu, and, against the stand-in of the
// cloud services, a folder deleted on another computer, the account menu's sign-out and the
// store's page of the account's computers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

#include "cloud/CloudLibrary.h"
#include "cloudui/CloudDataView.h"
#include "core/futils.h"
#include "platform/Launcher.h"
#include "scene/SRscene.h"
#include "sui/Breadcrumbs.h"
#include "sui/Lang.h"
#include "sui/MenuPanel.h"
#include "sui/MultiStateButton.h"
#include "sui/PagesContainer.h"
#include "sui/TextField.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloud/TaskHelpers.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using clouduitest::CloudUiWindow;
using Entry = std::shared_ptr<CloudEntry>;

using clouduitest::kEmail;
using clouduitest::kPassword;
constexpr const char* kLibrarypanelSuite = "cloudui_librarypanel";

std::string english(const char* key)
{
    return sui::Engine::language()->key(key);
}

std::string fileId(int n)
{
    const std::string digits = std::to_string(n);
    return std::string(32 - digits.size(), '1') + digits;
}

Entry addFolder(CloudIndex& index, const Entry& parent, const char* name)
{
    Entry e = static_cast<CloudFolderEntry*>(parent.get())->CreateFolderChildEntry(name);
    EXPECT_TRUE(index.Add(e)) << name;
    return e;
}

Entry addFile(CloudIndex& index, const Entry& parent, int n, const char* name, const char* keywords = nullptr)
{
    Entry e(CloudEntry::CreateEntry(parent.get(), fileId(n).c_str(), name));
    if (keywords)
        e->SetVariable("keywords", keywords);
    e->SetVariable("file_size", "2048");
    static_cast<CloudFileEntry*>(e.get())->SetModificationDate(getCacheEpoch() + 400 * 86400 + 3600);
    EXPECT_TRUE(index.Add(e)) << name;
    return e;
}

std::vector<std::string> names(const CloudLibraryPanel& page)
{
    std::vector<std::string> out;
    for (const Entry& e : page.listedEntries())
        out.push_back(e->GetName());
    return out;
}

std::vector<std::string> crumbTexts(const sui::Breadcrumbs& crumbs)
{
    std::vector<std::string> out;
    for (size_t i = 0; i <= crumbs.lastIndex() && i < crumbs.children.size(); i += 2)
        if (auto* label = dynamic_cast<sui::TextLabel*>(crumbs.children[i].get()))
            out.push_back(label->getText());
    return out;
}

// Screenshots of the main window in the light theme, then in the dark one.
void saveBothThemes(CloudUiWindow& window, const std::string& name)
{
    EXPECT_TRUE(window.save(kLibrarypanelSuite, name + "-light.png"));
    window.settings->theme = "dark";
    window.screen->changeTheme();
    EXPECT_TRUE(window.save(kLibrarypanelSuite, name + "-dark.png"));
    window.settings->theme = "light";
    window.screen->changeTheme();
    window.frames(2);
}

std::shared_ptr<sui::MenuPanel> openMenu()
{
    return std::dynamic_pointer_cast<sui::MenuPanel>(sui::engine().popup);
}

void closeMenu(CloudUiWindow& window)
{
    sui::testkit::pushKey(*window.screen, SDLK_ESCAPE);
    sui::testkit::pushKey(*window.screen, SDLK_ESCAPE, 0, false);
    window.frames(3);
}

// A menu is built in the colours of the theme it opens in: it is opened afresh for each shot.
void saveMenuBothThemes(CloudUiWindow& window, const std::string& name, const sui::Widget& opener)
{
    window.click(opener);
    EXPECT_TRUE(openMenu()) << name;
    EXPECT_TRUE(window.save(kLibrarypanelSuite, name + "-light.png"));
    closeMenu(window);
    window.settings->theme = "dark";
    window.screen->changeTheme();
    window.frames(20);
    window.click(opener);
    window.frames(20);
    EXPECT_TRUE(openMenu()) << name;
    EXPECT_TRUE(window.save(kLibrarypanelSuite, name + "-dark.png"));
    closeMenu(window);
    window.settings->theme = "light";
    window.screen->changeTheme();
    window.frames(2);
    EXPECT_FALSE(openMenu()) << name;
}

// Clicks a row of the open menu (rows follow the menu's items, separators included).
bool chooseRow(CloudUiWindow& window, int row)
{
    auto panel = openMenu();
    if (!panel)
        return false;
    const int x = static_cast<int>(panel->screenPos.x) + 24;
    for (int y = 0; y < CloudUiWindow::kHeight; ++y) {
        if (panel->rowAt(x, y) != row)
            continue;
        sui::testkit::pushMotion(*window.screen, x, y + 8);
        window.frames(1);
        sui::testkit::click(window.engine, *window.screen, x, y + 8);
        window.frames(3);
        return true;
    }
    return false;
}

}  // namespace

namespace {

// The text the data view shows when it lists nothing.
std::string emptyText(const CloudLibraryPanel& page)
{
    if (!page.dataView || !page.dataView->items.empty() || page.dataView->children.empty())
        return "(not empty)";
    auto* content = dynamic_cast<sui::Container*>(page.dataView->children.front().get());
    if (!content)
        return "(no content)";
    for (const auto& child : content->children)
        if (auto* label = dynamic_cast<sui::TextLabel*>(child.get()))
            return label->getText();
    return "(no label)";
}

// ---- a library on this computer ----

class LibraryPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = window.cloud->AddLibrary(kEmail, 1);
        ASSERT_TRUE(library);
        CloudIndex& index = library->index;
        root = index.GetRoot();
        ASSERT_TRUE(index.HasEntry(CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS)));
        projects = addFolder(index, root, "Projects");
        boxes = addFolder(index, projects, "Boxes");
        lids = addFolder(index, boxes, "Lids");
        bins = addFolder(index, projects, "Bins");
        giftTag = addFile(index, root, 1, "Gift tag.stl");
        addFile(index, projects, 2, "Gift box.stl", "present,birthday");
        addFile(index, boxes, 3, "Lid.stl", "box,top");
        addFile(index, lids, 4, "Round lid.stl");
        page().setLibrary(library);
        page().resetFolder(false);
        page().setStatus(CloudLibraryPanel::Disconnected);
        window.explorer().showLibraryPage();
        window.frames(4);
    }
    CloudLibraryPanel& page() { return window.library(); }
    void open(const Entry& folder)
    {
        page().enterFolder(folder);
        window.frames(3);
    }

    CloudUiWindow window { [](Cloud& cloud) { cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret); } };
    std::shared_ptr<CloudLibrary> library;
    Entry root;
    Entry projects;
    Entry boxes;
    Entry lids;
    Entry bins;
    Entry giftTag;
};

// Before the glue reports any change, the status bar shows the one page a library calls for.
TEST(cloudui_librarypanel, aShownLibraryGetsOneStatusPageFromTheStart)
{
    CloudUiWindow window([](Cloud& cloud) { cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret); });
    CloudLibraryPanel& page = window.library();
    window.explorer().showLibraryPage();
    const std::shared_ptr<CloudLibrary> cached = window.cloud->AddLibrary(kEmail, 1);
    ASSERT_TRUE(cached);
    const struct {
        const char* what;
        std::shared_ptr<CloudLibrary> library;
        CloudLibraryPanel::Status status;
        const char* drawn;
    } cases[] = {
        { "a library kept on this computer, not signed in", cached, CloudLibraryPanel::Disconnected, "disconnected" },
        { "no library", nullptr, CloudLibraryPanel::Disconnected, "disconnected" },
    };
    for (const auto& c : cases) {
        page.setLibrary(c.library);
        window.frames(3);
        EXPECT_EQ(page.getStatus(), c.status) << c.what;
        EXPECT_EQ(clouduitest::drawnStatusPages(page), (std::vector<std::string> { c.drawn })) << c.what;
    }
    page.setLibrary(cached);
    page.resetFolder(false);
    EXPECT_TRUE(window.save(kLibrarypanelSuite, "status_offline_from_the_start.png"));
}

// The words of the busy page follow the designs still to be sent, and only a library that is
// synchronised or synchronising shows them: offline and in trouble say so instead.
TEST(cloudui_librarypanel, theBusyPageCountsTheDesignsStillToBeSent)
{
    CloudUiWindow window([](Cloud& cloud) { cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret); });
    CloudLibraryPanel& page = window.library();
    window.explorer().showLibraryPage();
    const std::shared_ptr<CloudLibrary> library = window.cloud->AddLibrary(kEmail, 1);
    ASSERT_TRUE(library);
    page.setLibrary(library);
    page.resetFolder(false);
    const struct {
        int pending;
        CloudLibraryPanel::Status status;
        const char* words;
        const char* drawn;
    } cases[] = {
        { 1, CloudLibraryPanel::Connected, "Uploading 1 design…", "connecting" },
        { 3, CloudLibraryPanel::Connected, "Uploading 3 designs…", "connecting" },
        { 2, CloudLibraryPanel::Connecting, "Uploading 2 designs…", "connecting" },
        { 0, CloudLibraryPanel::Connected, "", "connected" },
        { 0, CloudLibraryPanel::Connecting, "", "connecting" },
        { 2, CloudLibraryPanel::Disconnected, "", "disconnected" },
        { 2, CloudLibraryPanel::Warning, "", "warning" },
    };
    for (const auto& c : cases) {
        library->pendingUploads = c.pending;
        page.setStatus(c.status);
        page.updateUploadAndSyncProgress();
        window.frames(3);
        const std::string what = std::to_string(c.pending) + " pending, status " + std::to_string(c.status);
        EXPECT_EQ(page.shownActivity(), c.words) << what;
        EXPECT_EQ(page.getStatus(), c.status) << what;
        EXPECT_EQ(clouduitest::drawnStatusPages(page), (std::vector<std::string> { c.drawn })) << what;
        if (c.pending == 3)
            saveBothThemes(window, "status_uploading");
    }
    // With nothing left to send, the plain busy page says it synchronises again.
    library->pendingUploads = 0;
    page.setStatus(CloudLibraryPanel::Connecting);
    window.frames(3);
    auto* row = static_cast<sui::Container*>(page.status->getCurrentPage().get());
    auto* words = dynamic_cast<sui::TextLabel*>(row->findWidgetByName("statusText").get());
    ASSERT_TRUE(words);
    EXPECT_EQ(words->getText(), english("vCloudSyncing"));
}

TEST_F(LibraryPage, deepFoldersGetACrumbEachAndCrumbsOrBackGoThere)
{
    CloudLibraryPanel& p = page();
    ASSERT_TRUE(p.crumbs && p.backButton);
    EXPECT_EQ(p.currentFolder, root);
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot") }));

    open(projects);
    open(boxes);
    open(lids);
    EXPECT_EQ(p.currentFolder, lids);
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot"), "Projects", "Boxes", "Lids" }));
    EXPECT_EQ(names(p), (std::vector<std::string> { "Round lid.stl" }));
    saveBothThemes(window, "crumbs_deep");

    // A click on the crumb before the last shows its folder; the crumb ahead stays for going
    // forward again, as its folder is still there.
    window.click(*p.crumbs->children[4]);
    EXPECT_EQ(p.currentFolder, boxes);
    EXPECT_EQ(p.crumbs->selectedIndex(), 4u);
    EXPECT_EQ(p.crumbs->lastIndex(), 6u);
    EXPECT_EQ(names(p), (std::vector<std::string> { "Lids", "Lid.stl" }));
    // Opening that folder again takes the crumb ahead instead of making a new one.
    open(lids);
    EXPECT_EQ(p.crumbs->selectedIndex(), 6u);
    EXPECT_EQ(p.crumbFolders.size(), 4u);

    // The back button goes up the trail to the root, and no further.
    for (const Entry& expected : { boxes, projects, root, root }) {
        window.click(*p.backButton);
        EXPECT_EQ(p.currentFolder, expected) << expected->GetName();
    }
    EXPECT_EQ(p.crumbs->selectedIndex(), 0u);
    EXPECT_EQ(p.crumbs->lastIndex(), 6u);

    // Another way from there replaces the crumbs ahead and their folders.
    open(projects);
    open(bins);
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot"), "Projects", "Bins" }));
    ASSERT_EQ(p.crumbFolders.size(), 3u);
    EXPECT_EQ(p.crumbFolders.back(), bins);
    window.click(*p.backButton);
    EXPECT_EQ(p.currentFolder, projects);
}

TEST_F(LibraryPage, aShownFolderThatIsGoneGivesWayToTheRoot)
{
    CloudLibraryPanel& p = page();
    open(projects);
    open(boxes);
    // A reset without a change of the index only refreshes the usage.
    p.resetFolder(false);
    EXPECT_EQ(p.currentFolder, boxes);
    // Still in its place: it stays, with its crumbs.
    p.resetFolder(true);
    EXPECT_EQ(p.currentFolder, boxes);
    EXPECT_EQ(p.crumbs->lastIndex(), 4u);

    // Renamed elsewhere: the same folder under its new name.
    ASSERT_TRUE(library->index.Move(library->index.FindEntryById(boxes),
        static_cast<CloudFolderEntry*>(library->index.FindEntryById(projects).get()), "Crates"));
    p.resetFolder(true);
    EXPECT_EQ(p.currentFolder->GetId(), boxes->GetId());
    EXPECT_EQ(p.currentFolder->GetName(), "Crates");
    EXPECT_EQ(names(p), (std::vector<std::string> { "Lids", "Lid.stl" }));

    // Removed: back to the root with a fresh trail.
    ASSERT_TRUE(library->index.Remove(library->index.FindEntryById(boxes)));
    p.resetFolder(true);
    EXPECT_EQ(p.currentFolder, library->index.GetRoot());
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot") }));
    EXPECT_EQ(p.crumbFolders.size(), 1u);

    // A folder directly below the root is asked about as well.
    open(library->index.FindEntryById(projects));
    ASSERT_TRUE(library->index.Remove(library->index.FindEntryById(projects)));
    p.resetFolder(true);
    EXPECT_EQ(p.currentFolder, library->index.GetRoot());
}

// A folder moved on another computer is not offered where it stood: its crumb ahead goes when
// the page is refreshed, and a click on a crumb the page has not refreshed yet shows the folder
// it stood in rather than a folder that is no longer there.
TEST_F(LibraryPage, crumbsOfFoldersMovedElsewhereAreNoLongerOffered)
{
    CloudLibraryPanel& p = page();
    CloudIndex& index = library->index;
    const auto folderOf = [&](const Entry& e) { return dynamic_cast<CloudFolderEntry*>(index.FindEntryById(e).get()); };
    open(projects);
    open(boxes);
    open(lids);
    window.click(*p.crumbs->children[2]);
    ASSERT_EQ(p.currentFolder, projects);
    ASSERT_EQ(p.crumbs->lastIndex(), 6u);

    // Lids now lives in Bins: the refresh after the sync drops its crumb, Boxes stays ahead.
    ASSERT_TRUE(index.Move(index.FindEntryById(lids), folderOf(bins), "Lids"));
    p.resetFolder(true);
    EXPECT_EQ(p.currentFolder, projects);
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot"), "Projects", "Boxes" }));
    EXPECT_EQ(p.crumbs->selectedIndex(), 2u);

    // Boxes moved to the root before the page heard of it: its crumb shows Projects instead.
    ASSERT_TRUE(index.Move(index.FindEntryById(boxes), dynamic_cast<CloudFolderEntry*>(index.GetRoot().get()), "Boxes"));
    window.click(*p.crumbs->children[4]);
    EXPECT_EQ(p.currentFolder->GetId(), projects->GetId());
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot"), "Projects" }));
    EXPECT_EQ(p.crumbs->selectedIndex(), 2u);
    EXPECT_EQ(names(p), (std::vector<std::string> { "Bins", "Gift box.stl" }));
    saveBothThemes(window, "crumbs_after_move");
}

// The time of the last sync is written as the chosen language writes dates, not as the process
// locale does (month first whatever the language).
TEST_F(LibraryPage, theLastSyncTimeFollowsTheLanguagesDateForm)
{
    CloudLibraryPanel& p = page();
    ASSERT_TRUE(p.lastSyncTime);
    std::tm when {};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 14;
    when.tm_hour = 7;
    when.tm_min = 32;
    when.tm_sec = 15;
    when.tm_isdst = -1;
    library->lastSyncTime = static_cast<uint64_t>(std::mktime(&when));
    const struct Case {
        const char* language;
        const char* shown;
    } cases[] = {
        { "en", "Last synchronised 12/14/2026 07:32" },
        { "de", "Zuletzt synchronisiert: 14.12.2026 07:32" },
        { "fr", "14/12/2026 07:32" },
        { "ru", "14.12.2026 07:32" },
        { "ko", "2026. 12. 14. 07:32" },
        { "jp", "2026/12/14 07:32" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        window.screen->changeLanguage(c.language);
        p.updateLastSyncTime();
        const std::string shown = p.lastSyncTime->getText();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
    window.screen->changeLanguage("en");
}

TEST_F(LibraryPage, theViewButtonSwitchesBetweenIconsAndListAndTheChoiceIsKept)
{
    CloudLibraryPanel& p = page();
    ASSERT_TRUE(p.viewButton && p.dataView);
    open(projects);
    EXPECT_TRUE(p.dataView->gridMode);
    EXPECT_EQ(p.viewButton->getState(), 0u);
    const std::vector<Entry> shown = p.dataView->items;
    saveBothThemes(window, "folder_icons");

    window.click(*p.viewButton);
    EXPECT_FALSE(p.dataView->gridMode);
    EXPECT_EQ(p.viewButton->getState(), 1u);
    EXPECT_EQ(p.dataView->items, shown) << "the same items, in a list";
    EXPECT_FALSE(window.settings->libraryPanelViewAsIcons);
    saveBothThemes(window, "folder_list");

    // Other folders keep the list, and so does the next start.
    open(boxes);
    EXPECT_FALSE(p.dataView->gridMode);
    Y3DSettings next(filesystem::path(window.home.home() + "/shared"));
    next.load();
    EXPECT_FALSE(next.libraryPanelViewAsIcons);

    // Asking for the mode in force changes nothing; the button always switches.
    p.setViewMode(false);
    EXPECT_FALSE(p.dataView->gridMode);
    window.click(*p.viewButton);
    EXPECT_TRUE(p.dataView->gridMode);
    EXPECT_EQ(p.viewButton->getState(), 0u);
    EXPECT_TRUE(window.settings->libraryPanelViewAsIcons);
}

// A greyed file says why when the pointer rests on it: among the fonts, a pack the text tool
// cannot take (not named ".font.zip") names the files it can; elsewhere, a file of a kind the
// application cannot open says so. Files it can use say nothing. The tip over the pack is saved
// in both themes as unusable_font_pack_tip-<theme>.png.
TEST_F(LibraryPage, aGreyedFileSaysWhyInItsToolTip)
{
    CloudIndex& index = library->index;
    Entry fonts = index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS));
    ASSERT_TRUE(fonts);
    addFile(index, fonts, 21, "Roadside.font.zip");
    addFile(index, fonts, 22, "Halvo pack.zip");
    addFile(index, fonts, 23, "Sans.woff2");
    addFile(index, projects, 24, "notes.txt");
    const struct {
        Entry folder;
        const char* name;
        const char* tip;
    } cases[] = {
        { fonts, "Roadside.font.zip", "" },
        { fonts, "Halvo pack.zip", "ttt_unusableFontFile" },
        { fonts, "Sans.woff2", "ttt_unusableFontFile" },
        { projects, "notes.txt", "ttt_unsupportedCloudFile" },
        { projects, "Gift box.stl", "" },
        { projects, "Boxes", "" },
    };
    auto itemOf = [&](const char* name) -> sui::Container* {
        const auto& listed = page().listedEntries();
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i]->GetName() == name)
                return dynamic_cast<sui::Container*>(page().dataView->getChildAt(int(i)).get());
        return nullptr;
    };
    for (const auto& c : cases) {
        page().changeFolder(c.folder);
        window.frames(4);
        sui::Container* item = itemOf(c.name);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->toolTip, c.tip) << c.name;
        // Greyed exactly when it explains itself.
        const auto* disabled = dynamic_cast<sui::Container*>(page().dataView->disabledItemStyle.get());
        ASSERT_TRUE(disabled);
        EXPECT_EQ(item->findWidgetByName("caption")->getColor() == disabled->findWidgetByName("caption")->getColor(), *c.tip != 0) << c.name;
    }

    // The tip as the user sees it, over the pack.
    page().changeFolder(fonts);
    window.frames(4);
    for (const char* theme : { "light", "dark" }) {
        window.settings->theme = theme;
        window.screen->changeTheme();
        window.frames(4);
        sui::Container* pack = itemOf("Halvo pack.zip");
        ASSERT_TRUE(pack);
        sui::testkit::pushMotion(*window.screen, CloudUiWindow::midX(*pack), CloudUiWindow::midY(*pack));
        window.frames(2);
        window.frames(80);
        const auto& tip = sui::engine().toolTipLabel;
        ASSERT_TRUE(tip && tip->isDrawn()) << theme;
        EXPECT_EQ(tip->getText(), english("ttt_unusableFontFile"));
        EXPECT_TRUE(window.save(kLibrarypanelSuite, std::string("unusable_font_pack_tip-") + theme + ".png"));
        sui::testkit::pushMotion(*window.screen, 4, 4);
        window.frames(4);
        sui::engine().hideToolTip();
    }
    window.settings->theme = "light";
    window.screen->changeTheme();
}

TEST_F(LibraryPage, searchFindsByNameAndKeywordsBelowTheShownFolder)
{
    CloudLibraryPanel& p = page();
    ASSERT_TRUE(p.searchButton && p.searchField);
    open(projects);
    window.click(*p.searchButton);
    EXPECT_TRUE(p.searchField->isReallyVisible());
    EXPECT_FALSE(p.crumbs->isReallyVisible());

    struct Case {
        const char* typed;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        { "gift", { "Gift box.stl" } },          // not the root's "Gift tag.stl"
        { "birthday", { "Gift box.stl" } },      // a keyword
        { "top", { "Lid.stl" } },                // a keyword, one folder down
        { "round", { "Round lid.stl" } },        // two folders down
        { "   ", { "Bins", "Boxes", "Gift box.stl" } },  // only spaces: the folder itself
        { "nothing-like-it", {} },
    };
    for (const Case& c : cases) {
        window.type(*p.searchField, c.typed);
        EXPECT_EQ(names(p), c.found) << c.typed;
    }
    EXPECT_EQ(emptyText(p), english("NoMatches"));

    // Leaving the field shows the results under a crumb of their own.
    window.type(*p.searchField, "  top ");
    window.click(*p.dataView);
    EXPECT_FALSE(p.searchField->isReallyVisible());
    EXPECT_TRUE(p.crumbs->isReallyVisible());
    EXPECT_TRUE(p.searchMode);
    EXPECT_EQ(p.searchField->getText(), "top");
    const std::string results = english("libSearchResultsFor") + " 'top'";
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot"), "Projects", results }));
    EXPECT_EQ(names(p), (std::vector<std::string> { "Lid.stl" }));
    saveBothThemes(window, "search_results");

    // Searching again updates the same crumb.
    window.click(*p.searchButton);
    window.type(*p.searchField, "gift");
    window.click(*p.dataView);
    EXPECT_EQ(crumbTexts(*p.crumbs).back(), english("libSearchResultsFor") + " 'gift'");
    EXPECT_EQ(crumbTexts(*p.crumbs).size(), 3u);

    // Going back ends the search in the folder it ran in.
    window.click(*p.backButton);
    EXPECT_FALSE(p.searchMode);
    EXPECT_EQ(p.currentFolder, projects);
    EXPECT_TRUE(p.searchText.empty());
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot"), "Projects" }));
    EXPECT_EQ(names(p), (std::vector<std::string> { "Bins", "Boxes", "Gift box.stl" }));
    open(bins);
    EXPECT_EQ(emptyText(p), english("vEmptyFolder")) << "the folder's own text is back";

    // A folder opened from the results gets its crumb after the searched folder's.
    window.click(*p.backButton);
    ASSERT_EQ(p.currentFolder, projects);
    window.click(*p.searchButton);
    window.type(*p.searchField, "top");
    window.click(*p.dataView);
    ASSERT_TRUE(p.searchMode);
    open(boxes);
    EXPECT_FALSE(p.searchMode);
    EXPECT_EQ(crumbTexts(*p.crumbs), (std::vector<std::string> { english("vLibraryRoot"), "Projects", "Boxes" }));
    EXPECT_EQ(names(p), (std::vector<std::string> { "Lids", "Lid.stl" }));
}

TEST_F(LibraryPage, theSortMenuOrdersTheListing)
{
    CloudLibraryPanel& p = page();
    ASSERT_TRUE(p.orderButton && p.sortByMenu);
    // The root's fixed folders sort by their shown names among the user's ("Fonts", "My library",
    // "Patterns", "Projects", "Recycle bin").
    std::vector<std::string> ids;
    for (const Entry& e : p.listedEntries())
        ids.push_back(e->GetId());
    EXPECT_EQ(ids, (std::vector<std::string> { CLOUD_ID_FONTS, CLOUD_ID_LIBRARY, CLOUD_ID_PATTERNS, projects->GetId(),
                                               CLOUD_ID_RECYCLE_BIN, giftTag->GetId() }));

    Entry old = addFile(library->index, projects, 5, "Alpha.stl");
    static_cast<CloudFileEntry*>(old.get())->SetModificationDate(getCacheEpoch() + 100 * 86400 + 3600);
    Entry recent = addFile(library->index, projects, 6, "Zulu.stl");
    static_cast<CloudFileEntry*>(recent.get())->SetModificationDate(getCacheEpoch() + 600 * 86400 + 3600);
    open(projects);
    EXPECT_EQ(names(p), (std::vector<std::string> { "Bins", "Boxes", "Alpha.stl", "Gift box.stl", "Zulu.stl" }));

    saveMenuBothThemes(window, "sort_menu", *p.orderButton);
    window.click(*p.orderButton);
    ASSERT_TRUE(chooseRow(window, 1));
    EXPECT_EQ(p.sortKey, "za");
    EXPECT_TRUE(p.sortByMenu->isChildChecked("za"));
    EXPECT_FALSE(p.sortByMenu->isChildChecked("az"));
    EXPECT_EQ(names(p), (std::vector<std::string> { "Boxes", "Bins", "Zulu.stl", "Gift box.stl", "Alpha.stl" }));

    window.click(*p.orderButton);
    ASSERT_TRUE(chooseRow(window, 2));
    EXPECT_EQ(p.sortKey, "newestFirst");
    EXPECT_EQ(names(p), (std::vector<std::string> { "Bins", "Boxes", "Zulu.stl", "Gift box.stl", "Alpha.stl" }));

    // The checked order chosen again lists nothing anew: the highlight stays.
    p.dataView->highlighted = 2;
    window.click(*p.orderButton);
    ASSERT_TRUE(chooseRow(window, 2));
    EXPECT_EQ(p.dataView->highlighted, 2);

    window.click(*p.orderButton);
    ASSERT_TRUE(chooseRow(window, 3));
    EXPECT_EQ(names(p), (std::vector<std::string> { "Bins", "Boxes", "Alpha.stl", "Gift box.stl", "Zulu.stl" }));
    // The order stays with the page when it changes folder.
    open(boxes);
    EXPECT_EQ(p.sortKey, "oldestFirst");
}

}  // namespace

namespace {

// ---- against the stand-in ----

// A stand-in xdg-open first on PATH that records the address it was given.
class FakeBrowser {
public:
    // exitStatus 3 is the opener's "no program to open it".
    explicit FakeBrowser(int exitStatus = 0)
    {
        const std::string script = bin.write("xdg-open",
            "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.tmp\"\n"
            "mv \"$0.tmp\" \"" + bin.file("record") + "\"\nexit " + std::to_string(exitStatus) + "\n");
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        env.set("PATH", bin.path() + ":" + (path ? path : "/usr/bin:/bin"));
    }
    std::string record() const { return t3dtest::TempDir::read(bin.file("record")); }

private:
    t3dtest::TempDir bin;
    t3dtest::ScopedEnv env;
};

class LibraryRoad : public clouduitest::StandinRoad {
protected:
    // Opens the account menu and chooses "Sign out"; true when the question opened.
    bool askSignOut()
    {
        const std::shared_ptr<sui::Screen> earlier = page().signOutDialog;
        window->click(*page().cloudUserIcon);
        return chooseRow(*window, 2) && page().signOutDialog && page().signOutDialog != earlier;
    }
    sui::Widget* dialogPart(const char* holder, const char* name)
    {
        sui::Screen* dialog = page().signOutDialog.get();
        auto* content = dialog && !dialog->children.empty() ? dynamic_cast<sui::Container*>(dialog->children.front().get()) : nullptr;
        auto* box = content ? dynamic_cast<sui::Container*>(content->findWidgetByName(holder).get()) : nullptr;
        return box ? box->findWidgetByName(name).get() : nullptr;
    }
    std::string dialogText(const char* name)
    {
        auto* label = dynamic_cast<sui::TextLabel*>(dialogPart("body", name));
        return label ? label->getText() : std::string();
    }
    void clickInDialog(const sui::Widget& target)
    {
        std::shared_ptr<sui::Screen> dialog = page().signOutDialog;
        ASSERT_TRUE(dialog);
        // Aimed where the dialog's layout has placed the target, not where it stood before.
        ASSERT_TRUE(window->turnUntil([&] { return !dialog->needsLayout && target.isReallyVisible() && target.size.x > 0; }))
            << target.name;
        const int x = CloudUiWindow::midX(target);
        const int y = CloudUiWindow::midY(target);
        sui::testkit::pushMotion(*dialog, x, y);
        window->frames(1);
        sui::testkit::click(window->engine, *dialog, x, y);
        window->frames(3);
    }
    void pressInDialog(const char* button)
    {
        sui::Widget* target = dialogPart("buttons", button);
        ASSERT_TRUE(target) << button;
        clickInDialog(*target);
    }

    void SetUp() override
    {
        StandinRoad::SetUp();
        if (!setUpDone())
            return;
        ASSERT_TRUE(signIn());
        library = window->cloud->FindLibraryByEmail(kEmail);
        ASSERT_TRUE(library);
    }
    CloudLibraryPanel& page() { return window->library(); }
    Entry stored(const Entry& e) const { return library->index.FindEntryById(e); }
    bool synced()
    {
        return library->GetCurrentState() == &CloudLibraryStates::synced && page().getStatus() == CloudLibraryPanel::Connected;
    }

    std::shared_ptr<CloudLibrary> library;
};

TEST_F(LibraryRoad, aFolderDeletedOnAnotherComputerGivesWayToTheRoot)
{
    // Folders made on another computer, as index lines.
    CloudIndex elsewhere;
    Entry projects = static_cast<CloudFolderEntry*>(elsewhere.GetRoot().get())->CreateFolderChildEntry("Projects");
    Entry boxes = static_cast<CloudFolderEntry*>(projects.get())->CreateFolderChildEntry("Boxes");
    Entry lid(CloudEntry::CreateEntry(boxes.get(), fileId(7).c_str(), "Lid.stl"));
    ASSERT_TRUE(standin.changeLibrary(kEmail, { projects->GetData(), boxes->GetData(), lid->GetData() }));
    // The push socket wakes a sync; the status line syncs as well when pressed.
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    if (!stored(boxes))
        window->click(*page().status->getCurrentPage());
    ASSERT_TRUE(window->turnUntil([&] { return stored(boxes) && synced(); }));
    const std::vector<std::string> shown = names(page());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Projects"), shown.end());

    page().enterFolder(stored(projects));
    page().enterFolder(stored(boxes));
    window->frames(3);
    ASSERT_EQ(names(page()), (std::vector<std::string> { "Lid.stl" }));

    ASSERT_TRUE(standin.changeLibrary(kEmail, {}, { boxes->GetData(), lid->GetData() }));
    ASSERT_TRUE(window->turnUntil([&] {
        if (synced() && stored(boxes))
            window->click(*page().status->getCurrentPage());
        return !stored(boxes) && synced();
    }));
    EXPECT_EQ(page().currentFolder, library->index.GetRoot());
    EXPECT_EQ(crumbTexts(*page().crumbs), (std::vector<std::string> { english("vLibraryRoot") }));
    EXPECT_EQ(page().crumbFolders.size(), 1u);
}

TEST_F(LibraryRoad, aSynchronisedLibraryShownAgainSaysSoAndNothingElse)
{
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    page().setLibrary(library);
    window->frames(3);
    EXPECT_EQ(page().getStatus(), CloudLibraryPanel::Connected);
    EXPECT_EQ(clouduitest::drawnStatusPages(page()), (std::vector<std::string> { "connected" }));
}

TEST_F(LibraryRoad, signingInAgainKeepsTheFolderTheUserIsIn)
{
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    const Entry store = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
    ASSERT_TRUE(store);
    page().enterFolder(store);
    window->frames(3);
    const std::vector<std::string> crumbsBefore = crumbTexts(*page().crumbs);
    ASSERT_EQ(crumbsBefore.size(), 2u);

    // The sign-in the sync timer starts once a lost connection is back.
    library->Login();
    ASSERT_TRUE(window->turnUntil([&] { return library->GetCurrentState() == &CloudLibraryStates::loginState; }));
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    window->frames(3);
    EXPECT_EQ(page().currentFolder, store);
    EXPECT_EQ(crumbTexts(*page().crumbs), crumbsBefore);

    // Another account starts at its own root.
    auto other = window->cloud->AddLibrary("someone@example.org", 0);
    page().setLibrary(other);
    page().resetFolder(false);
    EXPECT_EQ(page().currentFolder, other->index.GetRoot());
}

TEST_F(LibraryRoad, signingOutFromTheAccountMenuAsksFirstKeepsTheCopyAndForgetsThePassword)
{
    CloudLibraryPanel& p = page();
    ASSERT_TRUE(p.cloudUserIcon && p.cloudUserMenu);
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    saveMenuBothThemes(*window, "user_menu", *p.cloudUserIcon);
    const std::string savedIndex = library->SavedFilePath("index").str('/');
    ASSERT_TRUE(std::filesystem::exists(savedIndex));

    // The question comes first, in both themes; its Cancel signs nobody out.
    for (const char* theme : { "dark", "light" }) {
        window->settings->theme = theme;
        window->screen->changeTheme();
        window->frames(20);
        const double undimmed = sui::testkit::meanBrightness(*window->screen);
        ASSERT_GT(undimmed, 0);
        ASSERT_TRUE(askSignOut());
        ASSERT_TRUE(p.removeCopyBox);
        EXPECT_EQ(p.removeCopyBox->getState(), 0) << "keeping the copy is the default";
        EXPECT_NE(dialogText("message").find(kEmail), std::string::npos) << dialogText("message");
        EXPECT_TRUE(sui::testkit::screenshot(*p.signOutDialog, sui::testkit::outputDir(kLibrarypanelSuite) + "/sign_out_question-"
                                                                    + theme + ".png"));
        // The main window waits behind the question, dimmed as behind every other question.
        window->frames(2);
        const double dimmed = sui::testkit::meanBrightness(*window->screen);
        EXPECT_LT(dimmed, undimmed * 0.8) << theme;
        EXPECT_TRUE(sui::testkit::screenshot(*window->screen, sui::testkit::outputDir(kLibrarypanelSuite)
                                                                  + "/sign_out_dims_window-" + theme + ".png"));
        if (std::string(theme) == "dark") {
            pressInDialog("cancelButton");
            window->frames(5);
            EXPECT_TRUE(window->explorer().libraryPageShown());
            EXPECT_TRUE(library->IsUserLoggedIn());
            EXPECT_NEAR(sui::testkit::meanBrightness(*window->screen), undimmed, undimmed * 0.05) << "the answer lifts the dimming";
        }
    }
    pressInDialog("continueButton");
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().loginPageShown(); }));
    // Unticked, this computer keeps its copy for the next sign-in.
    EXPECT_TRUE(std::filesystem::exists(library->SavedFilePath("index").str('/')));
    EXPECT_TRUE(library->GetPassword().empty());
    EXPECT_STREQ(window->login().getPassword(), "");
    EXPECT_STREQ(window->login().getEmail(), kEmail);
    EXPECT_EQ(window->glue.currentLibrary(), nullptr);
    // This computer was deactivated at the server.
    ASSERT_TRUE(window->turnUntil([&] {
        for (const std::string& line : standin.requests())
            if (line.find("flush_user_library_data") != std::string::npos)
                return true;
        return false;
    }));
}

// The service going away is shown at once: the push socket's close wakes a sync, whose failed
// request turns the page offline, long before the socket would try to connect again.
TEST_F(LibraryRoad, theServiceStoppingShowsOfflineAtOnce)
{
    ASSERT_TRUE(window->turnUntil([&] { return synced() && library->socket.IsConnected(); }));
    EXPECT_EQ(clouduitest::drawnStatusPages(page()), (std::vector<std::string> { "connected" }));
    // No reconnect comes to the rescue while the test waits.
    library->socket.SetReconnectDelay(std::chrono::hours(1));
    standin.stop();
    ASSERT_TRUE(window->turnUntil([&] { return page().getStatus() == CloudLibraryPanel::Disconnected; }))
        << "still " << page().getStatus() << " in " << library->GetCurrentState()->GetName();
    window->frames(3);
    EXPECT_EQ(clouduitest::drawnStatusPages(page()), (std::vector<std::string> { "disconnected" }));
    EXPECT_TRUE(window->explorer().libraryPageShown()) << "the saved library stays browsable";
    saveBothThemes(*window, "status_service_stopped");
}

// A sync the service agreed to but that this computer cannot save is not shown as synchronised:
// the page says why, in words, and lists what the sync brought; the next sync, once the set can
// be written again, is synchronised.
TEST_F(LibraryRoad, aSyncThatCannotBeSavedHereSaysWhyAndListsWhatItBrought)
{
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    // The saved set made read-only: no set replaces it, whoever saves.
    const std::string state = library->SavedFilePath("state").str('/');
    ASSERT_EQ(chmod(state.c_str(), 0400), 0);
    CloudIndex elsewhere;
    Entry projects = static_cast<CloudFolderEntry*>(elsewhere.GetRoot().get())->CreateFolderChildEntry("Projects");
    ASSERT_TRUE(standin.changeLibrary(kEmail, { projects->GetData() }));
    // The push socket wakes a sync; the status line syncs as well when pressed.
    bool pressed = false;
    const bool warned = window->turnUntil([&] {
        if (!pressed && synced() && !stored(projects)) {
            window->click(*page().status->getCurrentPage());
            pressed = true;
        }
        return page().getStatus() == CloudLibraryPanel::Warning && !library->stateMachine.queuedState.load()
            && library->GetCurrentState() == &CloudLibraryStates::syncFailed;
    });
    chmod(state.c_str(), 0600);
    ASSERT_TRUE(warned) << "still " << page().getStatus() << " in " << library->GetCurrentState()->GetName();
    window->frames(3);
    EXPECT_EQ(library->lastResult, CloudLibrary::kResultNotSaved);
    EXPECT_TRUE(window->explorer().libraryPageShown());
    EXPECT_EQ(clouduitest::drawnStatusPages(page()), (std::vector<std::string> { "warning" }));
    auto* row = static_cast<sui::Container*>(page().status->getCurrentPage().get());
    auto* words = dynamic_cast<sui::TextLabel*>(row->findWidgetByName("statusText").get());
    ASSERT_TRUE(words);
    EXPECT_EQ(words->getText().rfind(english("msgLibraryNotSaved") + " ", 0), 0u) << words->getText();
    const std::vector<std::string> shown = names(page());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Projects"), shown.end()) << "the folder the sync brought is not listed";
    saveBothThemes(*window, "status_library_not_saved");

    // An edit syncs again: its set is saved now.
    Entry lids = addFolder(library->index, library->index.GetRoot(), "Lids");
    library->Sync(true);
    ASSERT_TRUE(window->turnUntil([&] { return synced() && library->indexAtSync.FindEntryById(lids); }));
    window->frames(3);
    EXPECT_EQ(clouduitest::drawnStatusPages(page()), (std::vector<std::string> { "connected" }));
    EXPECT_EQ(t3dtest::TempDir::read(library->SavedFilePath("index").str('/')), CloudIndex(library->index).ToString(false));
}

// The warning that the library could not be saved here is a sentence or two with the time of
// the library's own next try: the status area is laid out for all of it, in every language of the
// translation file, at the main window's size, and "Last synchronised …" stays clear below it. A
// language picked while the warning shows says it anew in that language.
TEST_F(LibraryRoad, theNotSavedWarningIsLaidOutInFullInEveryLanguage)
{
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    // The library's own try does not come while the languages are looked at.
    library->firstSaveRetryWait = std::chrono::hours(1);
    const std::string state = library->SavedFilePath("state").str('/');
    ASSERT_EQ(chmod(state.c_str(), 0400), 0);
    library->Sync(false);
    const bool warned = window->turnUntil([&] {
        return page().getStatus() == CloudLibraryPanel::Warning && !library->stateMachine.queuedState.load()
            && library->GetCurrentState() == &CloudLibraryStates::syncFailed;
    });
    chmod(state.c_str(), 0600);
    ASSERT_TRUE(warned) << "still " << page().getStatus() << " in " << library->GetCurrentState()->GetName();
    ASSERT_EQ(library->lastResult, CloudLibrary::kResultNotSaved);
    ASSERT_TRUE(library->retryArmed);
    // When the try comes, as the wall clock reads it: seconds of the day.
    const std::time_t due = std::chrono::system_clock::to_time_t(
        std::chrono::system_clock::now()
        + std::chrono::duration_cast<std::chrono::system_clock::duration>(library->retryDue - std::chrono::steady_clock::now()));
    std::tm dueLocal {};
    localtime_r(&due, &dueLocal);
    const int dueSecond = dueLocal.tm_hour * 3600 + dueLocal.tm_min * 60 + dueLocal.tm_sec;

    sui::PagesContainer& area = *page().status;
    sui::TextLabel& lastSync = *page().lastSyncTime;
    auto* row = dynamic_cast<sui::Container*>(area.findWidgetByName("warning").get());
    auto* words = row ? dynamic_cast<sui::TextLabel*>(row->findWidgetByName("statusText").get()) : nullptr;
    ASSERT_TRUE(words);
    const std::vector<std::string> languages = sui::engine().lang->getLanguages();
    ASSERT_EQ(languages.size(), 8u);
    const auto bottom = [](const sui::Widget& w) { return w.screenPos.y + w.size.y; };
    for (const std::string& code : languages) {
        SCOPED_TRACE(code);
        window->screen->changeLanguage(code.c_str());
        window->frames(4);
        const Lang& lang = *sui::engine().lang;
        EXPECT_EQ(clouduitest::drawnStatusPages(page()), (std::vector<std::string> { "warning" }));
        // Why, then when the library tries again by itself (the time of day, to the second).
        const std::string text = words->getText();
        const std::string sentence = lang.key("msgLibraryNotSavedRetryAt");
        const size_t mark = sentence.find("%1");
        ASSERT_NE(mark, std::string::npos);
        EXPECT_EQ(sentence.rfind(lang.key("msgLibraryNotSaved"), 0), 0u) << "the reason is not said first";
        ASSERT_EQ(text.size(), sentence.size() - 2 + 8) << text;
        EXPECT_EQ(text.substr(0, mark), sentence.substr(0, mark)) << text;
        EXPECT_EQ(text.substr(mark + 8), sentence.substr(mark + 2)) << text;
        int h = -1, m = -1, sec = -1;
        ASSERT_EQ(std::sscanf(text.substr(mark, 8).c_str(), "%2d:%2d:%2d", &h, &m, &sec), 3) << text;
        const int saidSecond = h * 3600 + m * 60 + sec;
        const int apart = std::abs(saidSecond - dueSecond);
        EXPECT_LE(std::min(apart, 86400 - apart), 2) << text;
        EXPECT_EQ(row->toolTip, text);

        // All its lines are laid out: the words are as high as the font wraps them, more than one
        // line at this width, the status area holds them, and "Last synchronised …" comes below.
        ASSERT_TRUE(words->getFont());
        std::string measured = text;
        const CIwFVec2 needed = words->getFont()->calculateSize(measured, words->getFontSize(), CIwFVec2(words->size.x, 100000.0f), 0);
        std::string one = "A";
        const CIwFVec2 line = words->getFont()->calculateSize(one, words->getFontSize(), CIwFVec2(words->size.x, 100000.0f), 0);
        EXPECT_GT(needed.y, 1.5f * line.y) << "the warning fits on one line: nothing is tested";
        EXPECT_GE(words->size.y + 0.5f, needed.y);
        EXPECT_LE(bottom(*words), bottom(area) + 0.5f);
        EXPECT_TRUE(lastSync.isReallyVisible());
        EXPECT_LE(bottom(area), lastSync.screenPos.y + 0.5f) << "the warning runs into \"Last synchronised\"";
        EXPECT_LE(bottom(lastSync), CloudUiWindow::kHeight);
        EXPECT_EQ(lastSync.getText().rfind(lang.key("LastSyncedTime").substr(0, 10), 0), 0u) << lastSync.getText();
        saveBothThemes(*window, "status_not_saved_" + code);
    }
    window->screen->changeLanguage("en");
    window->frames(2);
}

// A transfer says what it does instead of a wordless busy bar under "Synchronised": an upload
// names the designs it sends, and an upload whose request is sent says it waits for the server.
TEST_F(LibraryRoad, uploadsSayWhatTheyDoAndTheStatusComesBackWhenTheyEnd)
{
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    const Entry home = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
    ASSERT_TRUE(home);
    const std::string png = cloudtest::pngBytes(16, 12);
    const auto save = [&](const char* name) {
        Entry entry;
        const std::string bytes = std::string("solid ") + name;
        const bool stored = library->SaveUserFile(home, name, bytes.data(), static_cast<int>(bytes.size()), {}, png.data(),
                                                  static_cast<int>(png.size()), {}, entry, false);
        // As the save window does after storing a design.
        page().updateUploadAndSyncProgress();
        return stored;
    };
    const std::string uploadingOne = english("msgUploadingOneDesign");
    const std::string waiting = english("msgWaitingForServer");

    ASSERT_TRUE(save("Lid.stl"));
    const std::string first = page().shownActivity();
    EXPECT_TRUE(first == uploadingOne || first == waiting) << first;
    EXPECT_TRUE(page().usageBar->isIndeterminate());
    ASSERT_TRUE(window->turnUntil([&] { return library->pendingUploads == 0 && synced(); }));
    // The page looks at a running transfer four times a second: its next look brings the status
    // back.
    EXPECT_TRUE(window->turnUntil([&] {
        return page().shownActivity().empty()
            && clouduitest::drawnStatusPages(page()) == std::vector<std::string> { "connected" };
    })) << page().shownActivity();

    // A server that takes the upload and never answers.
    ASSERT_TRUE(standin.setFault("hang", "upload_cloud_user_created_file"));
    ASSERT_TRUE(save("Box.stl"));
    ASSERT_TRUE(window->turnUntil([&] { return page().shownActivity() == waiting; })) << page().shownActivity();
    EXPECT_EQ(clouduitest::drawnStatusPages(page()), (std::vector<std::string> { "connecting" }));
    EXPECT_EQ(page().getStatus(), CloudLibraryPanel::Connected) << "the library itself is still synchronised";
    saveBothThemes(*window, "status_waiting_for_server");

}

// Ticked, the sign-out leaves nothing of the library on this computer: the saved index and
// state, the cached designs and thumbnails, the font packs.
TEST_F(LibraryRoad, signingOutWithTheBoxTickedRemovesThisComputersCopy)
{
    CloudLibraryPanel& p = page();
    ASSERT_TRUE(window->turnUntil([&] { return synced(); }));
    const Entry home = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
    ASSERT_TRUE(home);
    const std::string png = cloudtest::pngBytes(16, 12);
    Entry saved;
    ASSERT_TRUE(library->SaveUserFile(home, "Lid.stl", "solid lid", 9, {}, png.data(), static_cast<int>(png.size()), {},
                                      saved, false));
    ASSERT_TRUE(window->turnUntil([&] { return library->pendingUploads == 0 && synced(); }));
    const std::string thumb = window->cloud->GetThumbPath(saved.get()).str('/');
    const std::string data = window->cloud->GetFilePath(saved.get()).str('/');
    ASSERT_TRUE(std::filesystem::exists(thumb));
    ASSERT_TRUE(std::filesystem::exists(data));
    const std::string fontPack = (window->cloud->GetFontsFolder() / "pack.ttf").str('/');
    std::ofstream(fontPack) << "font";
    // A design from the library stays open in its tab through the sign-out.
    SRscene* open = window->screen->currentScene();
    ASSERT_TRUE(open);
    open->setStorage(home, saved, "Lid.stl");
    open->undoHistory.setChanged(false);

    for (const char* theme : { "dark", "light" }) {
        window->settings->theme = theme;
        window->screen->changeTheme();
        window->frames(20);
        ASSERT_TRUE(askSignOut());
        ASSERT_TRUE(p.removeCopyBox);
        clickInDialog(*p.removeCopyBox);
        EXPECT_EQ(p.removeCopyBox->getState(), 1);
        EXPECT_TRUE(sui::testkit::screenshot(*p.signOutDialog, sui::testkit::outputDir(kLibrarypanelSuite) + "/sign_out_remove_copy-"
                                                                    + theme + ".png"));
        if (std::string(theme) == "dark")
            pressInDialog("cancelButton");
    }
    pressInDialog("continueButton");
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().loginPageShown(); }));
    EXPECT_FALSE(std::filesystem::exists(library->SavedFilePath("index").str('/')));
    EXPECT_FALSE(std::filesystem::exists(library->SavedFilePath("state").str('/')));
    EXPECT_FALSE(std::filesystem::exists(thumb));
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(fontPack));
    EXPECT_EQ(window->login().errorText(), "");
    // The open design no longer names the gone entry: a save asks where to keep it instead of
    // storing it for nobody and making a second copy at the next sign-in.
    EXPECT_EQ(open->storageKind, SRscene::STORAGE_NONE);
    EXPECT_FALSE(open->cloudEntry);
    EXPECT_EQ(open->storagePath.str('/'), "Lid.stl");
    EXPECT_TRUE(open->undoHistory.isChanged()) << "quitting asks about the design";
    // The server still deactivates this computer.
    ASSERT_TRUE(window->turnUntil([&] {
        for (const std::string& line : standin.requests())
            if (line.find("flush_user_library_data") != std::string::npos)
                return true;
        return false;
    }));
}

TEST_F(LibraryRoad, manageDevicesOpensTheStoreSignedInAndNeverLogsTheToken)
{
    t3dtest::LogCapture log;
    FakeBrowser browser;
    CloudLibraryPanel& p = page();
    const std::string token = library->token;
    ASSERT_FALSE(token.empty());
    window->click(*p.cloudUserIcon);
    ASSERT_TRUE(chooseRow(*window, 0));
    std::string record;
    ASSERT_TRUE(window->turnUntil([&] { return !(record = browser.record()).empty(); }, std::chrono::seconds(30)));
    const std::string url = "https://store.corvantis.example/api-sign-in/?token=" + token
        + "&redir=https%3A%2F%2Fstore.corvantis.example%2Fcloud-library";
    EXPECT_EQ(record, "1\n" + url + "\n");
    EXPECT_FALSE(log.contains(token)) << "the sign-in token reached the log";
    // Still signed in: the menu only opened a page.
    EXPECT_TRUE(window->explorer().libraryPageShown());

    // A token is the server's text: it cannot end its parameter or add others.
    library->token = "a&redir=https://elsewhere.example/#x y";
    EXPECT_EQ(p.manageDevicesUrl(), "https://store.corvantis.example/api-sign-in/?token=a%26redir%3Dhttps%3A%2F%2Felsewhere.example%2F%23x%20y"
                                    "&redir=https%3A%2F%2Fstore.corvantis.example%2Fcloud-library");
    library->token = token;
}

TEST_F(LibraryRoad, manageDevicesWithoutABrowserIsReportedAndStillNeverLogsTheToken)
{
    t3dtest::LogCapture log;
    FakeBrowser browser(3);
    std::atomic<int> reported { -1 };
    futils::setLinkFailureReporter([&](platform::OpenFailure failure) { reported = int(failure); });
    CloudLibraryPanel& p = page();
    const std::string token = library->token;
    ASSERT_FALSE(token.empty());
    window->click(*p.cloudUserIcon);
    ASSERT_TRUE(chooseRow(*window, 0));
    const bool told = window->turnUntil([&] { return reported.load() != -1; }, std::chrono::seconds(30));
    futils::setLinkFailureReporter({});
    ASSERT_TRUE(told) << "a browser that could not show the page went unreported";
    EXPECT_EQ(reported.load(), int(platform::OpenFailure::NoHandler));
    EXPECT_FALSE(log.contains(token)) << "the sign-in token reached the log";
}

}  // namespace
