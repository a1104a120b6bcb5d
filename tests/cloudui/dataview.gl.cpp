// The library's grid and list of entries, built from the main UI description file: captions,
// icons, thumbnails, sizes and dates, the looks of selected, cut, downloading and unsupported
// entries, the selection kept in the entries' flags, and the "CLDV" request that makes the
// thumbnails of the rows in view come first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Y3DCloudMan.h"
#include "cloud/Cloud.h"
#include "sui/Image.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"
#include "tests/cloudui/CloudUiKit.h"

using clouduitest::makeEntry;
using clouduitest::makeFile;

namespace {

// What the library panel's answer to "CLDV" would see: one re-sort request of the task queue
// each time, with the entries that were marked Visible at that moment.
struct ReorderRequests {
    // Static, so that it can be registered as a plain listener: the recorder comes in as the
    // listener's data pointer and the view as the event's target. If either is missing, nothing is
    // recorded.
    static void record(sui::Event& event)
    {
        auto* self = static_cast<ReorderRequests*>(event.data);
        auto* view = dynamic_cast<CloudDataView*>(event.target);
        if (!self || !view)
            return;
        // Indices are collected during the event because the marks change with the next scroll.
        // They come out in ascending order, so a test can compare them with a plain counted range,
        // and a request with no marked entry is still recorded, as an empty list.
        std::vector<int> visible;
        for (size_t i = 0; i < view->items.size(); ++i)
            if (view->items[i]->HasFlag(Visible))
                visible.push_back(static_cast<int>(i));
        self->requests.push_back(visible);
    }
    std::vector<std::vector<int>> requests;
};

// What a test needs to show one listing. Members are destroyed in reverse order of declaration, so
// the root outlives the entries made with its address, and the cloud manager outlives the cloud
// built on it. Keep that order when adding members.
struct Library {
    explicit Library(const char* theme = "light") : ui(theme)
    {
        std::filesystem::create_directories(home.home() + "/shared");
        cloud = std::make_unique<Cloud>(filesystem::path(home.home() + "/shared"), cloudMan);
    }
    ~Library()
    {
        // Thumbnails hold textures: they go while the engine's context is there.
        view.reset();
        entries.clear();
    }

    // Fill the entries before calling this, as the view is handed the range as it stands here. The
    // ASSERT inside leaves only this function, not the calling test, so a caller that must stop on
    // a missing view has to check it itself.
    void showView(float width, float height, bool grid = true, int highlight = -1)
    {
        view = ui.cloneOf<CloudDataView>("cloudDataView");
        ASSERT_NE(view, nullptr) << "the UI file's data view template is a CloudDataView";
        view->width = width;
        view->widthUnit = sui::Unit::Px;
        view->height = height;
        view->heightUnit = sui::Unit::Px;
        view->setCloud(cloud.get());
        view->gridMode = grid;
        view->highlighted = highlight;
        // Registered before the items are set and the first frame runs, so the very first request
        // is recorded too.
        view->addListener(CloudDataViewEvent::VisibleRowsChanged, &ReorderRequests::record, &reorder);
        view->setItems(entries.begin(), entries.end());
        window = ui.show(view, static_cast<int>(width) + 32, static_cast<int>(height) + 32);
        // A few frames let the layout settle and the items be filled before a test reads them.
        ui.frames(6);
    }

    // Every drawn item is filled again from its entry, as after a change of the listing's entries.
    void refreshAll()
    {
        // The view takes the flag down itself once it has done the refresh, so waiting for that
        // means the items can be read as soon as this returns.
        view->refreshAll = true;
        EXPECT_TRUE(sui::testkit::runUntil(ui.engine, [this] { return !view->refreshAll; }));
    }

    // The child at position i shows entry i, which the tests rely on when they use one index for
    // both. The pointer is borrowed from the view, and is null if the child is no container.
    sui::Container* item(int i) { return dynamic_cast<sui::Container*>(view->getChildAt(i).get()); }
    template <class T>
    T* part(int i, const char* name)
    {
        auto* c = item(i);
        return c ? dynamic_cast<T*>(c->findWidgetByName(name).get()) : nullptr;
    }
    // A missing label gives a text of its own, because an empty caption is a valid result: an
    // entry named \".y3d\" has one.
    std::string caption(int i)
    {
        auto* label = part<sui::TextLabel>(i, "caption");
        return label ? label->getText() : "(no caption)";
    }

