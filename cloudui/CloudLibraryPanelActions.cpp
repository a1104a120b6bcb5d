// What the user does to the items of the library page: pressing and selecting, opening, dragging
// a file out of the panel, the keyboard, the context menu, new folders, renaming in place, cut
// and paste, deleting, font installation and the properties window. Every edit goes through the
// library's index and ends with a sync.
#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "app/DesignScreen.h"
#include "app/NotificationManager.h"
#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "core/CloudUtils.h"
#include "cloudui/CloudUiText.h"
#include "cloudui/CloudDataView.h"
#include "cloudui/CloudLibraryPanel.h"
#include "cloudui/CloudPropertiesDialog.h"
#include "cloudui/ModelKitViewer.h"
#include "graphics/AlertSink.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/Screen.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

using cloudui::formatted;
using cloudui::kRightButton;
using cloudui::text;
using cloudui::trimSpaces;

namespace {

constexpr int kLeftButton = 1;
// Modifier bits as the toolkit reports them, control and command already swapped.
constexpr int kModifierMask = 0xFC3;
constexpr int kCommand1 = 0x040;
constexpr int kCommand2 = 0x080;
constexpr int kKeypadEnter = 0x40000058;
// The delay after a press on the caption of the focus item before its name becomes editable.
constexpr uint64_t kRenameOnClickDelay = 550;
// The answer of a yes/no box for yes.
constexpr int kYes = 2;

// A yes/no warning whose default answer (Return, and a dialog closed without an answer) is No:
// for a question whose Yes cannot be undone.
bool confirmedWithNoAsDefault(const std::string& question, const std::string& title)
{
    const std::vector<gfx::AlertButton> buttons = { { 0, text("Yes"), false, false }, { 1, text("No"), true, true } };
    return gfx::AlertSink::show(gfx::AlertKind::Warning, title, question, buttons) == 0;
}

// Calls a member handler with the event as the type it listens for.
template <class E, void (CloudLibraryPanel::*Handler)(E&)>
void forward(sui::Event& event)
{
    auto* panel = static_cast<CloudLibraryPanel*>(event.data);
    if (auto* typed = dynamic_cast<E*>(&event); panel && typed)
        (panel->*Handler)(*typed);
}

void forwardMenu(sui::MenuEvent& event)
{
    if (auto* panel = static_cast<CloudLibraryPanel*>(event.data))
        panel->onGridContextMenu(event);
}


bool hasId(const CloudEntry* entry, const char* id) { return entry && entry->GetId() == id; }

// The name's extension from its last dot, or nothing.
std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

sui::Widget* captionOf(sui::Widget* item)
{
    auto* container = dynamic_cast<sui::Container*>(item);
    return container ? container->findWidgetByName("caption").get() : nullptr;
}

// Whether a window point lies on a drawn widget; the caption takes no presses of its own, so
// the toolkit's hit test (which skips such widgets) does not serve.
bool liesOn(const sui::Widget& w, int x, int y)
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return w.isDrawn() && w.screenPos.x <= fx && fx < w.screenPos.x + w.size.x && w.screenPos.y <= fy
        && fy < w.screenPos.y + w.size.y;
}

bool shiftHeld() { return (SDL_GetModState() & 0x0003) != 0; }
bool controlHeld() { return (SDL_GetModState() & 0x00C0) != 0; }

}  // namespace

