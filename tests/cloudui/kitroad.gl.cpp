// Model kits in the library page of the main window: a kit made elsewhere reaches the library by
// a sync, is downloaded from the loopback stand-in when it is opened, shows in the kit viewer and
// its scenes are stepped through and chosen with keys; a kit entry whose id is not a library id
// is refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudLibrary.h"
#include "cloudui/CloudDataView.h"
#include "cloudui/ModelKitViewer.h"
#include "core/CloudUtils.h"
#include "formats3d/archive/LinkoraData.h"
#include "graphics/AlertSink.h"
#include "sui/Breadcrumbs.h"
#include "sui/MultiStateButton.h"
#include "scene/SRscene.h"
#include "sui/TextLabel.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"
#include "tests/cloudui/KitFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using clouduitest::CloudUiWindow;
namespace states = CloudLibraryStates;

using clouduitest::kEmail;
using clouduitest::kPassword;
constexpr const char* kKitroadSuite = "cloudui_kitroad";

std::string captionOf(const sui::Widget* item)
{
    const auto* container = dynamic_cast<const sui::Container*>(item);
    const auto* caption = container ? dynamic_cast<sui::TextLabel*>(container->findWidgetByName("caption").get()) : nullptr;
    return caption ? caption->getText() : std::string();
}

// The downloads of one user file (not of its thumbnail) that the stand-in received.
size_t downloadsOf(const cloudtest::Standin& standin, const std::string& hash)
{
    size_t n = 0;
    for (const std::string& line : standin.requests())
        if (line.find("\"method\": \"download_cloud_user_created_file\"") != std::string::npos
            && line.find("\"hash\": \"" + hash + "\"") != std::string::npos)
            ++n;
    return n;
}

class KitRoad : public clouduitest::StandinRoad {
protected:
    // Signs in and turns until the library is shown and synced.
    CloudLibrary* signInSynced()
    {
        typeSignIn();
        CloudLibrary* library = nullptr;
        const bool synced = window->turnUntil([&] {
            auto found = window->cloud->FindLibraryByEmail(kEmail);
            library = found.get();
            return window->explorer().libraryPageShown() && library && library->GetCurrentState() == &states::synced;
        });
        return synced ? library : nullptr;
    }
    // A kit uploaded from another computer: its bytes at the service and its line in the
    // account's library, which reaches this computer by a sync.
    std::shared_ptr<CloudEntry> kitMadeElsewhere(CloudLibrary& library, const std::string& bytes)
    {
        const std::string hash = CloudUtils::GetHexSha1(bytes);
        kitHash = hash;
        std::filesystem::create_directories(standin.stateFolder() + "/files");
        std::ofstream(standin.stateFolder() + "/files/" + hash, std::ios::binary) << bytes;
        CloudIndex elsewhere(library.index);
        auto folder = std::dynamic_pointer_cast<CloudFolderEntry>(elsewhere.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D)));
        if (!folder)
            return nullptr;
        auto kit = folder->CreateUserFileChildEntry("Village.y3z", static_cast<int>(bytes.size()), "pc", hash.c_str(), nullptr);
        kit->RemoveVariable("_loc");
        if (!standin.changeLibrary(kEmail, { kit->GetData() }))
            return nullptr;
        library.Sync(true);
        std::shared_ptr<CloudEntry> arrived;
        window->turnUntil([&] {
            arrived = library.index.FindEntryById(kit);
            return arrived && library.GetCurrentState() == &states::synced;
        });
        return arrived;
    }
    void key(SDL_Keycode code)
    {
        sui::testkit::pushKey(*window->screen, code);
        sui::testkit::pushKey(*window->screen, code, 0, false);
        window->frames(2);
    }

    std::string kitHash;
};

