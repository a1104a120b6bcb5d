#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudIndex.h"
#include "core/filesystem.h"
#include "sui/Container.h"
#include "sui/Event.h"
#include "sui/PopupMenu.h"

class CloudDataView;
class CloudDataViewEvent;
class CloudEntry;
class CloudLibrary;
class CloudPropertiesDialog;
class DesignScreen;
class LinkoraData;
class LinkoraViewer;

namespace sui {
class Breadcrumbs;
class MultiStateButton;
class PagesContainer;
class ProgressBar;
class Screen;
class TextField;
class TextLabel;
}  // namespace sui

// The library page of the side panel: one folder of the signed-in account's library at a time,
// as a grid of icons or a list, with a crumb trail and back button to move between folders, a
// search below the shown folder, a choice of order, the account's menu above it and a status bar
// below it (storage used, whether the library is synchronised, offline, synchronising or in
// trouble, and the time of the last sync). The cloud glue gives it its library and drives its
// status and refreshes. The save-to-library window uses a second, reduced instance as its folder
// picker. Every edit the page makes to the library's index ends with a sync. Main thread only.
class CloudLibraryPanel : public sui::Container {
public:
    enum Status : int { Connected = 0, Disconnected = 1, Connecting = 2, Warning = 3 };

    CloudLibraryPanel() = default;
    CloudLibraryPanel(const CloudLibraryPanel&) = default;
    CloudLibraryPanel& operator=(const CloudLibraryPanel&) = default;
    ~CloudLibraryPanel() override;

    // Wires the panel; `full` adds the user bar and the status bar (the library page), without
    // it the panel is a folder picker.
    void init(DesignScreen* screen, sui::Screen* owner, bool full);
    bool readProperties(sui::SuiReader& reader) override;

    void setLibrary(std::shared_ptr<CloudLibrary> value);
    const std::shared_ptr<CloudLibrary>& getLibrary() const { return library; }
    // Refreshes the usage and, when the index changed or no folder is shown, returns to a valid
    // folder (the root when the shown one is gone).
    void resetFolder(bool indexChanged);
    void changeFolder(std::shared_ptr<CloudEntry> folder);
    void refreshFolder(bool reload, bool clearSelection, bool clearBookmark);
    // Shows the user's own library folder below a fresh crumb trail from the root; false when
    // the library has none.
    bool openUserLibrary();
    // The crumbs of special folders and the sync line read in the new language.
    void reloadTexts() override;

    // Opens a folder below the shown one: a crumb for it (the crumbs ahead are reused when the
    // next one names the same folder, dropped otherwise), then the folder itself.
    void enterFolder(const std::shared_ptr<CloudEntry>& folder);
    void goBack();
    void onBackButton(sui::TouchEvent& event);
    void onBreadcrumbsAction(sui::Event& event);

    // Grid of icons (true) or list; the choice is kept in the per-user settings.
    void setViewMode(bool icons);
    bool viewAsIcons() const;
    void onViewButtonClick(sui::TouchEvent& event);

    // The account menu: sign out (this computer is deactivated) or manage the account's
    // computers on the store's site.
    void onCloudUserIconTouch(sui::TouchEvent& event);
    void onCloudUserMenuAction(sui::MenuEvent& event);
    // Asks before signing out, offering to remove this computer's copy of the library (unticked:
    // the copy stays). False when the question cannot be shown.
    bool askSignOut();
    static void onSignOutDialogAction(sui::Event& event);
    // The last sign-out question (null before the first) and its box that removes the copy.
    std::shared_ptr<sui::Screen> signOutDialog;
    sui::MultiStateButton* removeCopyBox { nullptr };
    // The store's page that signs the browser in with the library's token and then shows the
    // account's computers. It carries the token: never log it.
    std::string manageDevicesUrl() const;
    static constexpr const char* kStoreSignInPath = "/api-sign-in/";
    static constexpr const char* kStoreLibraryPath = "/cloud-library";

    // Search below the shown folder and the order of a listing (CloudLibraryPanelSearch.cpp).
    void onSearchButtonClick(sui::TouchEvent& event);
    void onSearchFieldTextChange(sui::TextEvent& event);
    void onSearchFieldFocusOut(sui::KeyboardEvent& event);
    void clearSearch();
    void onOrderButtonClick(sui::TouchEvent& event);
    void onSortByMenu(sui::MenuEvent& event);
    // Orders a listing for the view by the sort key ("az", "za", "newestFirst", "oldestFirst"):
    // the leading folders by name, then the rest by the key; search results by name throughout
    // for the two name orders. Sorts the list in place (stably) and returns the order shown.
    static std::vector<std::shared_ptr<CloudEntry>> orderListing(CloudIndex::EntryList& listing,
                                                                 const std::string& sortKey, bool searching);