void CloudLibraryPanel::initItemActions()
{
    if (designScreen) {
        auto dialog = designScreen->widgets.find("cloudPropertiesDialog");
        if (dialog != designScreen->widgets.end())
            cloudPropertiesDialog = std::dynamic_pointer_cast<CloudPropertiesDialog>(dialog->second);
    }
    if (!gridContextMenu)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The main UI description has no menu \"gridContextMenu\"");
    // A copied panel starts with listeners and a timer of its own.
    gridMenuEvents.removeIf([](const auto&) { return true; });
    gridMenuEvents.addListener(sui::EventCode::MenuChosen, &forwardMenu, this);
    clickTimer = std::make_shared<sui::TimerEvent>();
    if (scrollPanel)
        nameEditor = std::dynamic_pointer_cast<sui::TextField>(scrollPanel->findWidgetByName("nameEditor"));
    if (dataView) {
        using sui::EventCode::DataView;
        dataView->addListener(sui::EventCode::Press, &forward<sui::TouchEvent, &CloudLibraryPanel::onGridTouchStart>, this);
        dataView->addListener(sui::EventCode::Move, &forward<sui::TouchEvent, &CloudLibraryPanel::onGridTouchHover>, this);
        dataView->addListener(sui::EventCode::Release, &forward<sui::TouchEvent, &CloudLibraryPanel::onGridTouchEnd>, this);
        dataView->addListener(sui::EventCode::Scrolled, &forward<sui::Event, &CloudLibraryPanel::onGridScrolling>, this);
        dataView->addListener(sui::EventCode::DoubleClick,
            &forward<sui::TouchEvent, &CloudLibraryPanel::onItemDoubleClick>, this);
        dataView->addListener(DataView, &forward<CloudDataViewEvent, &CloudLibraryPanel::onCloudDataViewEvent>, this);
        dataView->addListener(DataView + 1, &forward<CloudDataViewEvent, &CloudLibraryPanel::onCloudDataViewEvent>, this);
        dataView->addListener(sui::EventCode::KeyDown, &forward<sui::KeyboardEvent, &CloudLibraryPanel::onKeyDown>, this);
    }
    if (nameEditor) {
        nameEditor->addListener(sui::EventCode::FocusLost,
            &forward<sui::KeyboardEvent, &CloudLibraryPanel::onNameEditorFocusOut>, this);
        nameEditor->addListener(sui::EventCode::KeyDown,
            &forward<sui::KeyboardEvent, &CloudLibraryPanel::onNameEditorKeyDown>, this);
    }
    addListener(sui::EventCode::Timer, &forward<sui::TimerEvent, &CloudLibraryPanel::onTimer>, this);
    if (cloudPropertiesDialog)
        cloudPropertiesDialog->addListener(sui::EventCode::Action,
            &forward<sui::Event, &CloudLibraryPanel::onPropertiesDialogAction>, this);
}

// ---- helpers ----

sui::Container* CloudLibraryPanel::itemOf(sui::Widget* widget) const
{
    for (sui::Widget* w = widget; w && dataView; w = w->parent)
        if (w->parent == dataView)
            return dynamic_cast<sui::Container*>(w);
    return nullptr;
}

bool CloudLibraryPanel::isSpecialFolder(const CloudEntry& entry) const
{
    return entry.GetType() == SpecialFolder;
}

std::shared_ptr<CloudEntry> CloudLibraryPanel::recycleBin() const
{
    return library ? library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_RECYCLE_BIN)) : nullptr;
}

bool CloudLibraryPanel::currentFolderInBin() const
{
    auto bin = recycleBin();
    auto* binFolder = dynamic_cast<CloudFolderEntry*>(bin.get());
    return currentFolder && binFolder && (currentFolder == bin || currentFolder->IsDescendantOf(binFolder));
}

std::shared_ptr<CloudEntry> CloudLibraryPanel::parentOf(const CloudEntry& entry) const
{
    if (!library)
        return nullptr;
    // The parent's own path item stands just before the entry's (and before a folder's ".").
    const auto& items = entry.GetPathItems();
    const size_t own = entry.IsFolderPlaceholder() ? 2 : 1;
    if (items.size() <= own)
        return library->index.GetRoot();
    const std::string& item = items[items.size() - own - 1];
    const size_t colon = item.rfind(':');
    if (colon == std::string::npos)
        return nullptr;
    return library->index.FindEntryById(CloudEntry::CreateEmptyEntry(item.substr(colon + 1).c_str()));
}

void CloudLibraryPanel::cancelClickTimer()
{
    // The engine skips a due timer without addressee.
    if (clickTimer)
        clickTimer->target = nullptr;
}

void CloudLibraryPanel::dispatchAction()
{
    sui::Event action(sui::EventCode::Action);
    dispatch(action, sui::Event::AtTarget);
}

void CloudLibraryPanel::highlightItem()
{
    if (!dataView)
        return;
    selectedIndex = dataView->highlighted;
    selectedEntry = dataView->getCloudEntryAt(selectedIndex);
    selectedItem = dataView->getChildAt(selectedIndex).get();
    if (selectedEntry)
        selectedEntry->SetFlag(Selected, true);
}