TEST_F(KitRoad, aKitIsDownloadedWhenOpenedAndItsScenesAreChosenWithKeys)
{
    CloudLibrary* library = signInSynced();
    ASSERT_TRUE(library);
    const std::string bytes = clouduitest::packedKit();
    ASSERT_FALSE(bytes.empty());
    std::shared_ptr<CloudEntry> kit = kitMadeElsewhere(*library, bytes);
    ASSERT_TRUE(kit);
    ASSERT_TRUE(kit->IsKit());

    CloudLibraryPanel& page = window->library();
    ASSERT_TRUE(page.linkoraViewer);
    LinkoraViewer& viewer = *page.linkoraViewer;
    int actions = 0;
    page.addListener(sui::EventCode::Action, [](sui::Event& e) { ++*static_cast<int*>(e.data); }, &actions);

    // Neither cached nor unpacked: the viewer shows the download, in place of the listing.
    // The kit is opened as a folder would be, from the folder that holds it.
    const auto holder = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
    ASSERT_TRUE(holder);
    page.changeFolder(holder);
    page.changeFolder(kit);
    ASSERT_EQ(page.kitEntry, kit);
    EXPECT_EQ(page.currentFolder, holder);
    ASSERT_TRUE(page.searchButton && page.orderButton && page.viewButton);
    EXPECT_EQ(page.searchButton->visibility, sui::Hidden);
    EXPECT_EQ(page.orderButton->visibility, sui::Hidden);
    EXPECT_EQ(page.viewButton->visibility, sui::Hidden);
    EXPECT_EQ(viewer.visibility, sui::Visible);
    EXPECT_EQ(page.scrollPanel->visibility, sui::Collapsed);
    EXPECT_EQ(viewer.progress->visibility, sui::Visible);
    EXPECT_EQ(viewer.progress->findWidgetByName("progressText")->visibility, sui::Visible);
    // Opened with the keyboard, the viewer hands Backspace back to the listing.
    viewer.setParentKeyControl(page.scrollPanel->findWidgetByName("cloudFolderDataView"));

    // The completed download fills the viewer without another step; the archive is used up.
    ASSERT_TRUE(window->turnUntil([&] { return !viewer.getItems().empty(); }));
    EXPECT_EQ(downloadsOf(standin, kitHash), 1u);
    const std::string unpacked = (window->cloud->GetKitsFolder() / kit->GetId()).str();
    EXPECT_TRUE(std::filesystem::exists(unpacked + "/Animals/cat.y3d"));
    EXPECT_FALSE(std::filesystem::exists(library->GetCacheEntryPath(kit.get(), false).str()));
    EXPECT_EQ(viewer.getItems().size(), 10u);
    EXPECT_EQ(captionOf(viewer.getSelectedItem()), "Base");
    EXPECT_EQ(sui::engine().getKeyboardFocus().get(), &viewer);

    // Next, down a row, previous; Return opens the scene through the page's action.
    key(SDLK_RIGHT);
    EXPECT_EQ(captionOf(viewer.getSelectedItem()), "Roof");
    key(SDLK_DOWN);
    EXPECT_EQ(captionOf(viewer.getSelectedItem()), "dog");
    key(SDLK_LEFT);
    EXPECT_EQ(captionOf(viewer.getSelectedItem()), "cat");
    EXPECT_TRUE(window->save(kKitroadSuite, "kit_in_library.png"));
    key(SDLK_RETURN);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(page.getSelectedSnapObjectPath().str(), unpacked + "/Animals/cat.y3d");
    EXPECT_EQ(page.kitEntry, kit);

    // A right release on the selected item offers to open or add its scene; anywhere else, not.
    ASSERT_TRUE(page.linkoraContextMenu);
    auto open = page.linkoraContextMenu->findItemByName("open_file");
    auto merge = page.linkoraContextMenu->findItemByName("merge_file");
    ASSERT_TRUE(open && merge);
    open->setText("");
    const auto rightClick = [&](const sui::Widget& w) {
        sui::testkit::pushMotion(*window->screen, CloudUiWindow::midX(w), CloudUiWindow::midY(w));
        window->frames(1);
        sui::testkit::pushButton(window->engine, *window->screen, true, CloudUiWindow::midX(w), CloudUiWindow::midY(w), SDL_BUTTON_RIGHT);
        sui::testkit::pushButton(window->engine, *window->screen, false, CloudUiWindow::midX(w), CloudUiWindow::midY(w), SDL_BUTTON_RIGHT);
        window->frames(2);
    };
    rightClick(*viewer.enviromentsFolder->children.front());
    EXPECT_EQ(open->getText(), "");
    rightClick(*viewer.getSelectedItem());
    EXPECT_EQ(open->getText(), "Open \"cat.y3d\"");
    EXPECT_EQ(merge->getText(), "Add \"cat.y3d\" to the scene");

    // Leaving and coming back reads the unpacked kit again: no second download, and the kit
    // data made first stays.
    const std::shared_ptr<LinkoraData> first = page.kitData->at(kit->GetId());
    page.hideKitViewer();
    EXPECT_EQ(viewer.visibility, sui::Collapsed);
    EXPECT_EQ(page.scrollPanel->visibility, sui::Visible);
    ASSERT_TRUE(page.showKitViewer(kit));
    ASSERT_TRUE(window->turnUntil([&] { return !viewer.getItems().empty(); }));
    EXPECT_EQ(downloadsOf(standin, kitHash), 1u);
    EXPECT_EQ(page.kitData->size(), 1u);
    EXPECT_EQ(page.kitData->at(kit->GetId()), first);

    // Any change of folder leaves the kit: the listing and the bar's buttons come back.
    page.changeFolder(holder);
    EXPECT_EQ(page.kitEntry, nullptr);
    EXPECT_EQ(viewer.visibility, sui::Collapsed);
    EXPECT_EQ(page.scrollPanel->visibility, sui::Visible);
    EXPECT_EQ(page.searchButton->visibility, sui::Visible);
    EXPECT_EQ(viewer.getKit()->currentState(), LinkoraData::Closed);
}

