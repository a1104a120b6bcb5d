#include "cloudui/CloudLibraryPanel.h"

#include <cstdio>
#include <ctime>

#include <SDL.h>

#include "app/DesignScreen.h"
#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudDataView.h"
#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/PagesContainer.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"

namespace {

// The names of the status pages, by status value.
const char* const kStatusPages[] = { "connected", "disconnected", "connecting", "warning" };

void onSyncThunk(sui::Event& event)
{
    if (auto* panel = static_cast<CloudLibraryPanel*>(event.data))
        panel->onSyncButtonClick(event);
}

}  // namespace

CloudLibraryPanel::~CloudLibraryPanel() = default;

void CloudLibraryPanel::init(DesignScreen* screen, sui::Screen* owner, bool full)
{
    designScreen = screen;
    ownerScreen = owner;
    scrollPanel = panels::child<sui::Container>(this, "scrollPanel");
    dataView = panels::child<CloudDataView>(scrollPanel, "cloudFolderDataView");
    folderName = panels::child<sui::TextLabel>(panels::child<sui::Container>(this, "cloudBar"), "folderName");
    initItemActions();
    initKitViewer();
    if (!full)
        return;
    auto* userBar = panels::child<sui::Container>(this, "cloudUserBar");
    cloudUserName = panels::child<sui::TextLabel>(userBar, "cloudUserName");
    if (userBar)
        userBar->visibility = sui::Visible;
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
        connected->addListener(sui::EventCode::Click, &onSyncThunk, this);
    if (!status || !usageBar)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The library page lacks its status bar");
}

void CloudLibraryPanel::invalidateOwner()
{
    if (ownerScreen)
        ownerScreen->invalidate();
    sui::Engine::requestUpdate();
}

void CloudLibraryPanel::setLibrary(std::shared_ptr<CloudLibrary> value)
{
    library = std::move(value);
    clipboard.clear();
    currentFolder = nullptr;
    updateLastSyncTime();
    if (cloudUserName && library)
        cloudUserName->setText(library->typedEmail);
    if (dataView && library)
        dataView->setCloud(&library->GetCloud());
}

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
            usageText->setText(CloudDataView::formatReadableSize(static_cast<float>(used)) + " / "
                               + CloudDataView::formatReadableSize(static_cast<float>(allowed)));
        invalidateOwner();
    }
    if (!indexChanged && currentFolder)
        return;
    // The shown folder stays when the index still holds it; otherwise the root comes back.
    if (currentFolder && currentFolder != library->index.GetRoot()
        && library->index.FindEntryById(currentFolder)) {
        refreshFolder(true, false, false);
        return;
    }
    changeFolder(library->index.GetRoot());
    crumbFolders.assign(1, library->index.GetRoot());
}

void CloudLibraryPanel::changeFolder(std::shared_ptr<CloudEntry> folder)
{
    currentFolder = std::move(folder);
    refreshFolder(true, true, true);
}

void CloudLibraryPanel::refreshFolder(bool reload, bool clearSelection, bool)
{
    if (!reload && !(ownerScreen && ownerScreen->IsOpen()))
        return;
    if (clearSelection) {
        selectedEntry = nullptr;
        selectedItem = nullptr;
        selectedIndex = -1;
    }
    if (!currentFolder || !library)
        return;
    if (reload) {
        CloudIndex::EntryList children = library->index.GetChildrenOf(currentFolder, true);
        // Only the listed entries' pictures are asked for, on the cloud's task workers.
        library->DownloadThumbnails(children);
        listing.assign(children.begin(), children.end());
        showListing();
    } else if (dataView) {
        // A thumbnail or a download changed how rows look: redraw them from the same items.
        dataView->refreshAll = true;
    }
    invalidateOwner();
    resumePendingRename();
}

void CloudLibraryPanel::showListing()
{
    if (folderName)
        folderName->setTextKey(currentFolder == library->index.GetRoot() ? "vLibraryRoot" : nullptr);
    if (folderName && currentFolder != library->index.GetRoot())
        folderName->setText(currentFolder->GetName());
    if (dataView)
        dataView->setItems(listing.begin(), listing.end());
}

void CloudLibraryPanel::setStatus(Status value)
{
    if (value < Connected || value > Warning || !status)
        return;
    status->changeCurrentPage(kStatusPages[value]);
    status_ = value;
    invalidateOwner();
}

void CloudLibraryPanel::setWarning(const char* text)
{
    setStatus(Warning);
    if (!status || !status->getCurrentPage())
        return;
    const std::shared_ptr<sui::Widget>& page = status->getCurrentPage();
    page->toolTip = text ? text : "";
    if (auto* container = dynamic_cast<sui::Container*>(page.get()))
        for (const auto& child : container->children)
            child->toolTip = page->toolTip;
    // The warning is also said in words on the page itself.
    if (auto* words = panels::child<sui::TextLabel>(dynamic_cast<sui::Container*>(page.get()), "statusText"))
        words->setText(text && *text ? text : "");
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
    char formatted[40];
    if (std::strftime(formatted, sizeof formatted, "%x %X", &local) == 0)
        formatted[0] = '\0';
    const Lang* lang = sui::Engine::language();
    lastSyncTime->setText(lang ? lang->format("LastSyncedTime", formatted) : std::string(formatted));
    lastSyncTime->visibility = sui::Visible;
}

void CloudLibraryPanel::updateUploadAndSyncProgress()
{
    if (!usageBar)
        return;
    const bool busy = library
        && (library->pendingUploads != 0 || library->GetCurrentState() == &CloudLibraryStates::syncing);
    usageBar->setIndeterminate(busy);
    invalidateOwner();
}

void CloudLibraryPanel::onSyncButtonClick(sui::Event&)
{
    if (library)
        library->Sync(true);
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
    t->folderName = folderName;
    t->currentFolder = currentFolder;
    t->library = library;
    t->crumbFolders = crumbFolders;
    t->selectedEntry = selectedEntry;
    t->selectedIndex = selectedIndex;
    t->usageBar = usageBar;
    t->usageText = usageText;
    t->status = status;
    t->cloudUserName = cloudUserName;
    t->clipboard = clipboard;
    t->lastSyncTime = lastSyncTime;
    t->designScreen = designScreen;
    t->ownerScreen = ownerScreen;
    t->listing = listing;
    t->status_ = status_;
}

std::shared_ptr<sui::Widget> CloudLibraryPanel::_clone() const
{
    return std::make_shared<CloudLibraryPanel>(*this);
}