void CloudLibraryPanel::highlightFirstRow()
{
    if (!dataView || dataView->items.empty())
        return;
    if (dataView->highlighted != 0) {
        dataView->highlighted = 0;
        dataView->scrollToHighlighted = true;
    }
    highlightItem();
}

void CloudLibraryPanel::selectAllItems()
{
    if (!dataView)
        return;
    dataView->selectAll();
    dataView->refreshAll = true;
    invalidateOwner();
}

// ---- pressing, moving, releasing ----

void CloudLibraryPanel::onGridTouchStart(sui::TouchEvent& event)
{
    sui::Container* item = event.phase == sui::Event::Bubbling ? itemOf(event.source) : nullptr;
    if (!item || !dataView || dataView->items.empty())
        return;
    cancelClickTimer();
    const bool shift = shiftHeld();
    const bool control = controlHeld();
    int index = -1;
    std::shared_ptr<CloudEntry> entry = dataView->getCloudEntry(item, index);
    sui::Widget* caption = captionOf(item);
    renameOnClick = !shift && !control && event.buttons == kLeftButton && item == selectedItem && entry
        && !isSpecialFolder(*entry) && caption && liesOn(*caption, event.x, event.y);
    selectedItem = item;
    selectedEntry = entry;
    selectedIndex = index;
    if (dataView->highlighted != index) {
        dataView->highlighted = index;
        dataView->scrollToHighlighted = true;
    }
    invalidateOwner();
    if (!entry || ((shift || control) && event.buttons != kLeftButton))
        return;
    // A right press inside a selection keeps it for the context menu.
    if (!control && !(event.buttons == kRightButton && entry->HasFlag(Selected)))
        dataView->deselectAll();
    if (shift) {
        dataView->selectionFromBookmark(item, selectState);
        dataView->refreshAll = true;
        return;
    }
    if (control) {
        selectState = !entry->HasFlag(Selected);
        entry->SetFlag(Selected, selectState);
        dataView->refreshChild(static_cast<sui::Widget*>(item), entry, index);
        dataView->setBookmark(item);
        return;
    }
    if (doubleClickAction && event.buttons == kLeftButton && !entry->IsFolderPlaceholder() && library
        && library->GetCloud().IsFileTypeSupported(entry.get()) && !entry->IsKit() && !entry->IsFont()) {
        dragStart = CIwFVec2(static_cast<float>(event.x), static_cast<float>(event.y));
        dragArmed = true;
    }
    entry->SetFlag(Selected, true);
    selectState = true;
    dataView->refreshAll = true;
    dataView->setBookmark(item);
}

void CloudLibraryPanel::onGridTouchHover(sui::TouchEvent& event)
{
    if (event.buttons != 0)
        onViewerTouchHover(event, dynamic_cast<sui::Container*>(selectedItem), false);
}

void CloudLibraryPanel::onViewerTouchHover(sui::TouchEvent& event, sui::Container* item, bool force)
{
    SRscene* scene = designScreen ? designScreen->currentScene() : nullptr;
    const bool sceneDragging = scene && scene->draggingModels;
    // The pointer may be over a part of the item (its caption or thumbnail): the item is the
    // event's target when it holds the widget the event came from. The item is a row of the
    // listing or an item of the kit viewer.
    bool onItem = false;
    for (sui::Widget* w = event.source; w && !onItem; w = w->parent)
        onItem = w == item;
    if (!sceneDragging && item && event.phase == sui::Event::Bubbling && (event.buttons & kLeftButton) && onItem
        && ownerScreen) {
        const float dx = static_cast<float>(event.x) - dragStart.x;
        const float dy = static_cast<float>(event.y) - dragStart.y;
        if (force || (dragArmed && std::sqrt(dx * dx + dy * dy) > 3.0f)) {
            dragArmed = false;
            renameOnClick = false;
            auto* holder = dynamic_cast<sui::Container*>(item->parent);
            std::shared_ptr<sui::Widget> shared = holder ? holder->getChildPtr(item) : nullptr;
            if (shared) {
                ownerScreen->startDrag(shared, CIwFVec2(static_cast<float>(event.x), static_cast<float>(event.y)) - item->screenPos, false);
                event.hookPointer();
            }
        }
    }
    // Leaving the panel to the left with a dragged file hands it to the listener.
    if (ownerScreen && ownerScreen->dragging && ownerScreen->dragWidget) {
        sui::Widget& dragged = *ownerScreen->dragWidget;
        if (dragged.isDrawn() && dragged.size.x > 0.0f && dragged.size.y > 0.0f
            && static_cast<float>(event.x) < screenPos.x) {
            dragged.visibility = sui::Collapsed;
            dispatchAction();
            event.releaseHook();
        }
    }
}