// A sync brought by a change on another computer keeps what the user looks at: the highlight
// stays on its entry when entries arrive before it, a kit shown in the viewer stays shown with
// its folder and crumbs, and only a kit deleted elsewhere gives way to its folder's listing.
TEST_F(KitRoad, aSyncKeepsTheShownKitAndTheSelection)
{
    CloudLibrary* library = signInSynced();
    ASSERT_TRUE(library);
    const std::string bytes = clouduitest::packedKit();
    ASSERT_FALSE(bytes.empty());
    std::shared_ptr<CloudEntry> kit = kitMadeElsewhere(*library, bytes);
    ASSERT_TRUE(kit);
    CloudLibraryPanel& page = window->library();
    ASSERT_TRUE(page.dataView && page.linkoraViewer);

    // A folder made elsewhere, reaching this computer by the sync the service asks for.
    const auto changedElsewhere = [&](const std::vector<std::string>& additions, const std::vector<std::string>& deletions,
                                      const std::function<bool()>& arrived) {
        if (!standin.changeLibrary(kEmail, additions, deletions))
            return false;
        return window->turnUntil([&] {
            return arrived() && library->GetCurrentState() == &states::synced && !library->stateMachine.queuedState.load();
        });
    };
    const auto folderMadeElsewhere = [&](const char* name) {
        CloudIndex elsewhere(library->index);
        auto holder = std::dynamic_pointer_cast<CloudFolderEntry>(elsewhere.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D)));
        std::shared_ptr<CloudEntry> folder = holder ? holder->CreateFolderChildEntry(name) : nullptr;
        if (!folder || !changedElsewhere({ folder->GetData() }, {}, [&] { return library->index.FindEntryById(folder) != nullptr; }))
            return std::shared_ptr<CloudEntry>();
        return folder;
    };
    const auto highlightedName = [&] {
        auto entry = page.dataView->getCloudEntryAt(page.dataView->highlighted);
        return entry ? entry->GetName() : std::string();
    };

    // My designs > 3D, as the user walks there, with "Bins" highlighted.
    ASSERT_TRUE(folderMadeElsewhere("Bins"));
    ASSERT_TRUE(page.openUserLibrary());
    const auto holder = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
    ASSERT_TRUE(holder);
    page.enterFolder(holder);
    window->frames(2);
    int bins = -1;
    for (size_t i = 0; i < page.listedEntries().size(); ++i)
        if (page.listedEntries()[i]->GetName() == "Bins")
            bins = static_cast<int>(i);
    ASSERT_GE(bins, 0);
    page.dataView->highlighted = bins;
    page.highlightItem();
    ASSERT_EQ(highlightedName(), "Bins");

    // A folder that lists before it arrives: the highlight stays on "Bins".
    ASSERT_TRUE(folderMadeElsewhere("Apples"));
    window->frames(2);
    EXPECT_EQ(page.currentFolder->GetId(), holder->GetId());
    EXPECT_EQ(highlightedName(), "Bins");
    ASSERT_TRUE(page.selectedEntry);
    EXPECT_EQ(page.selectedEntry->GetName(), "Bins");
    EXPECT_EQ(page.selectedIndex, page.dataView->highlighted);

    // The kit opened from its folder stays shown through a sync.
    page.enterFolder(library->index.FindEntryById(kit));
    ASSERT_TRUE(page.kitEntry);
    ASSERT_TRUE(window->turnUntil([&] { return !page.linkoraViewer->getItems().empty(); }));
    const size_t crumbsShown = page.crumbs->lastIndex();
    ASSERT_TRUE(folderMadeElsewhere("Crates"));
    window->frames(2);
    ASSERT_TRUE(page.kitEntry) << "the sync closed the kit";
    EXPECT_EQ(page.kitEntry->GetId(), kit->GetId());
    EXPECT_EQ(page.linkoraViewer->visibility, sui::Visible);
    EXPECT_EQ(page.scrollPanel->visibility, sui::Collapsed);
    EXPECT_EQ(page.currentFolder->GetId(), holder->GetId());
    EXPECT_EQ(page.crumbs->lastIndex(), crumbsShown);
    EXPECT_EQ(page.crumbs->selectedIndex(), crumbsShown);
    EXPECT_FALSE(page.linkoraViewer->getItems().empty());
    EXPECT_TRUE(window->save(kKitroadSuite, "kit_kept_through_sync.png"));

    // Deleted elsewhere: the viewer gives way to the listing of the folder that held it.
    const std::string kitLine = library->index.FindEntryById(kit)->GetData();
    ASSERT_TRUE(changedElsewhere({}, { kitLine }, [&] { return !library->index.FindEntryById(kit); }));
    window->frames(2);
    EXPECT_FALSE(page.kitEntry);
    EXPECT_EQ(page.linkoraViewer->visibility, sui::Collapsed);
    EXPECT_EQ(page.scrollPanel->visibility, sui::Visible);
    EXPECT_EQ(page.currentFolder->GetId(), holder->GetId());
    EXPECT_EQ(page.crumbs->selectedIndex(), crumbsShown - 2);
}