    clouduitest::ThemedUi ui;
    t3dtest::IsolatedHome home;
    Y3DCloudMan cloudMan;
    std::unique_ptr<Cloud> cloud;
    CloudRootEntry root;
    std::vector<std::shared_ptr<CloudEntry>> entries;
    std::shared_ptr<CloudDataView> view;
    std::shared_ptr<sui::Screen> window;
    ReorderRequests reorder;
};

// A folder listing that shows every kind of item and state.
void fillShowcase(Library& lib)
{
    auto bin = makeEntry(&lib.root, CLOUD_ID_RECYCLE_BIN, "CLOUD_ID_RECYCLE_BIN");
    // The flags also carry the number of things in a folder, which the caption shows in brackets:
    // 12 here gives \"Recycle bin (12)\". It is or-ed in so that other bits stay as they are.
    bin->flags |= 12;
    lib.entries.push_back(bin);
    lib.entries.push_back(makeEntry(&lib.root, CLOUD_ID_3D, "CLOUD_ID_3D"));
    auto folder = makeEntry(&lib.root, clouduitest::folderId(1), "Garden gnomes");
    folder->flags |= 3;
    lib.entries.push_back(folder);
    const std::time_t day = 1767225600;  // 1 January 2026
    // The tests address these entries by position, so new ones belong at the end: this is 3, the
    // selected one 4, the cut one 5, the downloading one 6 and the unsupported one 7. The size is
    // a text in bytes, and the two dots in the name show which extension is cut off.
    auto gear = makeFile(&lib.root, 1, "Gear.small.y3d", "1536", day);
    clouduitest::giveThumbnail(gear, "default_tz_design_thumb.png");
    lib.entries.push_back(gear);
    auto selected = makeFile(&lib.root, 2, "Keyring.stl", "2500000", day);
    clouduitest::giveThumbnail(selected, "images/app_icon.png");
    selected->SetFlag(Selected, true);
    lib.entries.push_back(selected);
    auto cut = makeFile(&lib.root, 3, "Cookie cutter.y3d", "48000", day);
    clouduitest::giveThumbnail(cut, "default_tz_design_thumb.png");
    cut->SetFlag(Cut, true);
    lib.entries.push_back(cut);
    auto downloading = makeFile(&lib.root, 4, "Vase.obj", "900000", day);
    downloading->SetFlag(DownloadRequested, true);
    lib.entries.push_back(downloading);
    lib.entries.push_back(makeFile(&lib.root, 5, "notes.txt", "120", day));
}

}  // namespace

TEST(CloudUiDataView, showsTheGridAndTheListInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        for (bool grid : { true, false }) {
            // A new library each round, since the theme is chosen when the user interface is
            // built.
            Library lib(theme);
            fillShowcase(lib);
            // Eight entries make four rows in the two-column grid but eight rows in the list,
            // hence the different heights. Entry 4, the selected one, is highlighted as well, so
            // the picture shows both looks on one item.
            lib.showView(256.0f, grid ? 580.0f : 340.0f, grid, 4);
            ASSERT_NE(lib.view, nullptr);
            // Entry 6 is the one with the download requested. The frames after it bring the new
            // progress onto the screen before the picture is saved.
            lib.view->updateDownloadProgress(lib.entries[6].get(), 0.6f);
            lib.ui.frames(3);
            EXPECT_EQ(lib.view->columns, grid ? 2 : 1);
            EXPECT_TRUE(lib.ui.save(*lib.window, "cloudui_dataview", grid ? "grid" : "list"));
        }
    }
}

TEST(CloudUiDataView, theListsDatesFollowALanguageChange)
{
    Library lib;
    fillShowcase(lib);
    // High enough for all rows to be in view, so that entry 3 has an item to read.
    lib.showView(256.0f, 2000.0f, false);
    // 1 January 2026 in each language's own order, as the list shows it after the change.
    const struct {
        const char* language;
        const char* date;
    } cases[] = { { "en", "01/01/26" }, { "de", "01.01.26" }, { "jp", "26/01/01" }, { "en", "01/01/26" } };
    // English comes again at the end, which checks the way back from another language and leaves
    // the shared engine in the language it began with.
    for (const auto& c : cases) {
        sui::engine().changeLanguageAndFont(c.language, false);
        lib.refreshAll();
        EXPECT_EQ(lib.part<sui::TextLabel>(3, "date")->getText(), c.date) << c.language;
    }
}