void CloudLibraryPanel::onGridTouchEnd(sui::TouchEvent& event)
{
    dragArmed = false;
    sui::Container* item = event.phase == sui::Event::Bubbling ? itemOf(event.source) : nullptr;
    sui::Widget* pressed = sui::Engine::running() ? sui::engine().pressedWidget.get() : event.source;
    if (item && dataView && !dataView->items.empty() && event.source && pressed == event.source && selectedEntry
        && event.buttons == kLeftButton && !shiftHeld() && !controlHeld()) {
        if (renameOnClick && clickTimer) {
            clickTimer = std::make_shared<sui::TimerEvent>();
            clickItem = selectedItem;
            sui::engine().addTimer(kRenameOnClickDelay, this, clickTimer);
        }
        if (!selectedEntry->IsFolderPlaceholder() && !doubleClickAction)
            dispatchAction();
        return;
    }
    if (event.buttons == kRightButton && static_cast<float>(event.x) > screenPos.x)
        showGridContextMenu(event.x, event.y, item != nullptr);
}

void CloudLibraryPanel::onTimer(sui::TimerEvent& event)
{
    if (&event == activityTimer.get()) {
        activityTimerArmed = false;
        updateUploadAndSyncProgress();
        return;
    }
    if (&event != clickTimer.get() || !selectedItem || clickItem != selectedItem)
        return;
    if (designScreen)
        sui::engine().changeCurrentScreen(designScreen);
    renameSelectedEntry();
}

void CloudLibraryPanel::onItemDoubleClick(sui::TouchEvent& event)
{
    if (event.phase == sui::Event::Bubbling && itemOf(event.source))
        onItemHit(CIwFVec2(static_cast<float>(event.x), static_cast<float>(event.y)));
    event.level = std::max(event.level, 101);
}

bool CloudLibraryPanel::onItemHit(CIwFVec2 point)
{
    cancelClickTimer();
    if (!selectedEntry || !selectedItem)
        return false;
    const bool kit = selectedEntry->IsKit();
    if (!selectedEntry->IsFolderPlaceholder() && !kit) {
        if (doubleClickAction)
            dispatchAction();
        return false;
    }
    if (kit && !doubleClickAction)
        return false;
    // Folders that cannot be opened here say why in their tool tip.
    if (!selectedItem->toolTip.empty()) {
        if (point.y == 0.0f)
            point = CIwFVec2(selectedItem->screenPos.x, selectedItem->screenPos.y + selectedItem->size.y);
        sui::engine().showToolTip(selectedItem->toolTip.c_str(), point.x, point.y, true);
        return false;
    }
    // A crumb for it, then the folder (a kit opens in the kit viewer).
    enterFolder(selectedEntry);
    return true;
}

void CloudLibraryPanel::onGridScrolling(sui::EventTemplate<sui::Widget>&)
{
    // The editor's focus loss commits the name.
    if (nameEditor && nameEditor->isDrawn() && nameEditor->size.x > 0.0f && nameEditor->size.y > 0.0f)
        sui::engine().setKeyboardFocus(nullptr);
}

void CloudLibraryPanel::onCloudDataViewEvent(CloudDataViewEvent& event)
{
    if (event.type == CloudDataViewEvent::HighlightChanged && dataView) {
        dataView->deselectAll();
        highlightItem();
        selectState = true;
        dataView->refreshAll = true;
        dataView->setBookmark(selectedItem);
    } else if (event.type == CloudDataViewEvent::VisibleRowsChanged && library) {
        library->GetCloud().GetTaskQueue().reorder_tasks();
    }
    if (sui::Engine::running())
        sui::engine().hideToolTip();
}