// A kit found by a search from "My designs" opens with the whole trail to it: the folder that
// holds it gets its crumb between the searched folder's and the kit's.
TEST_F(KitRoad, aKitOpenedFromSearchResultsShowsTheFolderThatHoldsIt)
{
    CloudLibrary* library = signInSynced();
    ASSERT_TRUE(library);
    const std::string bytes = clouduitest::packedKit();
    ASSERT_FALSE(bytes.empty());
    std::shared_ptr<CloudEntry> kit = kitMadeElsewhere(*library, bytes);
    ASSERT_TRUE(kit);
    CloudLibraryPanel& page = window->library();
    ASSERT_TRUE(page.openUserLibrary());
    ASSERT_TRUE(page.searchField);
    page.searchField->setText("Village");
    sui::TextEvent typed(sui::EventCode::TextChanged, "Village");
    page.onSearchFieldTextChange(typed);
    sui::KeyboardEvent left(sui::EventCode::FocusLost, 0, 0, false);
    page.onSearchFieldFocusOut(left);
    window->frames(2);
    ASSERT_TRUE(page.searchMode);
    ASSERT_EQ(page.listedEntries().size(), 1u);
    page.enterFolder(page.listedEntries().front());
    ASSERT_TRUE(page.kitEntry);
    window->frames(2);
    // All designs > My designs > 3D > Village: a crumb and a separator each.
    const size_t at = page.crumbs->selectedIndex();
    EXPECT_EQ(at, 6u);
    EXPECT_EQ(page.crumbs->lastIndex(), at);
    std::vector<std::string> trail;
    for (size_t i = 2; i <= at && i < page.crumbs->children.size(); i += 2) {
        // A crumb's user data is its folder's place in the page's list of crumb folders.
        const size_t k = static_cast<size_t>(reinterpret_cast<uintptr_t>(page.crumbs->children[i]->userData));
        trail.push_back(k < page.crumbFolders.size() && page.crumbFolders[k] ? page.crumbFolders[k]->GetId() : std::string());
    }
    EXPECT_EQ(trail, (std::vector<std::string> { CLOUD_ID_LIBRARY, CLOUD_ID_3D, kit->GetId() }));
    EXPECT_TRUE(window->save(kKitroadSuite, "kit_from_search.png"));
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_3D)) << "shown from the folder that holds it";
    // The trail's last crumb and the folder it names.
    const auto lastCrumbFolder = [&] {
        const size_t last = page.crumbs->lastIndex();
        const size_t k = last < page.crumbs->children.size()
            ? static_cast<size_t>(reinterpret_cast<uintptr_t>(page.crumbs->children[last]->userData)) : 0;
        return k < page.crumbFolders.size() && page.crumbFolders[k] ? page.crumbFolders[k]->GetId() : std::string();
    };
    // Back goes to the folder that holds the kit, and the trail ends there: the kit's crumb goes.
    page.goBack();
    window->frames(2);
    EXPECT_FALSE(page.kitEntry);
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_3D));
    EXPECT_EQ(page.crumbs->selectedIndex(), at - 2);
    EXPECT_EQ(page.crumbs->lastIndex(), at - 2);
    EXPECT_EQ(lastCrumbFolder(), std::string(CLOUD_ID_3D));
    EXPECT_TRUE(window->save(kKitroadSuite, "kit_left_by_back.png"));

    // Opened again from its folder and left by a press on the folder's crumb: the same.
    page.enterFolder(library->index.FindEntryById(kit));
    window->frames(2);
    ASSERT_TRUE(page.kitEntry);
    ASSERT_EQ(page.crumbs->lastIndex(), at);
    EXPECT_EQ(lastCrumbFolder(), kit->GetId());
    const sui::Widget& folderCrumb = *page.crumbs->children[at - 2];
    sui::testkit::click(window->engine, *window->screen, CloudUiWindow::midX(folderCrumb), CloudUiWindow::midY(folderCrumb));
    window->frames(2);
    EXPECT_FALSE(page.kitEntry);
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_3D));
    EXPECT_EQ(page.crumbs->selectedIndex(), at - 2);
    EXPECT_EQ(page.crumbs->lastIndex(), at - 2);
    EXPECT_EQ(lastCrumbFolder(), std::string(CLOUD_ID_3D));
    EXPECT_TRUE(window->save(kKitroadSuite, "kit_left_by_crumb.png"));
}

