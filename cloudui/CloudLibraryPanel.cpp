#include "cloudui/CloudLibraryPanel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <SDL.h>

#include "app/DesignScreen.h"
#include "app/IY3DDialog.h"
#include "app/Y3DSettings.h"
#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudLibraryStates.h"
#include "cloudui/CloudDataView.h"
#include "cloudui/CloudUiText.h"
#include "core/futils.h"
#include "panels/ChildLookup.h"
#include "sui/Breadcrumbs.h"
#include "sui/Engine.h"
#include "sui/MultiStateButton.h"
#include "sui/PagesContainer.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/SuiReader.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

namespace {

// The names of the status pages, by status value.
const char* const kStatusPages[] = { "connected", "disconnected", "connecting", "warning" };
// How often the words of a running transfer are looked at again.
constexpr uint64_t kActivityLookMs = 250;

template <class E, void (CloudLibraryPanel::*handler)(E&)>
void thunk(sui::Event& event)
{
    auto* panel = static_cast<CloudLibraryPanel*>(event.data);
    auto* typed = dynamic_cast<E*>(&event);
    if (panel && typed)
        (panel->*handler)(*typed);
}

template <void (CloudLibraryPanel::*handler)(sui::MenuEvent&)>
void menuThunk(sui::MenuEvent& event)
{
    if (auto* panel = static_cast<CloudLibraryPanel*>(event.data))
        (panel->*handler)(event);
}

// A widget of the given name anywhere below a container (the folder bar arranges its parts in
// rows of its own), nearest first.
template <class T>
std::shared_ptr<T> sharedBelow(const sui::Container* parent, const char* name)
{
    if (!parent)
        return nullptr;
    if (auto found = std::dynamic_pointer_cast<T>(parent->findWidgetByName(name)))
        return found;
    for (const auto& child : parent->children)
        if (auto found = sharedBelow<T>(dynamic_cast<const sui::Container*>(child.get()), name))
            return found;
    return nullptr;
}

template <class T>
T* below(const sui::Container* parent, const char* name)
{
    return sharedBelow<T>(parent, name).get();
}

// Percent-encodes everything but the unreserved characters, so that a value cannot end its
// query parameter or change what the address names.
std::string percentEncoded(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace

CloudLibraryPanel::~CloudLibraryPanel()
{
    // The engine skips a due timer without addressee.
    if (activityTimer && activityTimer->target == this)
        activityTimer->target = nullptr;
    // The shared sort menu must not keep delivering to a panel that is gone; the menu itself may
    // have gone first (the main screen drops its menus before its widgets).
    if (std::shared_ptr<sui::PopupMenuItem> menu = sortByMenuOwner.lock())
        if (menu->getEventDispatcher() == &sortMenuEvents)
            menu->setEventDispatcher(nullptr);
}

bool CloudLibraryPanel::readProperties(sui::SuiReader& reader)
{
    sui::Container::readProperties(reader);
    reader.readBool(doubleClickAction, "doubleClickAction");
    return true;
}

void CloudLibraryPanel::init(DesignScreen* screen, sui::Screen* owner, bool full)
{
    designScreen = screen;
    ownerScreen = owner;

    auto* cloudBar = panels::child<sui::Container>(this, "cloudBar");
    crumbs = below<sui::Breadcrumbs>(cloudBar, "crumbs");
    viewButton = below<sui::MultiStateButton>(cloudBar, "viewButton");
    searchField = sharedBelow<sui::TextField>(cloudBar, "searchField");
    scrollPanel = panels::child<sui::Container>(this, "scrollPanel");
    dataView = panels::child<CloudDataView>(scrollPanel, "cloudFolderDataView");
    if (dataView && dataView->emptyContent) {
        // Both panels' views were made from one template: this view takes a copy of its own
        // empty-content widget before its text ever changes.
        dataView->emptyContent = dataView->emptyContent->clone();
    }
    if (sui::TextLabel* label = emptyContentLabel())
        savedEmptyText = label->getText();

    // The menus live in the main screen's menu table and are shared by both panels; each showing
    // hands them the showing panel's dispatcher again.
    if (screen) {
        gridContextMenu = screen->findMenu("gridContextMenu");
        sortByMenu = screen->findMenu("sortByMenu");
    }
    if (sortByMenu) {
        sortByMenuOwner = screen->menus["sortByMenu"];
        sortByMenu->setEventDispatcher(&sortMenuEvents);
        sortByMenu->setChildChecked(sortKey, true);
    }

    // A clone shares its template's listener list: start afresh so that only this panel's
    // listeners remain.
    setEventDispatcher(nullptr);

    searchButton = sharedBelow<sui::Widget>(cloudBar, "searchButton");
    orderButton = sharedBelow<sui::Widget>(cloudBar, "orderButton");
    backButton = sharedBelow<sui::Widget>(cloudBar, "cloudBackButton");

    sortMenuEvents.addListener(sui::EventCode::MenuChosen, &menuThunk<&CloudLibraryPanel::onSortByMenu>, this);
    if (crumbs)
        crumbs->addListener(sui::EventCode::Action, &thunk<sui::Event, &CloudLibraryPanel::onBreadcrumbsAction>, this);
    if (backButton)
        backButton->addListener(sui::EventCode::Click, &thunk<sui::TouchEvent, &CloudLibraryPanel::onBackButton>, this);
    if (searchButton)
        searchButton->addListener(sui::EventCode::Click, &thunk<sui::TouchEvent, &CloudLibraryPanel::onSearchButtonClick>, this);
    if (orderButton)
        orderButton->addListener(sui::EventCode::Click, &thunk<sui::TouchEvent, &CloudLibraryPanel::onOrderButtonClick>, this);
    if (viewButton)
        viewButton->addListener(sui::EventCode::Click, &thunk<sui::TouchEvent, &CloudLibraryPanel::onViewButtonClick>, this);
    if (searchField) {
        searchField->addListener(sui::EventCode::FocusLost, &thunk<sui::KeyboardEvent, &CloudLibraryPanel::onSearchFieldFocusOut>, this);
        searchField->addListener(sui::EventCode::TextChanged, &thunk<sui::TextEvent, &CloudLibraryPanel::onSearchFieldTextChange>, this);
    }
    if (!crumbs || !viewButton || !searchField || !searchButton || !orderButton || !backButton || !dataView)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The library page lacks part of its folder bar");

    initItemActions();
    initKitViewer();

    if (!full) {
        usageBar = nullptr;
        usageText = nullptr;
        status = nullptr;
        cloudUserMenu = nullptr;
        return;
    }
    if (screen)
        cloudUserMenu = screen->findMenu("cloudUserMenu");
    if (cloudUserMenu)
        cloudUserMenu->addListener(sui::EventCode::MenuChosen, &menuThunk<&CloudLibraryPanel::onCloudUserMenuAction>, this);
    auto* userBar = panels::child<sui::Container>(this, "cloudUserBar");
    cloudUserIcon = panels::sharedChild<sui::Widget>(userBar, "cloudUserIcon");
    cloudUserName = panels::child<sui::TextLabel>(userBar, "cloudUserName");
    if (userBar) {
        // On the click, not the press: the toolkit closes an open pop-up at the press that
        // opened it.
        userBar->addListener(sui::EventCode::Click, &thunk<sui::TouchEvent, &CloudLibraryPanel::onCloudUserIconTouch>, this);
        userBar->visibility = sui::Visible;
    }
    auto* statusBar = panels::child<sui::Container>(this, "cloudStatusBar");
    if (statusBar)
        statusBar->visibility = sui::Visible;
    auto* usage = panels::child<sui::Container>(statusBar, "usageContainer");
    usageBar = panels::child<sui::ProgressBar>(usage, "usageBar");
    usageText = panels::child<sui::TextLabel>(usage, "usageText");
    auto* statusContainer = panels::child<sui::Container>(statusBar, "statusContainer");
    status = panels::child<sui::PagesContainer>(statusContainer, "status");
    lastSyncTime = panels::child<sui::TextLabel>(statusContainer, "lastSyncTime");
    if (sui::Widget* connected = panels::child<sui::Widget>(status, "connected"))
        connected->addListener(sui::EventCode::Click, &thunk<sui::Event, &CloudLibraryPanel::onSyncButtonClick>, this);
    if (sui::Widget* connecting = panels::child<sui::Widget>(status, "connecting"))
        connecting->addListener(sui::EventCode::Click, &thunk<sui::Event, &CloudLibraryPanel::onActivityClick>, this);
    if (!status || !usageBar || !cloudUserMenu)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The library page lacks its status bar or its account menu");
    setViewMode(screen ? screen->settings.libraryPanelViewAsIcons : true);
}

void CloudLibraryPanel::invalidateOwner()
{
    if (ownerScreen)
        ownerScreen->invalidate();
    sui::Engine::requestUpdate();
}

void CloudLibraryPanel::updateEngine()
{
    if (sui::Engine::running())
        sui::engine().update();
    sui::Engine::requestUpdate();
}

void CloudLibraryPanel::setLibrary(std::shared_ptr<CloudLibrary> value)
{
    // The account signing in again (a connection come back) keeps the folder the user is in
    // and what was cut; the next reset checks the folder is still there.
    const bool sameAccount = value && value == library;
    library = std::move(value);
    if (!sameAccount) {
        clipboard.clear();
        currentFolder = nullptr;
    }
    updateLastSyncTime();
    if (cloudUserName && library)
        cloudUserName->setText(library->typedEmail);
    if (dataView && library)
        dataView->setCloud(&library->GetCloud());
    // The status bar shows one page from the start: the one the library's state calls for,
    // until the cloud glue reports the next change. A bar as high as its shown page takes it at
    // once; one as high as its tallest page measures that at its first layout, only while every
    // page is shown: before then the glue's own report chooses the page.
    if (status && (status->fitsCurrentPage || status->heightUnit != sui::Unit::Content))
        setStatus(statusOf(library.get()));
}

CloudLibraryPanel::Status CloudLibraryPanel::statusOf(const CloudLibrary* shown)
{
    if (!shown)
        return Disconnected;
    const auto* state = shown->GetCurrentState();
    if (state == &CloudLibraryStates::synced)
        return Connected;
    if (state == &CloudLibraryStates::loginState || state == &CloudLibraryStates::firstSyncing
        || state == &CloudLibraryStates::syncing)
        return Connecting;
    return Disconnected;
}

namespace {

// What the library stores and may store: "358 bytes / 1.0 GB".
std::string storageLine(uint64_t used, uint64_t allowed)
{
    return CloudDataView::formatReadableSize(static_cast<float>(used)) + " / "
        + CloudDataView::formatReadableSize(static_cast<float>(allowed));
}

}  // namespace

void CloudLibraryPanel::resetFolder(bool indexChanged)
{
    if (!library)
        return;
    if (usageBar) {
        const uint64_t allowed = library->totalSpaceAllowedBytes;
        const uint64_t used = library->totalSpaceUsedBytes;
        if (allowed != 0) {
            if (usageText)
                usageText->visibility = sui::Visible;
            usageBar->setValue(static_cast<float>(static_cast<double>(used) / static_cast<double>(allowed)));
        } else {
            usageBar->setValue(0.0f);
            if (usageText)
                usageText->visibility = sui::Collapsed;
        }
        if (usageText)
            usageText->setText(storageLine(used, allowed));
        invalidateOwner();
    }
    if (!indexChanged && currentFolder)
        return;
    if (currentFolder && keepCurrentFolder()) {
        refreshFolder(true, false, false);
        keepKitShown();
        return;
    }
    // Gone or never shown: back to the root with a fresh crumb trail.
    changeFolder(library->index.GetRoot());
    crumbFolders.assign(1, library->index.GetRoot());
    if (crumbs) {
        crumbs->reset();
        crumbs->root()->userData = nullptr;
    }
    invalidateOwner();
}

bool CloudLibraryPanel::openUserLibrary()
{
    if (!library)
        return false;
    const std::shared_ptr<CloudEntry> home = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
    if (!home)
        return false;
    if (currentFolder == home)
        return true;
    changeFolder(library->index.GetRoot());
    crumbFolders.assign(1, library->index.GetRoot());
    if (crumbs) {
        crumbs->reset();
        crumbs->root()->userData = nullptr;
    }
    enterFolder(home);
    return currentFolder == home;
}

void CloudLibraryPanel::reloadTexts()
{
    sui::Container::reloadTexts();
    // The storage line in the new language's words and numbers.
    if (library && usageText && library->totalSpaceAllowedBytes != 0)
        usageText->setText(storageLine(library->totalSpaceUsedBytes, library->totalSpaceAllowedBytes));
    // A special folder's crumb carries its shown name, which depends on the language.
    if (crumbs) {
        for (const auto& crumb : crumbs->children) {
            // The root and the separators carry no folder index.
            if (!crumb || !crumb->userData)
                continue;
            const std::shared_ptr<CloudEntry> folder = crumbFolder(crumb.get());
            auto* label = dynamic_cast<sui::TextLabel*>(crumb.get());
            if (folder && label && folder->GetType() == SpecialFolder)
                label->setText(CloudDataView::getSpecialFolderDisplayName(folder->GetName()));
        }
    }
    updateLastSyncTime();
    if (!offlineReasonKey.empty())
        showOfflineWords();
    if (status_ == Warning && warningWords)
        showWarningWords();
}

bool CloudLibraryPanel::keepCurrentFolder()
{
    const std::shared_ptr<CloudRootEntry>& root = library->index.GetRoot();
    if (currentFolder == root)
        return true;
    // The shown folder stays while it is still a child of the folder of the crumb before its
    // own (a results crumb follows the folder's crumb). A folder directly below the root is
    // asked about as well: a sync may have removed it as much as any other.
    std::shared_ptr<CloudEntry> parent = root;
    if (crumbs) {
        size_t at = crumbs->selectedIndex();
        if (searchMode && at >= 2)
            at -= 2;
        // A kit shown in the viewer has a crumb of its own after its folder's.
        if (kitCrumb() != 0 && at >= 2)
            at -= 2;
        if (at >= 2 && at - 2 < crumbs->children.size())
            parent = crumbFolder(crumbs->children[at - 2].get());
    }
    if (!parent || !library->index.HasEntry(currentFolder, parent))
        return false;
    // A rename elsewhere leaves the same id under a new name: list the index's own entry.
    std::shared_ptr<CloudEntry> stored = library->index.FindEntryById(currentFolder);
    for (auto& folder : crumbFolders)
        if (folder == currentFolder)
            folder = stored;
    currentFolder = stored;
    return true;
}

size_t CloudLibraryPanel::kitCrumb()
{
    if (!kitEntry || !crumbs || searchMode)
        return 0;
    const size_t at = crumbs->selectedIndex();
    if (at < 2 || at >= crumbs->children.size())
        return 0;
    const std::shared_ptr<CloudEntry> named = crumbFolder(crumbs->children[at].get());
    return named && named->GetId() == kitEntry->GetId() ? at : 0;
}

void CloudLibraryPanel::keepKitShown()
{
    if (!kitEntry || !library || !currentFolder)
        return;
    // The kit stays in the viewer while its folder still holds it; a sync may have put a new
    // entry object in its place.
    std::shared_ptr<CloudEntry> stored = library->index.FindEntryById(kitEntry);
    if (stored && library->index.HasEntry(stored, currentFolder)) {
        for (auto& folder : crumbFolders)
            if (folder && folder->GetId() == stored->GetId())
                folder = stored;
        kitEntry = stored;
        return;
    }
    // Deleted or moved elsewhere: its crumb goes and its folder's listing is shown.
    if (const size_t at = kitCrumb(); at != 0)
        trimCrumbsFrom(at);
    changeFolder(currentFolder);
}

void CloudLibraryPanel::keepSelection()
{
    if (!selectedEntry || !dataView)
        return;
    // The selection follows its entry to wherever the new listing has it: a sync may have added
    // or removed entries before it, or put a new object in its place.
    int at = -1;
    for (size_t i = 0; i < listing.size(); ++i) {
        if (listing[i] && listing[i]->GetId() == selectedEntry->GetId()) {
            at = static_cast<int>(i);
            break;
        }
    }
    if (at < 0) {
        selectedEntry = nullptr;
        selectedItem = nullptr;
        selectedIndex = -1;
        dataView->highlighted = -1;
        return;
    }
    selectedEntry = listing[static_cast<size_t>(at)];
    selectedIndex = at;
    dataView->highlighted = at;
    selectedItem = dataView->getChildAt(at).get();
}

void CloudLibraryPanel::changeFolder(std::shared_ptr<CloudEntry> folder)
{
    // Any change of folder ends a search.
    leaveSearchMode();
    if (searchField)
        searchField->setText("");
    searchText.clear();
    // A model kit opens in the kit viewer; the folder that holds it stays the current one.
    if (folder && folder->IsKit()) {
        showKitViewer(std::move(folder));
        return;
    }
    if (kitEntry) {
        // A kit is a page, not a folder to go forward into: leaving it (by Back or an earlier
        // crumb) takes its crumb away, so that the trail ends where the user is.
        if (crumbs && crumbs->lastIndex() > crumbs->selectedIndex() && crumbs->lastIndex() < crumbs->children.size()) {
            const std::shared_ptr<CloudEntry> last = crumbFolder(crumbs->children[crumbs->lastIndex()].get());
            if (last && last->GetId() == kitEntry->GetId())
                crumbs->trim();
        }
        hideKitViewer();
        kitEntry = nullptr;
    }
    currentFolder = std::move(folder);
    refreshFolder(true, true, true);
}

void CloudLibraryPanel::refreshFolder(bool reload, bool clearSelection, bool clearBookmark)
{
    if (!reload && !(ownerScreen && ownerScreen->IsOpen()))
        return;
    if (clearSelection) {
        selectedEntry = nullptr;
        selectedItem = nullptr;
        selectedIndex = -1;
        if (dataView && dataView->highlighted != -1) {
            dataView->highlighted = -1;
            dataView->scrollToHighlighted = true;
        }
    }
    if (clearBookmark && dataView)
        dataView->setBookmark(nullptr);
    if (!currentFolder || !library)
        return;
    if (!reload) {
        // A thumbnail or a download changed how rows look: redraw them from the same items.
        if (dataView)
            dataView->refreshAll = true;
        invalidateOwner();
        resumePendingRename();
        return;
    }
    CloudIndex::EntryList entries = searchText.empty()
        ? library->index.GetChildrenOf(currentFolder, true)
        : library->index.GetDescendentOf(currentFolder, searchText.c_str());
    // What lies in the recycle bin is deleted: a search finds it only from inside the bin, never
    // among the live designs of a folder above it.
    if (!searchText.empty() && !currentFolderInBin()) {
        if (auto* bin = dynamic_cast<CloudFolderEntry*>(recycleBin().get()))
            entries.remove_if([bin](const std::shared_ptr<CloudEntry>& e) { return e->IsDescendantOf(bin); });
    }
    // Only the listed entries' pictures are asked for, on the cloud's task workers.
    library->DownloadThumbnails(entries);
    // The crumbs ahead stay for going forward again while the next one's folder is still here.
    if (crumbs) {
        std::shared_ptr<sui::Widget> next = crumbs->nextCrumb();
        const size_t k = next ? crumbIndex(next.get()) : 0;
        if (k != 0 && k < crumbFolders.size()) {
            const std::string& id = crumbFolders[k]->GetId();
            const bool listed = std::any_of(entries.begin(), entries.end(),
                [&](const std::shared_ptr<CloudEntry>& e) { return e->GetId() == id; });
            if (!listed)
                crumbs->trimToNext();
        }
        // Further ahead, a folder moved elsewhere since the trail was made.
        if (const size_t moved = searchMode ? 0 : firstMovedCrumb(); moved > crumbs->selectedIndex())
            trimCrumbsFrom(moved);
    }
    showListing(entries);
    if (!clearSelection)
        keepSelection();
    if (dataView)
        dataView->allSelected = false;
    invalidateOwner();
    resumePendingRename();
}

void CloudLibraryPanel::showListing(CloudIndex::EntryList& entries)
{
    listing = orderListing(entries, sortKey, !searchText.empty());
    if (dataView)
        dataView->setItems(listing.begin(), listing.end());
}

// ---- navigation ----

size_t CloudLibraryPanel::firstMovedCrumb()
{
    if (!crumbs || !library)
        return 0;
    std::shared_ptr<CloudEntry> parent = library->index.GetRoot();
    for (size_t at = 2; at <= crumbs->lastIndex() && at < crumbs->children.size(); at += 2) {
        const size_t k = crumbIndex(crumbs->children[at].get());
        // A results crumb carries no folder: nothing after it is asked about.
        if (k == 0 || k >= crumbFolders.size())
            return 0;
        std::shared_ptr<CloudEntry> stored = library->index.FindEntryById(crumbFolders[k]);
        if (!stored || !library->index.HasEntry(stored, parent))
            return at;
        crumbFolders[k] = stored;
        parent = std::move(stored);
    }
    return 0;
}

void CloudLibraryPanel::trimCrumbsFrom(size_t position)
{
    if (!crumbs || position < 2)
        return;
    if (crumbs->selectedIndex() >= position)
        crumbs->select(position - 2, false);
    while (crumbs->lastIndex() >= position)
        crumbs->trim();
}

size_t CloudLibraryPanel::crumbIndex(const sui::Widget* crumb)
{
    return crumb ? static_cast<size_t>(reinterpret_cast<uintptr_t>(crumb->userData)) : 0;
}

std::shared_ptr<CloudEntry> CloudLibraryPanel::crumbFolder(const sui::Widget* crumb) const
{
    const size_t k = crumbIndex(crumb);
    return k < crumbFolders.size() ? crumbFolders[k] : nullptr;
}

std::string CloudLibraryPanel::pushCrumb(const std::shared_ptr<CloudEntry>& folder)
{
    std::string text = folder->GetName();
    if (folder->GetType() == SpecialFolder)
        text = CloudDataView::getSpecialFolderDisplayName(text);
    else if (folder->IsKit() && text.size() >= 4)
        text.resize(text.size() - 4);
    const bool innermost = crumbs->innermostSelected();
    const size_t k = innermost ? 0 : crumbIndex(crumbs->selectedCrumb().get());
    if (crumbs->goToSub(text.c_str(), nullptr)) {
        // A new branch of the history: the folders of the crumbs it replaced are forgotten.
        if (!innermost && k + 1 < crumbFolders.size())
            crumbFolders.resize(k + 1);
        crumbFolders.push_back(folder);
        crumbs->selectedCrumb()->userData = reinterpret_cast<void*>(static_cast<uintptr_t>(crumbFolders.size() - 1));
    }
    return text;
}

void CloudLibraryPanel::enterFolder(const std::shared_ptr<CloudEntry>& folder)
{
    if (!folder || !crumbs)
        return;
    // From search results the new crumb follows the searched folder's, not the results crumb
    // (which the change of folder would otherwise drop in place of the new one).
    const bool fromResults = searchMode;
    leaveSearchMode();
    // A result may lie further down than the searched folder: the folders between get their
    // crumbs first, so that the trail says where it lies.
    if (fromResults && library && currentFolder) {
        const std::vector<std::string> items = folder->GetPathItems();
        bool below = currentFolder == library->index.GetRoot();
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            const size_t colon = items[i].rfind(':');
            const std::string id = colon == std::string::npos ? std::string() : items[i].substr(colon + 1);
            if (id.empty())
                continue;
            if (!below) {
                below = id == currentFolder->GetId();
                continue;
            }
            std::shared_ptr<CloudEntry> between = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
            if (between && between->IsFolderPlaceholder() && between->GetId() != folder->GetId()) {
                pushCrumb(between);
                // A kit is shown from the folder that holds it, as when opened there.
                if (folder->IsKit())
                    currentFolder = between;
            }
        }
    }
    const std::string text = pushCrumb(folder);
    SDL_Log("The library page opened the folder \"%s\"", text.c_str());
    changeFolder(folder);
}

void CloudLibraryPanel::goBack()
{
    if (crumbs && crumbs->back())
        if (std::shared_ptr<CloudEntry> folder = crumbFolder(crumbs->selectedCrumb().get()))
            changeFolder(folder);
}

void CloudLibraryPanel::onBackButton(sui::TouchEvent&)
{
    goBack();
}

void CloudLibraryPanel::onBreadcrumbsAction(sui::Event&)
{
    if (!crumbs)
        return;
    // A folder moved away since the trail was made is not shown where it no longer is: the
    // crumb goes, and the folder it stood in is shown.
    if (const size_t moved = searchMode ? 0 : firstMovedCrumb(); moved != 0)
        trimCrumbsFrom(moved);
    if (std::shared_ptr<CloudEntry> folder = crumbFolder(crumbs->selectedCrumb().get()))
        changeFolder(folder);
}

// ---- view mode ----

bool CloudLibraryPanel::viewAsIcons() const
{
    return !dataView || dataView->gridMode;
}

void CloudLibraryPanel::setViewMode(bool icons)
{
    if (viewButton)
        viewButton->setState(icons ? 0 : 1);
    if (gridContextMenu)
        gridContextMenu->setChildChecked(icons ? "viewAsIcons" : "viewAsList", true);
    if (dataView && dataView->gridMode != icons) {
        // The same items in the other layout, shown again from the top.
        dataView->gridMode = icons;
        dataView->forgetVisibleRange();
        dataView->onVisibleRowsChanged();
        dataView->reset();
        updateEngine();
    }
    if (designScreen && designScreen->settings.libraryPanelViewAsIcons != icons) {
        designScreen->settings.libraryPanelViewAsIcons = icons;
        designScreen->settings.save();
    }
    invalidateOwner();
}

void CloudLibraryPanel::onViewButtonClick(sui::TouchEvent&)
{
    // The button has already stepped its own picture; the view's mode says what to switch to.
    setViewMode(!viewAsIcons());
}

// ---- account menu ----

void CloudLibraryPanel::onCloudUserIconTouch(sui::TouchEvent&)
{
    if (!cloudUserMenu)
        return;
    const sui::Widget* anchor = cloudUserIcon ? cloudUserIcon.get() : nullptr;
    const int x = anchor ? static_cast<int>(anchor->screenPos.x) : 0;
    const int y = anchor ? static_cast<int>(anchor->screenPos.y + anchor->size.y) : 0;
    cloudUserMenu->show(x, y, false, true);
}

std::string CloudLibraryPanel::manageDevicesUrl() const
{
    const CloudConfig standard;
    const CloudConfig& config = library ? library->GetCloud().GetConfig() : standard;
    // The token is the server's text: encoded, it cannot end its parameter or add others.
    return config.storePage(kStoreSignInPath) + "?token=" + percentEncoded(library ? library->token : std::string())
        + "&redir=" + percentEncoded(config.storePage(kStoreLibraryPath));
}

void CloudLibraryPanel::onCloudUserMenuAction(sui::MenuEvent& event)
{
    sui::PopupMenuItem* item = event.source ? event.source : event.target;
    if (!item || !library)
        return;
    const std::string& name = item->getName();
    if (name == "manageDevices") {
        // The address signs the browser in: the opener logs it without its query, so the token
        // never reaches the log, and a browser that is missing or fails is told in an alert.
        SDL_Log("Opening the store's page of this account's computers in the browser");
        futils::openURL(manageDevicesUrl());
    } else if (name == "signOut") {
        if (!askSignOut()) {
            SDL_Log("Signing out of the library from the account menu");
            library->LogOut(true);
        }
    }
}

bool CloudLibraryPanel::askSignOut()
{
    if (!designScreen || !designScreen->dialogContainer || !library)
        return false;
    // The extra content is one widget of the main UI file: it leaves an earlier question first.
    std::shared_ptr<sui::Widget> extra;
    auto found = designScreen->widgets.find("signOutDialogExt");
    if (found != designScreen->widgets.end())
        extra = found->second;
    if (extra && extra->parent)
        if (auto* old = dynamic_cast<sui::Container*>(extra->parent))
            old->removeChild(extra);
    std::shared_ptr<sui::Widget> content = designScreen->dialogContainer->clone();
    if (content)
        content->visibility = sui::Visible;
    if (extra)
        extra->visibility = sui::Visible;
    const Lang* lang = sui::Engine::language();
    const std::string message = lang ? lang->format("msgSignOutQuestion", library->typedEmail) : library->typedEmail;
    signOutDialog = IY3DDialog::create(content, "vSignOutTitle", message.c_str(), "cloudUser_signOut", "Cancel", extra);
    if (!signOutDialog)
        return false;
    // Keeping the copy is the default: removing it is the user's own choice each time.
    removeCopyBox = extra ? panels::child<sui::MultiStateButton>(dynamic_cast<sui::Container*>(extra.get()), "removeCopyCheckBox")
                          : nullptr;
    if (removeCopyBox)
        removeCopyBox->setState(0);
    signOutDialog->addListener(sui::EventCode::Action, &CloudLibraryPanel::onSignOutDialogAction, this);
    SDL_Log("The sign-out asks first");
    return true;
}

void CloudLibraryPanel::onSignOutDialogAction(sui::Event& event)
{
    auto* panel = static_cast<CloudLibraryPanel*>(event.data);
    auto* dialog = dynamic_cast<IY3DDialog*>(event.source);
    if (!panel || !dialog)
        return;
    // The dialog is still delivering this event: it stays held until the next question.
    const bool removeCopy = panel->removeCopyBox && panel->removeCopyBox->getState() == 1;
    if (dialog->pressedButton() != "continueButton" || !panel->library)
        return;
    SDL_Log("Signing out of the library from the account menu%s", removeCopy ? ", removing this computer's copy" : "");
    panel->library->removeLocalCopyAtSignOut = removeCopy;
    panel->library->LogOut(true);
}

void CloudLibraryPanel::setStatus(Status value)
{
    if (value < Connected || value > Warning || !status)
        return;
    status_ = value;
    if (value == Disconnected)
        offlineReasonKey.clear();
    if (value != Warning)
        warningWords = nullptr;
    showStatusPage();
}

sui::TextLabel* CloudLibraryPanel::statusWords(Status page) const
{
    auto* shown = status ? dynamic_cast<sui::Container*>(status->findWidgetByName(kStatusPages[page]).get()) : nullptr;
    if (page == Disconnected)
        shown = shown ? panels::child<sui::Container>(shown, "disconnectedRow") : nullptr;
    return shown ? panels::child<sui::TextLabel>(shown, "statusText") : nullptr;
}

std::string CloudLibraryPanel::activityWords() const
{
    if (!library || library->pendingUploads <= 0)
        return std::string();
    // Designs saved here that wait for the person's answer are not uploading: the line says
    // they wait, and a click on it asks again.
    if (const size_t held = library->HeldSaves().size(); held > 0) {
        if (held == 1)
            return sui::Engine::translated("msgDesignWaitsForAnswer");
        const Lang* lang = sui::Engine::language();
        const std::string count = std::to_string(held);
        return lang ? lang->format("msgDesignsWaitForAnswer", count) : count;
    }
    if (library->GetCloud().GetTaskQueue().IsUploadAwaitingReply(*library))
        return sui::Engine::translated("msgWaitingForServer");
    if (library->pendingUploads == 1)
        return sui::Engine::translated("msgUploadingOneDesign");
    const Lang* lang = sui::Engine::language();
    const std::string count = std::to_string(library->pendingUploads);
    return lang ? lang->format("msgUploadingDesigns", count) : count;
}

void CloudLibraryPanel::showStatusPage()
{
    if (!status || status_ < Connected || status_ > Warning)
        return;
    // A synchronised library that still sends designs is not done: the busy page says what
    // goes on instead of a plain "Synchronised".
    const std::string words = (status_ == Connected || status_ == Connecting) ? activityWords() : std::string();
    const bool busy = !words.empty();
    status->changeCurrentPage(kStatusPages[busy ? Connecting : status_]);
    if (sui::TextLabel* label = statusWords(Connecting)) {
        if (busy) {
            label->setTextKey(nullptr);
            label->setText(words);
        } else if (label->getTextKey() != "vCloudSyncing") {
            label->setTextKey("vCloudSyncing");
        }
    }
    if (status_ == Disconnected)
        showOfflineWords();
    if (busy && !activityTimerArmed && sui::Engine::running()) {
        activityTimerArmed = true;
        activityTimer = std::make_shared<sui::TimerEvent>();
        // Watched, not held: a page that goes (with the window and the cloud root behind it)
        // takes its pending look with it.
        sui::engine().addTimerEvent(kActivityLookMs, this, activityTimer);
    }
    invalidateOwner();
}

std::string CloudLibraryPanel::shownActivity() const
{
    if (!status || !status->getCurrentPage() || status->getCurrentPage()->name != kStatusPages[Connecting])
        return std::string();
    sui::TextLabel* label = statusWords(Connecting);
    return label && label->getTextKey().empty() ? label->getText() : std::string();
}

void CloudLibraryPanel::setOffline(const char* reasonKey)
{
    setStatus(Disconnected);
    offlineReasonKey = reasonKey ? reasonKey : "";
    showOfflineWords();
}

void CloudLibraryPanel::showOfflineWords()
{
    sui::TextLabel* words = statusWords(Disconnected);
    if (!words)
        return;
    if (offlineReasonKey.empty()) {
        words->setTextKey("vCloudOffline");
    } else {
        words->setTextKey(nullptr);
        words->setText(sui::Engine::translated(offlineReasonKey.c_str()) + " " + sui::Engine::translated("vCloudOffline"));
    }
    // The status area is as high as its shown page: laid out again, it takes the lines the
    // words wrap to now.
    invalidateOwner();
}

void CloudLibraryPanel::setWarning(const char* text)
{
    const std::string words = text ? text : "";
    setWarning([words] { return words; });
}

void CloudLibraryPanel::setWarning(std::function<std::string()> words)
{
    setStatus(Warning);
    warningWords = std::move(words);
    showWarningWords();
}

void CloudLibraryPanel::showWarningWords()
{
    auto* page = status ? dynamic_cast<sui::Container*>(status->findWidgetByName(kStatusPages[Warning]).get()) : nullptr;
    if (!page)
        return;
    const std::string text = warningWords ? warningWords() : std::string();
    page->toolTip = text;
    for (const auto& child : page->children)
        child->toolTip = text;
    // The warning is also said in words on the page itself, in place of the page's own words
    // (which a change of language would bring back otherwise).
    if (auto* label = panels::child<sui::TextLabel>(page, "statusText")) {
        label->setTextKey(nullptr);
        label->setText(text);
    }
    // A sentence or three: the status area is laid out again for as many lines as they take.
    invalidateOwner();
}

void CloudLibraryPanel::updateLastSyncTime()
{
    if (!lastSyncTime)
        return;
    if (!library || library->lastSyncTime == 0) {
        lastSyncTime->visibility = sui::Collapsed;
        return;
    }
    const std::time_t when = static_cast<std::time_t>(library->lastSyncTime);
    std::tm local {};
    localtime_r(&when, &local);
    const std::string formatted = cloudui::localDate(local, true);
    const Lang* lang = sui::Engine::language();
    lastSyncTime->setText(lang ? lang->format("LastSyncedTime", formatted) : formatted);
    lastSyncTime->visibility = sui::Visible;
}

void CloudLibraryPanel::updateUploadAndSyncProgress()
{
    if (!usageBar)
        return;
    // Held designs wait for the person, not for a transfer: the bar moves only for real work.
    const bool busy = library
        && (library->pendingUploads > static_cast<int32_t>(library->HeldSaves().size())
            || library->GetCurrentState() == &CloudLibraryStates::syncing);
    usageBar->setIndeterminate(busy);
    showStatusPage();
    invalidateOwner();
}

void CloudLibraryPanel::onSyncButtonClick(sui::Event&)
{
    if (library)
        library->Sync(true);
}

void CloudLibraryPanel::onActivityClick(sui::Event&)
{
    if (!library || !designScreen || library->HeldSaves().empty())
        return;
    SDL_Log("The library's status line asks again about the designs that wait for an answer");
    designScreen->askAgainAboutHeldLibrarySaves();
}

void CloudLibraryPanel::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<CloudLibraryPanel*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->doubleClickAction = doubleClickAction;
    t->scrollPanel = scrollPanel;
    t->dataView = dataView;
    t->crumbs = crumbs;
    t->viewButton = viewButton;
    t->searchButton = searchButton;
    t->orderButton = orderButton;
    t->backButton = backButton;
    t->currentFolder = currentFolder;
    t->library = library;
    t->crumbFolders = crumbFolders;
    t->selectedEntry = selectedEntry;
    t->selectedIndex = selectedIndex;
    t->usageBar = usageBar;
    t->usageText = usageText;
    t->status = status;
    t->cloudUserMenu = cloudUserMenu;
    t->cloudUserIcon = cloudUserIcon;
    t->cloudUserName = cloudUserName;
    t->gridContextMenu = gridContextMenu;
    t->sortByMenu = sortByMenu;
    t->sortMenuEvents = sortMenuEvents;
    t->sortByMenuOwner = sortByMenuOwner;
    t->searchField = searchField;
    t->sortKey = sortKey;
    t->searchText = searchText;
    t->searchMode = searchMode;
    t->savedEmptyText = savedEmptyText;
    t->clipboard = clipboard;
    t->lastSyncTime = lastSyncTime;
    t->designScreen = designScreen;
    t->ownerScreen = ownerScreen;
    t->listing = listing;
    t->status_ = status_;
    t->offlineReasonKey = offlineReasonKey;
    t->warningWords = warningWords;
}

std::shared_ptr<sui::Widget> CloudLibraryPanel::_clone() const
{
    return std::make_shared<CloudLibraryPanel>(*this);
}