void CloudLibraryPanel::onKeyDown(sui::KeyboardEvent& event)
{
    const int modifiers = event.modifiers & kModifierMask;
    bool handled = true;
    if (modifiers == 0 && event.key == SDLK_BACKSPACE) {
        goBack();
        highlightFirstRow();
    } else if (modifiers == 0 && (event.key == SDLK_RETURN || event.key == kKeypadEnter)) {
        if (onItemHit(CIwFVec2(0.0f, 0.0f))) {
            // A kit opened with the keyboard takes the keys; its Backspace hands them back to
            // the listing, whose Backspace leaves the kit.
            if (kitEntry && linkoraViewer && scrollPanel) {
                linkoraViewer->setParentKeyControl(scrollPanel->findWidgetByName("cloudFolderDataView"));
                // The viewer takes the keys at once, so that Backspace leaves a kit that is
                // still downloading or cannot be shown; its first item is selected once read.
                linkoraViewer->takeKeyboard();
            }
            highlightFirstRow();
        }
    } else if (modifiers == 0 && event.key == SDLK_DELETE) {
        deleteSelection();
    } else if ((modifiers == kCommand1 || modifiers == kCommand2) && event.key == 'a') {
        selectAllItems();
    } else if ((modifiers == kCommand1 || modifiers == kCommand2) && event.key == 'v') {
        paste();
    } else if ((modifiers == kCommand1 || modifiers == kCommand2) && event.key == 'x') {
        cut();
    } else {
        handled = false;
    }
    // Handled keys do not reach the menu shortcuts as well.
    if (handled)
        event.cancel = true;
}

// ---- context menu ----

void CloudLibraryPanel::updateGridContextMenu(bool onItem)
{
    if (!gridContextMenu)
        return;
    const int n = dataView ? dataView->getSelectionCount() : 0;
    const bool item = selectedEntry && onItem;
    const bool file = item && !selectedEntry->IsFolderPlaceholder();
    // The folder picker of the save window has no status bar.
    const bool libraryPage = status != nullptr;
    const bool font = file && selectedEntry->IsFont();
    auto visible = [&](const char* name, bool on) {
        if (auto child = gridContextMenu->findItemByName(name))
            child->setVisible(on);
    };
    auto enabled = [&](const char* name, bool on) {
        if (auto child = gridContextMenu->findItemByName(name))
            child->setEnabled(on);
    };
    const bool openable = file && libraryPage && !selectedEntry->IsKit() && !font;
    for (const char* name : { "open_file", "merge_file", "merge_file_sep" })
        visible(name, openable);
    enabled("new_folder", currentFolder && !searchMode && !currentFolderInBin()
        && !hasId(currentFolder.get(), CLOUD_ID_ROOT));
    visible("new_folder_sep", n > 0);
    visible("delete", n > 0);
    visible("rename", item && !isSpecialFolder(*selectedEntry));
    visible("rename_sep", libraryPage && (file || n > 0));
    visible("retryDownload", libraryPage && (file || n > 0));
    visible("retryDownload_sep", file);
    visible("showProperties", file);
    enabled("cut", n > 0);
    enabled("paste", !clipboard.empty() && isCurrentFolderWritable(false, nullptr));
    visible("showProperties_sep", font || n > 1);
    visible("install", font || n > 1);
    if (openable) {
        if (auto open = gridContextMenu->findItemByName("open_file"))
            open->setText(formatted("explorer.open_file", selectedEntry->GetName()).c_str());
        if (auto merge = gridContextMenu->findItemByName("merge_file"))
            merge->setText(formatted("explorer.merge_file", selectedEntry->GetName()).c_str());
    }
    gridContextMenu->update(true);
}

void CloudLibraryPanel::showGridContextMenu(int x, int y, bool onItem)
{
    if (!gridContextMenu)
        return;
    updateGridContextMenu(onItem);
    // Both panels share the menu: the choice goes to the panel that shows it.
    gridContextMenu->setEventDispatcher(&gridMenuEvents);
    gridContextMenu->show(x, y, false, false);
}