// A kit already unpacked on this computer, in the "3D" folder of an offline library: its root
// scenes are real scene files, so that a dragged item brings a model into the scene.
struct UnpackedKit {
    explicit UnpackedKit(CloudUiWindow& w) : window(w)
    {
        library = window.cloud->AddLibrary(kEmail, 0);
        if (!library)
            return;
        CloudLibraryPanel& page = window.library();
        page.setLibrary(library);
        page.resetFolder(true);
        window.explorer().showLibraryPage();
        holder = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
        auto folder = std::dynamic_pointer_cast<CloudFolderEntry>(holder);
        if (!folder)
            return;
        kit = folder->CreateUserFileChildEntry("Village.y3z", 12, "pc", CloudUtils::GetHexSha1(std::string("kit")).c_str(), nullptr);
        kit->RemoveVariable("_loc");
        if (!library->index.Add(kit) || !clouduitest::writeKitFolder(dir, "kit"))
            return;
        const std::string scene = t3dtest::TempDir::read(t3dtest::fixture("formats3d/y3d/scene_plain.y3d"));
        for (const char* root : { "Base", "Roof" })
            dir.write(std::string("kit/") + root + ".y3d", scene);
        const std::string unpacked = (window.cloud->GetKitsFolder() / kit->GetId()).str();
        std::filesystem::copy(dir.file("kit"), unpacked, std::filesystem::copy_options::recursive);
        ready = !scene.empty();
    }
    // The row of an entry in the page's listing, once it is drawn. The listing's rows are made as
    // they are drawn, which in this harness came 4 to 5 s after the listing changed on a quiet
    // machine (the side panel's layout settles first) and past 10 s beside a loaded suite: the wait
    // is as long as the other waits of the page.
    sui::Widget* rowOf(const std::shared_ptr<CloudEntry>& entry)
    {
        CloudLibraryPanel& page = window.library();
        sui::Widget* row = nullptr;
        window.turnUntil([&] {
            for (size_t i = 0; i < page.dataView->items.size(); ++i)
                if (page.dataView->items[i]->GetId() == entry->GetId())
                    row = page.dataView->getChildAt(static_cast<int>(i)).get();
            return row != nullptr;
        }, std::chrono::seconds(60));
        return row;
    }
    // The kit opened from its folder, true once the viewer shows its items.
    bool open()
    {
        CloudLibraryPanel& page = window.library();
        page.changeFolder(holder);
        page.changeFolder(kit);
        return window.turnUntil([&] { return !page.linkoraViewer->getItems().empty(); }, std::chrono::seconds(90));
    }
    void key(SDL_Keycode code)
    {
        sui::testkit::pushKey(*window.screen, code);
        sui::testkit::pushKey(*window.screen, code, 0, false);
        window.frames(2);
    }