TEST(CloudUiDataView, fillsEachItemFromItsEntry)
{
    Library lib;
    fillShowcase(lib);
    auto startsWithDot = makeFile(&lib.root, 6, ".y3d", "10");
    lib.entries.push_back(startsWithDot);
    auto emptyFolder = makeEntry(&lib.root, clouduitest::folderId(2), "Empty");
    lib.entries.push_back(emptyFolder);
    // Ten entries now: the dot name is 8 and the empty folder 9. The height keeps all of them in
    // view, so each has a filled item.
    lib.showView(256.0f, 2000.0f, false, 4);

    EXPECT_EQ(lib.caption(0), "Recycle bin (12)");
    EXPECT_EQ(lib.part<sui::Image>(0, "thumbnail")->getImage(), lib.view->binFolderIcon);
    EXPECT_NE(lib.view->binFolderIcon, nullptr) << "the folder icons are resources";
    EXPECT_EQ(lib.caption(1), "3D");
    EXPECT_EQ(lib.part<sui::Image>(1, "thumbnail")->getImage(), lib.view->designsFolderIcon);
    EXPECT_EQ(lib.caption(2), "Garden gnomes (3)");
    EXPECT_EQ(lib.caption(3), "Gear.small") << "only the last extension goes";
    EXPECT_EQ(lib.caption(8), "") << "a name that is only an extension";
    EXPECT_EQ(lib.caption(9), "Empty") << "no count for an empty folder";

    // 1536 / 1024 = 1.5, with a no-break space before the unit so that the two stay on one line.
    EXPECT_EQ(lib.part<sui::TextLabel>(3, "size")->getText(), "1.5\u00a0KB");
    EXPECT_FALSE(lib.part<sui::TextLabel>(3, "date")->getText().empty());
    EXPECT_EQ(lib.part<sui::TextLabel>(8, "date")->getText(), "") << "no date, nothing shown";
    EXPECT_EQ(lib.part<sui::Image>(8, "thumbnail")->getImage(), lib.view->fileIcon) << "a file without a thumbnail";
    EXPECT_NE(lib.view->fileIcon, nullptr);
    auto* gearThumbnail = lib.part<sui::Image>(3, "thumbnail");
    EXPECT_NE(gearThumbnail->getImage(), nullptr) << "the entry's thumbnail";
    // This compares pointers, not pixels: uploading again must hand back the very image the item
    // already shows.
    EXPECT_EQ(gearThumbnail->getImage(), static_cast<CloudThumbnail*>(static_cast<CloudFileEntry*>(lib.entries[3].get())->GetThumbnail())->Upload());
    // A thumbnail that arrives later takes the place of the file's picture at the next refresh.
    clouduitest::giveThumbnail(lib.entries[8], "default_tz_design_thumb.png");
    lib.refreshAll();
    EXPECT_NE(lib.part<sui::Image>(8, "thumbnail")->getImage(), lib.view->fileIcon);

    // A download in the list: the bar takes the date's place.
    EXPECT_EQ(lib.part<sui::ProgressBar>(6, "downloadProgress")->visibility, sui::Visible);
    EXPECT_EQ(lib.part<sui::TextLabel>(6, "date")->visibility, sui::Collapsed);
    EXPECT_EQ(lib.part<sui::ProgressBar>(3, "downloadProgress")->visibility, sui::Collapsed);

    // Looks: a selected entry, an unsupported one, and the cut one at half the picture's alpha.
    auto* selected = lib.item(4);
    EXPECT_EQ(selected->backgroundColor, lib.view->selectedItemStyle->backgroundColor);
    auto* unsupportedCaption = lib.part<sui::TextLabel>(7, "caption");
    // The style is itself an item with named parts, so the expected colour is read from its
    // caption and the check holds for whatever the theme sets.
    auto* disabledStyle = dynamic_cast<sui::Container*>(lib.view->disabledItemStyle.get());
    EXPECT_EQ(unsupportedCaption->getColor(), disabledStyle->findWidgetByName("caption")->getColor());
    // 255 halved in whole numbers is 127.
    EXPECT_EQ(lib.part<sui::Image>(5, "thumbnail")->getColor().a, 127);
    // Were the alpha halved from the item's present colour, a second refresh would give 63.
    lib.refreshAll();
    EXPECT_EQ(lib.part<sui::Image>(5, "thumbnail")->getColor().a, 127) << "each refresh halves the style's alpha once";
    // Clearing the flag changes only the entries; the picture gets its full alpha back with the
    // refresh that follows.
    lib.view->resetItemsFlags(Cut);
    lib.refreshAll();
    EXPECT_EQ(lib.part<sui::Image>(5, "thumbnail")->getColor().a, 255);
}