void CloudLibraryPanel::onGridContextMenu(sui::EventTemplate<sui::PopupMenuItem>& event)
{
    sui::PopupMenuItem* chosen = event.source ? event.source : event.target;
    if (!chosen)
        return;
    const std::string& name = chosen->getName();
    if (name == "viewAsList" || name == "viewAsIcons") {
        setViewMode(name == "viewAsIcons");
    } else if (name == "new_folder") {
        newFolder();
    } else if (name == "rename") {
        renameSelectedEntry();
    } else if (name == "delete") {
        deleteSelection();
    } else if (name == "cut") {
        cut();
    } else if (name == "paste") {
        paste();
    } else if (name == "selectAll") {
        selectAllItems();
    } else if (name == "retryDownload") {
        retryDownloads();
    } else if (name == "showProperties") {
        showProperties();
    } else if (name == "install") {
        installFonts();
    }
    // "open_file" and "merge_file" belong to the library explorer, which listens to them itself.
}

void CloudLibraryPanel::retryDownloads()
{
    if (!library || !dataView)
        return;
    for (const auto& entry : dataView->getItemsWithFlags(Selected))
        if (!entry->IsFolderPlaceholder())
            library->DownloadData(entry, false);
    dataView->refreshAll = true;
    invalidateOwner();
}

void CloudLibraryPanel::showProperties()
{
    if (!selectedEntry || !cloudPropertiesDialog)
        return;
    cloudPropertiesDialog->open(designScreen, selectedEntry.get());
    cloudPropertiesDialog->autoSize();
    sui::engine().addScreen(cloudPropertiesDialog);
}

void CloudLibraryPanel::installFonts()
{
    if (!library || !dataView || !designScreen)
        return;
    bool requested = false;
    for (const auto& entry : dataView->getItemsWithFlags(Selected)) {
        if (!entry->IsFont())
            continue;
        // A font not on this computer yet is downloaded; the glue hands it to the installer.
        if (!designScreen->fontsInstallation.addFile(entry)) {
            library->DownloadData(entry, false);
            requested = true;
        }
    }
    if (requested) {
        dataView->refreshAll = true;
        invalidateOwner();
    }
}

void CloudLibraryPanel::onPropertiesDialogAction(sui::EventTemplate<sui::Widget>&)
{
    if (!selectedEntry || !library || !cloudPropertiesDialog || cloudPropertiesDialog->entry != selectedEntry.get())
        return;
    auto* file = dynamic_cast<CloudFileEntry*>(selectedEntry.get());
    if (!file)
        return;
    std::map<std::string, std::string> variables = cloudPropertiesDialog->changes;
    const std::string name = variables.count("filename") ? variables["filename"] : file->GetName();
    variables.erase("filename");
    if (library->index.Move(file->Modify(name.c_str(), variables))) {
        refreshFolder(true, false, false);
        library->Sync(true);
    }
}

// ---- edits ----

bool CloudLibraryPanel::isCurrentFolderWritable(bool strict, CloudEntry* entry)
{
    if (!currentFolder || hasId(currentFolder.get(), CLOUD_ID_ROOT))
        return false;
    if (strict || entry) {
        // Fonts go only into the fonts tree, and nothing else does.
        const bool font = entry && entry->IsFont();
        const auto& items = currentFolder->GetPathItems();
        const bool inFonts = !items.empty()
            && CloudUtils::StringEndsWith(items.front(), (std::string(":") + CLOUD_ID_FONTS).c_str());
        if (font != inFonts)
            return false;
    }
    return !hasId(currentFolder.get(), CLOUD_ID_PATTERNS);
}

bool CloudLibraryPanel::currentFolderHasItem(const char* name)
{
    return currentFolder && library && name && library->index.GetChildEntryByName(currentFolder, name);
}

bool CloudLibraryPanel::checkBeforeWriting(const char* name, const char* titleKey)
{
    const std::string title = titleKey ? text(titleKey) : std::string();
    const char* shownTitle = titleKey ? title.c_str() : nullptr;
    if (!isCurrentFolderWritable(true, nullptr)) {
        sui::engine().showMessageBox(0x20, text("cloud.cannot_save_here").c_str(), shownTitle);
        return false;
    }
    if (!currentFolderHasItem(name))
        return true;
    const std::string question = formatted("cloud.save_as_warning", name ? name : "");
    return sui::engine().showMessageBox(0x22, question.c_str(), shownTitle) == kYes;
}