    CloudUiWindow& window;
    t3dtest::TempDir dir;
    std::shared_ptr<CloudLibrary> library;
    std::shared_ptr<CloudEntry> holder;
    std::shared_ptr<CloudEntry> kit;
    bool ready { false };
};

TEST(cloudui_kitroad, returnHandsTheKeysToAKitAndItsBackspaceLeavesIt)
{
    CloudUiWindow window;
    UnpackedKit shown(window);
    ASSERT_TRUE(shown.ready);
    CloudLibraryPanel& page = window.library();
    LinkoraViewer& viewer = *page.linkoraViewer;
    page.enterFolder(shown.holder);
    // A click selects the kit in the listing, which then has the keys.
    sui::Widget* row = shown.rowOf(shown.kit);
    ASSERT_TRUE(row);
    sui::testkit::pushMotion(*window.screen, CloudUiWindow::midX(*row), CloudUiWindow::midY(*row) - 10);
    window.frames(1);
    sui::testkit::click(window.engine, *window.screen, CloudUiWindow::midX(*row), CloudUiWindow::midY(*row) - 10);
    window.frames(3);
    ASSERT_EQ(page.selectedEntry, shown.kit);
    ASSERT_EQ(page.kitEntry, nullptr);

    // Return opens the kit, and the kit's first item takes the keys as soon as it is read.
    shown.key(SDLK_RETURN);
    ASSERT_EQ(page.kitEntry, shown.kit);
    ASSERT_TRUE(window.turnUntil([&] { return !viewer.getItems().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(captionOf(viewer.getSelectedItem()), "Base");
    EXPECT_EQ(sui::engine().getKeyboardFocus().get(), &viewer);
    shown.key(SDLK_RIGHT);
    EXPECT_EQ(captionOf(viewer.getSelectedItem()), "Roof");
    EXPECT_TRUE(window.save(kKitroadSuite, "kit_opened_with_return.png"));

    // Backspace gives the keys back to the listing, which leaves the kit for its folder.
    shown.key(SDLK_BACKSPACE);
    EXPECT_EQ(page.kitEntry, nullptr);
    ASSERT_TRUE(page.currentFolder);
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_3D));
    EXPECT_EQ(viewer.visibility, sui::Collapsed);
    EXPECT_EQ(page.scrollPanel->visibility, sui::Visible);
    EXPECT_EQ(sui::engine().getKeyboardFocus().get(), static_cast<sui::Widget*>(page.dataView));
    EXPECT_TRUE(window.save(kKitroadSuite, "kit_left_with_backspace.png"));

    // A kit that is not on this computer (and cannot be fetched offline) is left the same way.
    auto folder = std::dynamic_pointer_cast<CloudFolderEntry>(shown.holder);
    ASSERT_TRUE(folder);
    auto far = folder->CreateUserFileChildEntry("Harbour.y3z", 12, "pc", CloudUtils::GetHexSha1(std::string("far")).c_str(), nullptr);
    far->RemoveVariable("_loc");
    ASSERT_TRUE(shown.library->index.Add(far));
    page.refreshFolder(true, false, false);
    row = shown.rowOf(far);
    ASSERT_TRUE(row);
    sui::testkit::click(window.engine, *window.screen, CloudUiWindow::midX(*row), CloudUiWindow::midY(*row) - 10);
    window.frames(3);
    ASSERT_EQ(page.selectedEntry, far);
    shown.key(SDLK_RETURN);
    ASSERT_EQ(page.kitEntry, far);
    EXPECT_TRUE(viewer.getItems().empty());
    EXPECT_EQ(sui::engine().getKeyboardFocus().get(), &viewer);
    shown.key(SDLK_BACKSPACE);
    EXPECT_EQ(page.kitEntry, nullptr);
    ASSERT_TRUE(page.currentFolder);
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_3D));
}