    void setStatus(Status value);
    // The page a library's state calls for before the glue has reported any change: signed in
    // and synchronised, on its way there, or offline (no library, signed out, failed).
    static Status statusOf(const CloudLibrary* shown);
    // The status the bar shows; -1 before the first setStatus.
    int getStatus() const { return status_; }
    void setWarning(const char* text);
    // The same with the words `words` makes, made again when the language changes: a warning
    // shown while the user picks another language reads in it.
    void setWarning(std::function<std::string()> words);
    // Shows the offline page; `reasonKey` (a language key, or null) says why before the words
    // that say the library is offline.
    void setOffline(const char* reasonKey);
    // The language key of why the offline page says the library is offline; empty when it gives
    // no reason.
    const std::string& offlineReason() const { return offlineReasonKey; }
    void updateLastSyncTime();
    void updateUploadAndSyncProgress();
    void onSyncButtonClick(sui::Event& event);
    // The busy line clicked: designs that wait for an answer are asked about again.
    void onActivityClick(sui::Event& event);

    // Download reports of the files listed in the page.
    void onCloudFileDownloadProgress(const std::shared_ptr<CloudEntry>& entry, float fraction);
    void refreshKit(const std::shared_ptr<CloudEntry>& entry);

    // The entries the page lists for the current folder, in order.
    const std::vector<std::shared_ptr<CloudEntry>>& listedEntries() const { return listing; }

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    bool doubleClickAction { true };
    sui::Breadcrumbs* crumbs { nullptr };
    sui::MultiStateButton* viewButton { nullptr };
    std::shared_ptr<sui::Widget> searchButton;
    std::shared_ptr<sui::Widget> orderButton;
    std::shared_ptr<sui::Widget> backButton;
    sui::Container* scrollPanel { nullptr };
    CloudDataView* dataView { nullptr };
    std::shared_ptr<CloudEntry> currentFolder;
    std::shared_ptr<CloudLibrary> library;
    std::vector<std::shared_ptr<CloudEntry>> crumbFolders;
    std::shared_ptr<CloudEntry> selectedEntry;
    int selectedIndex { -1 };
    sui::ProgressBar* usageBar { nullptr };
    sui::TextLabel* usageText { nullptr };
    sui::PagesContainer* status { nullptr };
    sui::PopupMenu* cloudUserMenu { nullptr };
    std::shared_ptr<sui::Widget> cloudUserIcon;
    sui::TextLabel* cloudUserName { nullptr };
    sui::PopupMenu* gridContextMenu { nullptr };
    sui::PopupMenu* sortByMenu { nullptr };
    sui::MenuEventDispatcher sortMenuEvents;
    std::shared_ptr<sui::TextField> searchField;
    std::string sortKey { "az" };
    std::string searchText;
    bool searchMode { false };
    std::string savedEmptyText;
    std::list<std::shared_ptr<CloudEntry>> clipboard;
    sui::TextLabel* lastSyncTime { nullptr };
    DesignScreen* designScreen { nullptr };
    sui::Screen* ownerScreen { nullptr };

    // Item actions: what the user does to the listed entries (pressing, selecting, opening,
    // dragging out, the keyboard, the context menu, new folders, renaming in place, cut and
    // paste, deleting, font installation, the properties window) and the write check made
    // before a design is stored. Every edit goes through the index and ends with a sync.
    void initItemActions();
    void onGridTouchStart(sui::TouchEvent& event);
    void onGridTouchHover(sui::TouchEvent& event);
    void onViewerTouchHover(sui::TouchEvent& event, sui::Container* item, bool force);
    void onGridTouchEnd(sui::TouchEvent& event);
    void onItemDoubleClick(sui::TouchEvent& event);
    void onGridScrolling(sui::EventTemplate<sui::Widget>& event);
    void onCloudDataViewEvent(CloudDataViewEvent& event);
    void onKeyDown(sui::KeyboardEvent& event);
    void onGridContextMenu(sui::EventTemplate<sui::PopupMenuItem>& event);
    void onNameEditorFocusOut(sui::KeyboardEvent& event);
    void onNameEditorKeyDown(sui::KeyboardEvent& event);
    void onTimer(sui::TimerEvent& event);
    // The busy page's words while a transfer runs ("Uploading 1 design…") or a design saved
    // here waits for an answer; empty otherwise.
    std::string shownActivity() const;
    void onPropertiesDialogAction(sui::EventTemplate<sui::Widget>& event);
    bool onItemHit(CIwFVec2 point);
    void highlightItem();
    void deleteSelection();
    void cut();
    void paste();
    void newFolder();
    void renameSelectedEntry();
    bool isCurrentFolderWritable(bool strict, CloudEntry* entry);
    bool currentFolderHasItem(const char* name);
    bool checkBeforeWriting(const char* name, const char* titleKey);
    // Sets the visibility, the enabled state and the texts of the context menu's items for the
    // current selection; `onItem`: the right release came from an item.
    void updateGridContextMenu(bool onItem);
    // Updates the context menu and shows it at a window point, its choice sent to this panel.
    void showGridContextMenu(int x, int y, bool onItem);
    // The end of a refresh: selects the new folder waiting for its name and starts editing it.
    void resumePendingRename();
    // The panel's action event: asks the listener to open `selectedEntry`.
    void dispatchAction();