void CloudLibraryPanel::cut()
{
    if (!dataView)
        return;
    for (const auto& entry : clipboard)
        entry->SetFlag(Cut, false);
    clipboard = dataView->cut();
    dataView->refreshAll = true;
    invalidateOwner();
}

void CloudLibraryPanel::paste()
{
    // The keyboard shortcut obeys the rule of the menu item: nothing goes where the item is
    // disabled (the library root, the patterns folder, a fonts mismatch), and the cut entries
    // stay waiting.
    if (clipboard.empty() || !library || !isCurrentFolderWritable(false, nullptr))
        return;
    auto* destination = dynamic_cast<CloudFolderEntry*>(currentFolder.get());
    if (!destination)
        return;
    bool moved = false;
    for (const auto& entry : clipboard) {
        entry->SetFlag(Cut, false);
        if (library->index.Move(entry, destination, entry->GetName().c_str()))
            moved = true;
    }
    clipboard.clear();
    if (dataView)
        dataView->resetItemsFlags(Selected | Cut);
    refreshFolder(true, true, true);
    if (moved)
        library->Sync(true);
}

void CloudLibraryPanel::deleteSelection()
{
    if (!dataView || !library)
        return;
    const auto selection = dataView->getItemsWithFlags(Selected);
    if (selection.empty())
        return;
    auto bin = recycleBin();
    auto* binFolder = dynamic_cast<CloudFolderEntry*>(bin.get());
    if (binFolder && !currentFolderInBin()) {
        // Outside the bin nothing is asked: the entries go into it, and a card says where they went.
        bool moved = false;
        for (const auto& entry : selection)
            moved = library->index.Move(entry, binFolder, entry->GetName().c_str()) || moved;
        if (moved && designScreen && designScreen->notificationManager)
            designScreen->notificationManager->showCloudNotification("libMovedToBin", "CLOUD_ID_RECYCLE_BIN");
    } else {
        // In the bin (or in a library without one) the deletion is for good: it is asked.
        const std::string question = selection.size() == 1
            ? formatted("deletePermanentlyQuestion", selection.front()->GetName())
            : formatted("libDeleteWarningPlural", std::to_string(static_cast<unsigned long>(selection.size())));
        const std::string title = text("explorer.delete");
        if (!confirmedWithNoAsDefault(question, title))
            return;
        for (const auto& entry : selection)
            library->index.Remove(entry);
    }
    refreshFolder(true, true, true);
    library->Sync(true);
}

void CloudLibraryPanel::newFolder()
{
    auto* parent = dynamic_cast<CloudFolderEntry*>(currentFolder.get());
    if (!parent || !library)
        return;
    const std::string base = text("libUntitledFolder");
    std::string candidate = base;
    for (int n = 1; library->index.GetChildEntryByName(currentFolder, candidate.c_str()); ++n)
        candidate = base + " " + std::to_string(n);
    std::shared_ptr<CloudEntry> folder = parent->CreateFolderChildEntry(candidate.c_str());
    if (!folder || !library->index.Add(folder))
        return;
    renamePending = true;
    renameEntry = folder;
    library->Sync(true);
    refreshFolder(true, true, false);
}

// ---- renaming in place ----

void CloudLibraryPanel::resumePendingRename()
{
    if (!renamePending || !dataView)
        return;
    const int index = renameEntry ? dataView->findCloudEntry(renameEntry.get()) : -1;
    if (index < 0) {
        renamePending = false;
        return;
    }
    if (dataView->highlighted != index) {
        dataView->highlighted = index;
        dataView->scrollToHighlighted = true;
    }
    selectedIndex = index;
    selectedEntry = dataView->getCloudEntryAt(index);
    selectedItem = dataView->getChildAt(index).get();
    renameSelectedEntry();
}

void CloudLibraryPanel::drawRowsOnce()
{
    for (int pass = 0; pass < 2; ++pass) {
        calculateSize(sui::Recurse);
        update();
    }
    drawChildren(scroll);
}