TEST(cloudui_kitroad, aKitItemDraggedOutOfThePageBringsItsSceneIntoTheDesign)
{
    CloudUiWindow window;
    UnpackedKit shown(window);
    ASSERT_TRUE(shown.ready);
    CloudLibraryPanel& page = window.library();
    LinkoraViewer& viewer = *page.linkoraViewer;
    ASSERT_TRUE(shown.open());
    window.screen->newFile();
    window.frames(3);
    SRscene* scene = window.screen->currentScene();
    ASSERT_TRUE(scene);
    const size_t before = scene->models.models.size();

    // Pressed on its thumbnail and moved: the item follows the pointer at once.
    sui::Widget* item = viewer.getItems().front().get();
    auto* thumbnail = static_cast<sui::Container*>(item)->findWidgetByName("thumbnail").get();
    ASSERT_TRUE(thumbnail);
    const int x = CloudUiWindow::midX(*thumbnail);
    const int y = CloudUiWindow::midY(*thumbnail);
    sui::testkit::pushMotion(*window.screen, x, y);
    window.frames(1);
    sui::testkit::pushButton(window.engine, *window.screen, true, x, y);
    window.frames(1);
    ASSERT_EQ(viewer.getSelectedItem(), item);
    sui::testkit::pushMotion(*window.screen, x - 2, y);
    window.frames(1);
    EXPECT_TRUE(window.screen->dragging);
    // Out of the page to the left: the kit's scene comes into the design and is dragged there.
    const int outside = static_cast<int>(page.screenPos.x) - 60;
    for (int step = x - 40; step >= outside; step -= 40) {
        sui::testkit::pushMotion(*window.screen, step, y);
        window.frames(1);
    }
    sui::testkit::pushMotion(*window.screen, outside, y);
    window.frames(2);
    EXPECT_GT(scene->models.models.size(), before);
    EXPECT_TRUE(scene->draggingModels);
    EXPECT_TRUE(window.save(kKitroadSuite, "kit_item_dragged_into_the_design.png"));
    sui::testkit::pushButton(window.engine, *window.screen, false, outside, y);
    window.frames(3);
    EXPECT_FALSE(scene->draggingModels);
    EXPECT_GT(scene->models.models.size(), before);
    page.hideKitViewer();
}

// A kit scene opened from its menu gets a tab of its own name; an environment of the kit that
// cannot be read says which it is and leaves the build plate shown, and its picture is drawn as
// it was while the pointer still rests on it (the hover tinted it almost black).
TEST(cloudui_kitroad, aKitSceneOpensInATabOfItsNameAndAnUnreadableEnvironmentKeepsThePlate)
{
    CloudUiWindow window;
    UnpackedKit shown(window);
    ASSERT_TRUE(shown.ready);
    CloudLibraryPanel& page = window.library();
    LinkoraViewer& viewer = *page.linkoraViewer;
    ASSERT_TRUE(shown.open());
    viewer.takeKeyboard();
    shown.key(SDLK_RIGHT);
    ASSERT_EQ(captionOf(viewer.getSelectedItem()), "Roof");

    const size_t tabsBefore = window.screen->tabDisplayNames().size();
    ASSERT_TRUE(page.linkoraContextMenu);
    auto open = page.linkoraContextMenu->findItemByName("open_file");
    ASSERT_TRUE(open);
    sui::EventTemplate<sui::PopupMenuItem> chosen(sui::EventCode::Action);
    chosen.target = open.get();
    window.explorer().onLinkoraContextMenuAction(chosen);
    ASSERT_TRUE(window.turnUntil([&] { return window.screen->tabDisplayNames().size() == tabsBefore + 1; }));
    EXPECT_EQ(window.screen->selectedTabDisplayName(), "Roof");
    SRscene* scene = window.screen->currentScene();
    ASSERT_TRUE(scene);
    EXPECT_FALSE(scene->models.models.empty());
    EXPECT_EQ(scene->storagePath.filename(), "Roof.y3d");
    EXPECT_TRUE(window.save(kKitroadSuite, "kit_scene_in_its_own_tab.png"));

    // The kit's environments are text, not scenes: the first one is named and the plate stays.
    gfx::ScopedAlertScript alerts;
    const auto& row = viewer.enviromentsFolder->children;
    ASSERT_GE(row.size(), 2u);
    window.click(*row[1]);
    window.frames(3);
    EXPECT_FALSE(scene->environmentShown);
    const auto said = gfx::AlertSink::takeRecords();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].message.find("Beach.y3e"), std::string::npos) << said[0].message;
    EXPECT_EQ(said[0].message.find("%1"), std::string::npos) << said[0].message;
    const CIwColour drawnWith = row[1]->getColor();
    EXPECT_TRUE(drawnWith.r == 255 && drawnWith.g == 255 && drawnWith.b == 255)
        << "the environment's picture is tinted " << int(drawnWith.r) << "," << int(drawnWith.g) << "," << int(drawnWith.b);
    EXPECT_TRUE(window.save(kKitroadSuite, "kit_environment_unreadable.png"));
    page.hideKitViewer();
}