    sui::Widget* selectedItem { nullptr };
    sui::MenuEventDispatcher gridMenuEvents;
    bool selectState { false };
    std::shared_ptr<sui::TextField> nameEditor;
    std::shared_ptr<sui::Widget> renameItem;
    std::shared_ptr<CloudEntry> renameEntry;
    bool renamePending { false };
    std::shared_ptr<CloudPropertiesDialog> cloudPropertiesDialog;
    bool dragArmed { false };
    CIwFVec2 dragStart;
    bool renameOnClick { false };
    std::shared_ptr<sui::TimerEvent> clickTimer { std::make_shared<sui::TimerEvent>() };
    // The item whose caption the pending rename-on-click timer is for.
    sui::Widget* clickItem { nullptr };

    // Model-kit viewer: a kit opens inside the page in place of the folder listing.
    // Finds the viewer below the page and wires its events; called once by init.
    void initKitViewer();
    // Adds the folder's crumb after the selected one and selects it; returns its text.
    std::string pushCrumb(const std::shared_ptr<CloudEntry>& folder);
    // The place of the shown kit's crumb in the trail (0 when no kit's crumb is selected).
    size_t kitCrumb();
    // After the index changed: the kit stays shown while its folder holds it.
    void keepKitShown();
    // After the listing was made again: the selection stays on its entry, or goes with it.
    void keepSelection();
    // Shows the kit (downloading it first when it is neither cached nor unpacked); false, with
    // the listing left as it was, when the kit cannot be shown.
    bool showKitViewer(std::shared_ptr<CloudEntry> kit);
    void hideKitViewer();
    // The file of the object chosen in the viewer; empty when none.
    filesystem::path getSelectedSnapObjectPath() const;
    static void onLinkoraAction(sui::EventTemplate<sui::Widget>& event);
    // A right release on the selected kit item shows the kit's context menu.
    void onLinkoraTouchEnd(sui::TouchEvent& event);
    // A press on the selected kit item followed by a move drags it out of the page.
    void onLinkoraViewerTouchHover(sui::TouchEvent& event);
    LinkoraViewer* linkoraViewer { nullptr };
    sui::PopupMenu* linkoraContextMenu { nullptr };
    std::shared_ptr<CloudEntry> kitEntry;
    std::shared_ptr<std::map<std::string, std::shared_ptr<LinkoraData>>> kitData {
        std::make_shared<std::map<std::string, std::shared_ptr<LinkoraData>>>()
    };
    // End of the model-kit viewer's members.

private:
    // The crumb index a crumb widget carries in its user data, and the folder it names.
    static size_t crumbIndex(const sui::Widget* crumb);
    std::shared_ptr<CloudEntry> crumbFolder(const sui::Widget* crumb) const;
    // The label of the data view's empty-content widget (its own copy, so the folder picker's
    // view keeps its text when this one says that nothing matches).
    sui::TextLabel* emptyContentLabel();
    void setEmptyText(const std::string& text);
    // Ends a search: the results crumb goes and the empty-content text comes back.
    void leaveSearchMode();
    // Whether the shown folder is still where its crumbs say (it then becomes the index's entry).
    bool keepCurrentFolder();
    // The position of the first crumb whose folder is no longer in the folder of the crumb before
    // it (moved or removed on another computer), 0 when there is none; the crumbs before it name
    // the index's own entries again.
    size_t firstMovedCrumb();
    // Drops the crumbs from that position on (a trail that leads nowhere is not offered).
    void trimCrumbsFrom(size_t position);
    // Watches the sort menu's life, so that the destructor never reaches a menu already gone.
    std::weak_ptr<sui::PopupMenuItem> sortByMenuOwner;
    void updateEngine();

    void invalidateOwner();
    void showListing(CloudIndex::EntryList& entries);

    std::vector<std::shared_ptr<CloudEntry>> listing;
    int status_ { -1 };
    std::string offlineReasonKey;
    // Writes the offline page's words: the reason, when there is one, then that it is offline.
    void showOfflineWords();
    // What the warning page says, while it is the status.
    std::function<std::string()> warningWords;
    // Writes the warning page's words and tool-tips.
    void showWarningWords();
    // Shows the page of the status, or, while a signed-in library still uploads, the busy page
    // with words that say what it does.
    void showStatusPage();
    // What the library's transfers do, in words: its uploads, or the wait for the server's
    // answer to one; empty when nothing is under way.
    std::string activityWords() const;
    sui::TextLabel* statusWords(Status page) const;
    // While words of a transfer show, they are looked at again a few times a second.
    std::shared_ptr<sui::TimerEvent> activityTimer;
    bool activityTimerArmed { false };

    // Item actions
    sui::Container* itemOf(sui::Widget* widget) const;
    bool isSpecialFolder(const CloudEntry& entry) const;
    bool currentFolderInBin() const;
    std::shared_ptr<CloudEntry> recycleBin() const;
    std::shared_ptr<CloudEntry> parentOf(const CloudEntry& entry) const;
    void cancelClickTimer();
    // Lays the panel out and draws it once, so that rows of a fresh listing exist and are placed.
    void drawRowsOnce();
    void highlightFirstRow();
    void selectAllItems();
    void retryDownloads();
    void showProperties();
    void installFonts();
};