void CloudLibraryPanel::renameSelectedEntry()
{
    if (!dataView || !nameEditor)
        return;
    sui::Widget* shownCaption = captionOf(selectedItem);
    if (selectedIndex >= 0 && (!selectedItem || !shownCaption || shownCaption->size.x <= 0.0f)) {
        // The row has not been drawn since the listing changed: lay the panel out and draw it
        // once, to make the row and place its caption.
        drawRowsOnce();
        selectedItem = dataView->getChildAt(selectedIndex).get();
    }
    if (!selectedItem)
        return;
    renameItem = dataView->getChildPtr(selectedItem);
    if (!renameItem)
        return;
    renameEntry = selectedEntry;
    if (!renameEntry)
        return;
    sui::Widget* caption = captionOf(renameItem.get());
    const std::string shown = renameEntry->IsFolderPlaceholder() || !caption
        ? renameEntry->GetName()
        : (dynamic_cast<sui::TextLabel*>(caption) ? dynamic_cast<sui::TextLabel*>(caption)->getText()
                                                  : renameEntry->GetName());
    nameEditor->setText(shown.c_str());
    nameEditor->visibility = sui::Overlapping;
    if (caption) {
        caption->visibility = sui::Hidden;
        // Over the caption as drawn (its position relative to the editor's holder), as wide as
        // the item allows, so that a long name stays on one line while it is edited.
        if (sui::Widget* holder = nameEditor->parent) {
            constexpr float inset = 4.0f;
            float left = caption->screenPos.x;
            float width = caption->size.x;
            if (renameItem->size.x - 2.0f * inset > width) {
                left = renameItem->screenPos.x + inset;
                width = renameItem->size.x - 2.0f * inset;
            }
            const float height = nameEditor->size.y > 0.0f ? nameEditor->size.y : caption->size.y;
            // A caption with room for two lines draws a name on its first: the editor starts there.
            auto* label = dynamic_cast<sui::TextLabel*>(caption);
            const bool fromTop = label && label->getVerticalTextAlignment() == sui::AlignTop;
            const float top = fromTop ? caption->screenPos.y : caption->screenPos.y + (caption->size.y - height) / 2.0f;
            nameEditor->margins.left = left - holder->screenPos.x;
            nameEditor->margins.top = top - holder->screenPos.y;
            nameEditor->margins.leftUnit = nameEditor->margins.topUnit = sui::Unit::Px;
            nameEditor->width = width;
            nameEditor->widthUnit = sui::Unit::Px;
            nameEditor->size.x = width;
        }
    }
    sui::engine().update();
    sui::engine().setKeyboardFocus(nameEditor);
    nameEditor->selectAll();
    invalidateOwner();
}

void CloudLibraryPanel::onNameEditorKeyDown(sui::KeyboardEvent& event)
{
    if (event.key == SDLK_RETURN || event.key == kKeypadEnter) {
        sui::engine().setKeyboardFocus(nullptr);
    } else if (event.key == SDLK_ESCAPE) {
        renameEntry = nullptr;
        sui::engine().setKeyboardFocus(nullptr);
    }
}

void CloudLibraryPanel::onNameEditorFocusOut(sui::KeyboardEvent&)
{
    renamePending = false;
    if (renameEntry && nameEditor && library) {
        std::string name = trimSpaces(nameEditor->getText());
        const std::string& current = renameEntry->GetName();
        if (!name.empty() && !renameEntry->IsFolderPlaceholder() && current.find('.') != std::string::npos)
            name += extensionOf(current);
        // The entry stays in its own folder: search results list entries of folders below the
        // one shown.
        auto parent = parentOf(*renameEntry);
        auto* destination = dynamic_cast<CloudFolderEntry*>(parent.get());
        if (name.empty() || name == current || !destination) {
            renameEntry = nullptr;
        } else if (library->index.Move(renameEntry, destination, name.c_str())) {
            renameItem = nullptr;
            refreshFolder(true, true, false);
            library->Sync(true);
        } else {
            // The index refused the name: the item shows its old name again.
            renameEntry = nullptr;
        }
    }
    if (!renameEntry && renameItem)
        if (sui::Widget* caption = captionOf(renameItem.get()))
            caption->visibility = sui::Visible;
    if (nameEditor)
        nameEditor->visibility = sui::Collapsed;
    invalidateOwner();
}