TEST(cloudui_kitroad, aKitWhoseIdIsNotALibraryIdIsRefused)
{
    CloudUiWindow window;
    auto library = window.cloud->AddLibrary(kEmail, 0);
    ASSERT_TRUE(library);
    CloudLibraryPanel& page = window.library();
    page.setLibrary(library);
    page.resetFolder(true);
    ASSERT_TRUE(page.linkoraViewer);
    gfx::AlertSink::setScripted(true);
    gfx::AlertSink::takeRecords();
    const std::string kits = window.cloud->GetKitsFolder().str();
    for (const char* id : { "../../escape", "12a45", "/tmp/t3d-kit", "", " 1234" }) {
        std::shared_ptr<CloudEntry> kit(CloudEntry::CreateEntry(library->index.GetRoot().get(), id, "Evil.y3z"));
        ASSERT_TRUE(kit->IsKit());
        EXPECT_FALSE(page.showKitViewer(kit)) << id;
        EXPECT_EQ(page.kitEntry, nullptr) << id;
        EXPECT_EQ(page.linkoraViewer->visibility, sui::Collapsed) << id;
        EXPECT_EQ(page.scrollPanel->visibility, sui::Visible) << id;
        const auto alerts = gfx::AlertSink::takeRecords();
        ASSERT_EQ(alerts.size(), 1u) << id;
        EXPECT_EQ(alerts.front().message, sui::Engine::language()->key("msgKitRefused"));
    }
    EXPECT_TRUE(page.kitData->empty());
    EXPECT_TRUE(!std::filesystem::exists(kits) || std::filesystem::is_empty(kits));
    EXPECT_FALSE(std::filesystem::exists("/tmp/t3d-kit"));
    gfx::AlertSink::setScripted(false);
}

TEST(cloudui_kitroad, progressReachesTheViewerForItsKitAndAFailedDownloadSaysSo)
{
    CloudUiWindow window([](Cloud& cloud) { cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret); });
    auto library = window.cloud->AddLibrary(kEmail, 0);
    ASSERT_TRUE(library);
    CloudLibraryPanel& page = window.library();
    page.setLibrary(library);
    page.resetFolder(true);
    window.explorer().showLibraryPage();
    ASSERT_TRUE(page.linkoraViewer);
    LinkoraViewer& viewer = *page.linkoraViewer;
    auto folder = std::dynamic_pointer_cast<CloudFolderEntry>(library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D)));
    ASSERT_TRUE(folder);
    const std::string hash = CloudUtils::GetHexSha1(std::string("never served"));
    auto kit = folder->CreateUserFileChildEntry("Harbour.y3z", 12, "pc", hash.c_str(), nullptr);
    kit->RemoveVariable("_loc");
    auto other = folder->CreateUserFileChildEntry("Boat.y3d", 12, "pc", hash.c_str(), nullptr);

    ASSERT_TRUE(page.showKitViewer(kit));
    auto* text = dynamic_cast<sui::TextLabel*>(viewer.progress->findWidgetByName("progressText").get());
    ASSERT_TRUE(text);
    EXPECT_TRUE(viewer.progressBar->isIndeterminate());
    // Another file's progress stays with the listing; the kit's moves the viewer's bar.
    page.onCloudFileDownloadProgress(other, 0.5f);
    EXPECT_TRUE(viewer.progressBar->isIndeterminate());
    page.onCloudFileDownloadProgress(kit, 0.25f);
    EXPECT_FALSE(viewer.progressBar->isIndeterminate());
    EXPECT_FLOAT_EQ(viewer.progressBar->getValue(), 0.25f);

    // The service cannot be reached: the download ends and the viewer says so.
    const std::string failed = sui::Engine::language()->key("msgKitDownloadFailed");
    ASSERT_TRUE(window.turnUntil([&] { return text->getText() == failed && text->isDrawn(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(viewer.progressBar->isDrawn());
    EXPECT_TRUE(viewer.getItems().empty());
    // The library was never reached: the status bar says offline, and nothing else.
    EXPECT_EQ(clouduitest::drawnStatusPages(page), (std::vector<std::string> { "disconnected" }));
    EXPECT_TRUE(window.save(kKitroadSuite, "kit_download_failed.png"));
    page.hideKitViewer();
}

}  // namespace