TEST(CloudUiDataView, sizesReadAsTheirUnits)
{
    clouduitest::ThemedUi ui;
    struct Case {
        float bytes;
        const char* text;
    };
    // The value is rounded before the unit is settled: 1023.4 stays at 1023 bytes, while 1023.6
    // would round to 1024 and so moves up to 1.0 KB. GB is the largest unit, so 5 * 1024 GB reads
    // as 5120.0 GB.
    const Case cases[] = {
        { 0.0f, "0\u00a0bytes" }, { 1023.4f, "1023\u00a0bytes" }, { 1023.6f, "1.0\u00a0KB" }, { 1536.0f, "1.5\u00a0KB" },
        { 1048576.0f, "1.0\u00a0MB" }, { 5.0f * 1024 * 1024 * 1024 * 1024, "5120.0\u00a0GB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudDataView::formatReadableSize(c.bytes), c.text) << c.bytes;
}

TEST(CloudUiDataView, specialFolderNamesAreTranslated)
{
    clouduitest::ThemedUi ui;
    EXPECT_EQ(CloudDataView::getSpecialFolderDisplayName("CLOUD_ID_FONTS"), "Fonts");
    // An identifier without a translation comes back whole, prefix included.
    EXPECT_EQ(CloudDataView::getSpecialFolderDisplayName("CLOUD_ID_NEVER_NAMED"), "CLOUD_ID_NEVER_NAMED");
    EXPECT_EQ(CloudDataView::getSpecialFolderDisplayName("Archive"), "Archive") << "no CLOUD: key, the name itself";
}

TEST(CloudUiDataView, visibleRowsAreAskedForFirstOncePerChange)
{
    Library lib;
    for (int i = 0; i < 60; ++i)
        lib.entries.push_back(makeFile(&lib.root, 100 + i, "Part " + std::to_string(i) + ".stl", "1000"));
    lib.showView(256.0f, 300.0f, true);
    ASSERT_EQ(lib.reorder.requests.size(), 1u) << "the first frame asks once";
    // One past the last row's entries, so the marked ones are 0 to end - 1. With 60 entries in a
    // view 300 high, it must stay below 60.
    const int end = lib.view->endVisible;
    EXPECT_GT(end, 0);
    EXPECT_LT(end, 60);
    std::vector<int> expected;
    for (int i = 0; i < end; ++i)
        expected.push_back(i);
    EXPECT_EQ(lib.reorder.requests.back(), expected);

    // A wheel or key scroll asks once per change of the rows in view.
    lib.view->setScrollY(-600.0f);
    // The request is made while frames run, not inside setScrollY, hence the wait. The exact count
    // after it shows that one scroll did not ask twice.
    EXPECT_TRUE(sui::testkit::runUntil(lib.ui.engine, [&] { return lib.reorder.requests.size() >= 2; }));
    ASSERT_EQ(lib.reorder.requests.size(), 2u);
    EXPECT_FALSE(lib.entries[0]->HasFlag(Visible)) << "rows scrolled out lose the mark";
    EXPECT_TRUE(lib.entries[static_cast<size_t>(lib.view->firstVisible)]->HasFlag(Visible));

    // Dragging the content asks only when the finger lifts.
    lib.view->dragScrolling = true;
    lib.view->setScrollY(-300.0f);
    // During a drag the change of rows is only noted as pending; the request count must stay at 2
    // through both moves.
    EXPECT_TRUE(sui::testkit::runUntil(lib.ui.engine, [&] { return lib.view->thumbsPending; }));
    lib.view->setScrollY(-100.0f);
    EXPECT_TRUE(sui::testkit::runUntil(lib.ui.engine, [&] { return lib.view->firstVisible < 8; }));
    EXPECT_EQ(lib.reorder.requests.size(), 2u);
    EXPECT_TRUE(lib.view->thumbsPending);
    lib.view->dragScrolling = false;
    sui::TouchEvent release(sui::EventCode::Release, 10, 10, 0.0f, nullptr, 0);
    // No frame runs between this and the next check, so the pending request must go out within the
    // dispatch itself.
    lib.view->parent->dispatch(release, sui::Event::AtTarget);
    ASSERT_EQ(lib.reorder.requests.size(), 3u);
    EXPECT_FALSE(lib.view->thumbsPending);
    EXPECT_TRUE(lib.entries[static_cast<size_t>(lib.view->firstVisible)]->HasFlag(Visible));
    // With nothing pending any more, a second release must not ask again.
    lib.view->parent->dispatch(release, sui::Event::AtTarget);
    EXPECT_EQ(lib.reorder.requests.size(), 3u) << "one request per touch";

    // A new listing first clears the marks of the rows that were in view.
    std::vector<std::shared_ptr<CloudEntry>> other { makeFile(&lib.root, 900, "Other.stl", "1") };
    const std::vector<std::shared_ptr<CloudEntry>> old = lib.entries;
    // Two requests follow: one at once, when the old marks are cleared, and one after the next
    // frames, when the new row is marked. The copy of the old entries is kept to check that none
    // is still marked.
    lib.view->setItems(other.begin(), other.end());
    ASSERT_EQ(lib.reorder.requests.size(), 4u);
    for (const auto& e : old)
        EXPECT_FALSE(e->HasFlag(Visible));
    EXPECT_TRUE(sui::testkit::runUntil(lib.ui.engine, [&] { return lib.reorder.requests.size() >= 5; }));
    EXPECT_EQ(lib.reorder.requests.size(), 5u);
    EXPECT_TRUE(other[0]->HasFlag(Visible));
    // Both the library and the window hold the view. Letting go of both here ends it while the
    // local entries and the recorder its listener points to still exist.
    lib.view.reset();
    lib.window->removeChildren();
}

TEST(CloudUiDataView, selectionLivesInTheEntriesFlags)
{
    Library lib;
    lib.entries.push_back(makeEntry(&lib.root, CLOUD_ID_FONTS, "CLOUD_ID_FONTS"));
    for (int i = 0; i < 5; ++i)
        lib.entries.push_back(makeFile(&lib.root, 200 + i, "File " + std::to_string(i) + ".y3d", "10"));
    lib.showView(256.0f, 400.0f, false);
    CloudDataView& v = *lib.view;

    // Shift-range selection without a bookmark touches only the item.
    v.setBookmark(nullptr);
    v.selectionFromBookmark(lib.item(3), true);
    EXPECT_TRUE(lib.entries[3]->HasFlag(Selected));
    EXPECT_EQ(v.getSelectionCount(), 1);
    // With a bookmark, the whole range in either direction.
    v.setBookmark(lib.item(4));
    // From the bookmark at 4 back to 2, both ends included: 2, 3 and 4 are selected.
    v.selectionFromBookmark(lib.item(2), true);
    EXPECT_EQ(v.getSelectionCount(), 3);
    // The bookmark is still at 4, so this clears 3 and 4 and leaves only 2.
    v.selectionFromBookmark(lib.item(3), false);
    EXPECT_EQ(v.getSelectionCount(), 1);

    // Special folders are never counted, cut or copied.
    v.selectAll();
    EXPECT_TRUE(v.allSelected);
    // Six entries are listed, but entry 0 is a special folder, which leaves the five files.
    EXPECT_EQ(v.getSelectionCount(), 5);
    EXPECT_EQ(v.getItemsWithFlags(Selected).size(), 5u);
    EXPECT_EQ(v.cut().size(), 5u);
    EXPECT_FALSE(lib.entries[0]->HasFlag(Cut));
    // Copying also takes back the cut just made, as the empty list of cut entries below shows.
    EXPECT_EQ(v.copy().size(), 5u);
    EXPECT_FALSE(lib.entries[0]->HasFlag(Selected)) << "copy unselects a special folder";
    EXPECT_TRUE(v.getItemsWithFlags(Cut).empty());
    v.deselectAll();
    EXPECT_EQ(v.getSelectionCount(), 0);

    // Starts at a value no entry has, so the check below proves that the call wrote the index.
    int index = -1;
    EXPECT_EQ(v.getCloudEntry(lib.item(2), index), lib.entries[2]);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(v.findCloudEntry(lib.entries[4].get()), 4);
    EXPECT_EQ(v.findCloudEntry(nullptr), -1);
}

TEST(CloudUiDataView, theKeyboardHighlightIsReported)
{
    Library lib;
    for (int i = 0; i < 8; ++i)
        lib.entries.push_back(makeFile(&lib.root, 300 + i, "F" + std::to_string(i) + ".y3d", "10"));
    lib.showView(256.0f, 300.0f, true);
    int reports = 0;
    // Added after the view is shown, so only changes made by the keys below are counted. The
    // lambda captures nothing and reaches the counter through the data pointer.
    lib.view->addListener(CloudDataViewEvent::HighlightChanged, [](sui::Event& e) { ++*static_cast<int*>(e.data); }, &reports);
    sui::KeyboardEvent right(sui::EventCode::KeyDown, SDLK_RIGHT, 0, false);
    lib.view->onKeyDown(right);
    // The view was shown with -1, no highlight, and the first Right is expected on the second
    // entry, not on the first.
    EXPECT_EQ(lib.view->highlighted, 1);
    EXPECT_EQ(reports, 1);
    sui::KeyboardEvent home(sui::EventCode::KeyDown, SDLK_HOME, 0, false);
    lib.view->onKeyDown(home);
    EXPECT_EQ(lib.view->highlighted, 0);
    EXPECT_EQ(reports, 2);
}
