#include "cloudui/ModelKitViewer.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <vector>

#include "formats3d/archive/LinkoraData.h"
#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/SuiReader.h"
#include "sui/TextLabel.h"

namespace {

constexpr int kKeyBackspace = 8;
constexpr int kKeyReturn = 13;
constexpr int kKeyPadEnter = 0x40000058;
constexpr int kKeyHome = 0x4000004A;
constexpr int kKeyEnd = 0x4000004D;
constexpr int kKeyPageUp = 0x4000004B;
constexpr int kKeyPageDown = 0x4000004E;
constexpr int kKeyRight = 0x4000004F;
constexpr int kKeyLeft = 0x40000050;
constexpr int kKeyDown = 0x40000051;
constexpr int kKeyUp = 0x40000052;

// Shift and Control, either side.
constexpr int kShiftOrControl = 0x00C3;

void setUserValue(sui::Widget& widget, size_t value)
{
    widget.userData = reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

size_t userValue(const sui::Widget* widget)
{
    return widget ? static_cast<size_t>(reinterpret_cast<intptr_t>(widget->userData)) : 0;
}

void setVisibility(sui::Widget* widget, int visibility)
{
    if (widget)
        widget->visibility = visibility;
}

// For an event bubbling up to a container from one of its descendants: the container's direct
// child on the way from the event's source; null for any other phase.
sui::Widget* childOnTheWay(const sui::Event& event)
{
    if (event.phase != sui::Event::Bubbling || !event.target)
        return nullptr;
    sui::Widget* w = event.source;
    while (w && w->parent != event.target)
        w = w->parent;
    return w;
}

LinkoraViewer* viewerOf(sui::Event& event)
{
    return static_cast<LinkoraViewer*>(event.data);
}

void onKeyDownThunk(sui::Event& event)
{
    viewerOf(event)->onKeyDown(static_cast<sui::KeyboardEvent&>(event));
}

void onTouchEndThunk(sui::Event& event)
{
    viewerOf(event)->onTouchEnd(static_cast<sui::TouchEvent&>(event));
}

void onEnvironmentClickThunk(sui::Event& event)
{
    viewerOf(event)->onEnviromentsFolderClick(static_cast<sui::TouchEvent&>(event));
}

void onFolderPressThunk(sui::Event& event)
{
    viewerOf(event)->onFolderTouchStart(static_cast<sui::TouchEvent&>(event));
}

void onFolderDoubleClickThunk(sui::Event& event)
{
    viewerOf(event)->onFolderDoubleTap(static_cast<sui::TouchEvent&>(event));
}

// The indices of names in the order a reader expects (the kit lists them as the disk does),
// case ignored for ASCII letters; `skipFirst` keeps index 0 in front (the kit's root folder).
template <class Name>
std::vector<size_t> displayOrder(size_t count, const Name& nameAt, bool skipFirst)
{
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const auto first = order.begin() + (skipFirst && count > 0 ? 1 : 0);
    std::stable_sort(first, order.end(), [&](size_t a, size_t b) { return lower(nameAt(a)) < lower(nameAt(b)); });
    return order;
}

// An item's place inside the folders container, whatever the scrolling and whether it is drawn:
// its position in its folder plus the folder's position.
CIwFVec2 placeOf(const sui::Widget* item)
{
    CIwFVec2 place = item->pos;
    if (item->parent)
        place += item->parent->pos;
    return place;
}

// The three keyboard metrics. The row key is the item's top plus one, so that the first row,
// which may lie at 0, still forms a group of its own.
int rowMetric(sui::Widget* item, long& key)
{
    const CIwFVec2 place = placeOf(item);
    key = static_cast<long>(place.y) + 1;
    return static_cast<int>(place.x);
}

int itemMetric(sui::Widget* item, long& key)
{
    key = static_cast<long>(reinterpret_cast<intptr_t>(item));
    return 0;
}

int folderMetric(sui::Widget* item, long& key)
{
    key = static_cast<long>(reinterpret_cast<intptr_t>(item->parent));
    return 0;
}

}  // namespace

LinkoraViewer::~LinkoraViewer() = default;

void LinkoraViewer::registerWidgetClass()
{
    if (!sui::Engine::isClassRegistered("LinkoraViewer"))
        sui::Engine::registerClass<LinkoraViewer>("LinkoraViewer");
}

bool LinkoraViewer::readProperties(sui::SuiReader& reader)
{
    sui::Container::readProperties(reader);
    reader.readRefWidget(gridItemTemplate, "gridItemTemplate", nullptr);
    reader.readRefWidget(listItemTemplate, "listItemTemplate", nullptr);
    reader.readRefWidget(selectedItemStyle, "selectedItemStyle", nullptr);
    reader.readRefWidget(linkorasEnvironmentTemplate, "linkorasEnvironmentTemplate", nullptr);
    reader.readRefWidget(linkorasFolderCaptionTemplate, "linkorasFolderCaptionTemplate", nullptr);
    reader.readRefWidget(linkorasFolderTemplate, "linkorasFolderTemplate", nullptr);
    return true;
}

void LinkoraViewer::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<LinkoraViewer*>(target);
    if (!t || t == this)
        return;
    *t = *this;
    for (auto& c : t->children)
        if (c)
            c->parent = t;
}

std::shared_ptr<sui::Widget> LinkoraViewer::_clone() const
{
    return std::make_shared<LinkoraViewer>(*this);
}

void LinkoraViewer::init(DesignScreen*)
{
    progress = panels::child<sui::Container>(this, "progress");
    progressBar = panels::child<sui::ProgressBar>(progress, "progressBar");
    scrollPanel = panels::child<sui::Container>(this, "scrollPanel");
    foldersContainer = panels::child<sui::Container>(scrollPanel, "foldersContainer");
    enviromentsFolder = panels::child<sui::Container>(this, "enviromentsFolder");
    // A clone shares its template's listener list: start afresh so that only this viewer's
    // listeners remain.
    setEventDispatcher(nullptr);
    addListener(sui::EventCode::KeyDown, &onKeyDownThunk, this);
    addListener(sui::EventCode::Release, &onTouchEndThunk, this);
    if (enviromentsFolder)
        enviromentsFolder->addListener(sui::EventCode::Click, &onEnvironmentClickThunk, this);
    if (!progress || !progressBar || !scrollPanel || !foldersContainer || !enviromentsFolder)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The model-kit viewer lacks some of its parts");
}

bool LinkoraViewer::kitRead() const
{
    return kit && kit->currentState() == LinkoraData::Read;
}

bool LinkoraViewer::kitHasEnvironments() const
{
    return kitRead() && !kit->environments.scenes.empty();
}

bool LinkoraViewer::kitIsEmpty() const
{
    if (!kitRead() || kitHasEnvironments())
        return false;
    return std::all_of(kit->folders.begin(), kit->folders.end(),
                       [](const LinkoraFolder& folder) { return folder.scenes.empty(); });
}

bool LinkoraViewer::initItems(std::shared_ptr<LinkoraData> data)
{
    select(nullptr);
    selectedPath = filesystem::path();
    // Another kit object over the same folder must not go on unpacking beside the new one.
    if (kit && kit != data)
        kit->close();
    kit = std::move(data);
    const bool ok = kit && kit->open();
    // The items of a kit shown before must not stay behind the progress area, where the keys
    // would still step through them.
    if (!ok || !kitRead())
        populate();
    if (!ok) {
        showProgress(true);
        showProgressText("vKitDownloading", true);
    } else if (kitRead()) {
        showContent();
        populate();
    } else {
        showProgress(true);
        showProgressText("vKitDownloading", true);
        if (progressBar)
            progressBar->setIndeterminate(true);
        setVisibility(panels::child<sui::Widget>(progress, "progressText"), sui::Hidden);
    }
    invalidateWindow();
    return ok;
}

void LinkoraViewer::showDownloading()
{
    showProgress(true);
    showProgressText("vKitDownloading", true);
    invalidateWindow();
}

void LinkoraViewer::showError(const char* key)
{
    showProgress(true);
    showProgressText(key, false);
    invalidateWindow();
}

void LinkoraViewer::updateDownloadProgress(float fraction)
{
    if (!progressBar)
        return;
    progressBar->setIndeterminate(false);
    progressBar->setValue(fraction);
    invalidateWindow();
}

void LinkoraViewer::close()
{
    if (kit)
        kit->close();
}

void LinkoraViewer::showContent()
{
    // A kit with nothing to show says so in words rather than leaving the page blank.
    if (kitIsEmpty()) {
        setVisibility(enviromentsFolder, sui::Collapsed);
        setVisibility(scrollPanel, sui::Collapsed);
        setVisibility(progress, sui::Visible);
        showProgressText("msgKitEmpty", false);
        emptyShown = true;
        return;
    }
    emptyShown = false;
    setVisibility(enviromentsFolder, kitHasEnvironments() ? sui::Visible : sui::Collapsed);
    setVisibility(scrollPanel, sui::Visible);
    setVisibility(progress, sui::Collapsed);
}

void LinkoraViewer::showProgress(bool show)
{
    if (!show) {
        showContent();
        return;
    }
    emptyShown = false;
    setVisibility(enviromentsFolder, sui::Collapsed);
    setVisibility(scrollPanel, sui::Collapsed);
    setVisibility(progress, sui::Visible);
}

void LinkoraViewer::invalidateWindow()
{
    sui::Widget* top = this;
    while (top->parent)
        top = top->parent;
    if (auto* window = dynamic_cast<sui::Screen*>(top))
        window->invalidate();
    sui::Engine::requestUpdate();
}

void LinkoraViewer::showProgressText(const char* key, bool barShown)
{
    auto* text = panels::child<sui::TextLabel>(progress, "progressText");
    if (text && key) {
        text->setTextKey(key);
        text->visibility = sui::Visible;
    }
    setVisibility(progressBar, barShown ? sui::Visible : sui::Collapsed);
}

bool LinkoraViewer::fitFolderHeights()
{
    // A grid learns how many rows it has only while it places its items, after its parent has
    // placed the grids one under another with their heights of before; each folder therefore
    // gets the fixed height of its rows as they were last placed, and the window is laid out
    // again when one changed (a new kit, another width).
    bool changed = false;
    if (!foldersContainer)
        return false;
    for (const auto& child : foldersContainer->children) {
        auto* folder = dynamic_cast<sui::Container*>(child.get());
        if (!folder || !folder->isGrid() || folder->children.empty())
            continue;
        float top = 1e9f;
        float bottom = 0.0f;
        for (const auto& item : folder->children) {
            top = std::min(top, item->pos.y - item->margins.start(true, folder->size));
            bottom = std::max(bottom, item->pos.y + item->size.y + item->margins.end(true, folder->size));
        }
        const float needed = std::ceil(bottom - top + folder->padding.start(true, folder->size)
                                       + folder->padding.end(true, folder->size));
        if (needed > 0 && (folder->heightUnit != sui::Unit::Px || std::fabs(needed - folder->height) > 0.5f)) {
            folder->height = needed;
            folder->heightUnit = sui::Unit::Px;
            changed = true;
        }
    }
    return changed;
}

void LinkoraViewer::draw()
{
    sui::Container::draw();
    if (fitFolderHeights())
        invalidateWindow();
    // A kit whose archive could not be unpacked says so instead of waiting for ever.
    if (kit && kit->unpackFailed.load(std::memory_order_acquire)) {
        discardDamagedArchive();
        if (progressBar && progressBar->isDrawn()) {
            showError("msgKitDamaged");
            return;
        }
    }
    const bool ready = kitRead();
    // The worker's progress shows on no widget: while it unpacks or reads, the frames that poll
    // it are asked for here.
    if (kit && !ready && !kit->unpackFailed.load(std::memory_order_acquire) && sui::Engine::running()) {
        const int32_t state = kit->currentState();
        if (state == LinkoraData::Packed || state == LinkoraData::Unpacked || state == LinkoraData::Reading)
            sui::engine().requestRedraw();
    }
    // An empty kit's words stand where its content would.
    const bool shown = emptyShown
        || (scrollPanel && scrollPanel->isDrawn() && scrollPanel->size.x > 0 && scrollPanel->size.y > 0);
    if (shown == ready)
        return;
    if (shown) {
        showProgress(true);
    } else {
        populate();
        showContent();
    }
    invalidateWindow();
}

void LinkoraViewer::populate()
{
    if (!foldersContainer || !enviromentsFolder)
        return;
    foldersContainer->removeChildren();
    const std::shared_ptr<sui::Widget> empty = enviromentsFolder->findWidgetByName("empty");
    enviromentsFolder->removeChildren();
    if (empty)
        enviromentsFolder->addChild(empty);
    select(nullptr);
    pressedItem = nullptr;
    items.clear();
    if (!kitRead() || !gridItemTemplate || !linkorasFolderTemplate)
        return;

    sui::Engine* engine = sui::Engine::running() ? &sui::engine() : nullptr;
    const auto folderOrder = displayOrder(kit->folders.size(), [&](size_t k) { return kit->folders[k].name; },
                                          !kit->folders.empty() && kit->folders.front().name.empty());
    for (const size_t k : folderOrder) {
        const LinkoraFolder& folder = kit->folders[k];
        if (folder.scenes.empty())
            continue;
        const filesystem::path folderPath = folder.name.empty() ? kit->unpackFolder : kit->unpackFolder / folder.name;
        auto folderWidget = std::dynamic_pointer_cast<sui::Container>(linkorasFolderTemplate->clone());
        if (!folderWidget)
            continue;
        setUserValue(*folderWidget, k);
        if (!folder.name.empty()) {
            if (linkorasFolderCaptionTemplate) {
                auto caption = linkorasFolderCaptionTemplate->clone();
                if (auto* label = dynamic_cast<sui::TextLabel*>(caption.get()))
                    label->setText(folder.name);
                foldersContainer->addChild(caption);
            }
            foldersContainer->addChild(folderWidget);
        } else {
            foldersContainer->addChildAt(folderWidget, 0);
        }
        folderWidget->addListener(sui::EventCode::Press, &onFolderPressThunk, this);
        folderWidget->addListener(sui::EventCode::DoubleClick, &onFolderDoubleClickThunk, this);
        for (const size_t i : displayOrder(folder.scenes.size(), [&](size_t n) { return folder.scenes[n]; }, false)) {
            auto item = gridItemTemplate->clone();
            setUserValue(*item, i);
            if (auto* container = dynamic_cast<sui::Container*>(item.get())) {
                if (auto* caption = panels::child<sui::TextLabel>(container, "caption"))
                    caption->setText(folder.scenes[i]);
                auto* thumbnail = panels::child<sui::Image>(container, "thumbnail");
                if (thumbnail && engine)
                    thumbnail->setImage(engine->getImage((folderPath / folder.scenes[i]).str()));
            }
            folderWidget->addChild(item);
            items.push_back(item);
        }
    }

    if (!kit->environments.scenes.empty() && linkorasEnvironmentTemplate) {
        const filesystem::path environmentPath = kit->unpackFolder / kit->environments.name;
        const auto& scenes = kit->environments.scenes;
        for (const size_t i : displayOrder(scenes.size(), [&](size_t n) { return scenes[n]; }, false)) {
            auto environment = linkorasEnvironmentTemplate->clone();
            setUserValue(*environment, i);
            environment->name.clear();
            environment->toolTip = kit->environments.scenes[i];
            if (auto* image = dynamic_cast<sui::Image*>(environment.get()); image && engine)
                image->setImage(engine->getImage((environmentPath / kit->environments.scenes[i]).str()));
            enviromentsFolder->addChild(environment);
        }
        enviromentsFolder->visibility = sui::Visible;
    } else {
        enviromentsFolder->visibility = sui::Collapsed;
    }

    if (!items.empty() && !parentKeyControl.expired())
        takeKeyboard();
    invalidateWindow();
}

void LinkoraViewer::takeKeyboard()
{
    if (!items.empty())
        select(items.front().get());
    auto* owner = dynamic_cast<sui::Container*>(parent);
    if (sui::Engine::running() && owner)
        sui::engine().setKeyboardFocus(owner->getChildPtr(this));
}

void LinkoraViewer::select(sui::Widget* item)
{
    if (selectedItem && gridItemTemplate)
        selectedItem->copyStyleFrom(gridItemTemplate.get());
    selectedItem = item;
    if (!item) {
        selectedPath = filesystem::path();
        return;
    }
    if (selectedItemStyle)
        item->copyStyleFrom(selectedItemStyle.get());
    if (foldersContainer)
        foldersContainer->scrollTo(item);
    const size_t k = userValue(item->parent);
    const size_t i = userValue(item);
    if (!kitRead() || k >= kit->folders.size() || i >= kit->folders[k].scenes.size()) {
        selectedPath = filesystem::path();
        return;
    }
    const LinkoraFolder& folder = kit->folders[k];
    const filesystem::path folderPath = folder.name.empty() ? kit->unpackFolder : kit->unpackFolder / folder.name;
    selectedPath = folderPath / (folder.scenes[i] + ".y3d");
    invalidateWindow();
}

void LinkoraViewer::selectNextItem(bool backward, const std::function<int(sui::Widget*, long&)>& metric)
{
    sui::Widget* current = selectedItem;
    if (!current || items.empty())
        return;
    auto at = items.begin();
    while (at != items.end() && at->get() != current)
        ++at;
    if (at == items.end() || (backward && at == items.begin()))
        return;

    long currentKey = 0;
    const int currentMeasure = metric(current, currentKey);
    bool groupOpen = false;
    long group = 0;
    sui::Widget* candidate = nullptr;
    long best = LONG_MAX;
    while (true) {
        sui::Widget* w = at->get();
        long key = 0;
        const int measure = metric(w, key);
        if (groupOpen && key != group) {
            if (candidate && candidate != current)
                select(candidate);
            return;
        }
        if (groupOpen || (key != 0 && key != currentKey)) {
            groupOpen = true;
            group = key;
            const long d = static_cast<long>(currentMeasure) - measure;
            if (d == 0) {
                select(w);
                return;
            }
            if (d < best) {
                best = d;
                candidate = w;
            }
        }
        const bool last = backward ? at == items.begin() : std::next(at) == items.end();
        if (last) {
            if (w != current)
                select(w);
            return;
        }
        if (backward)
            --at;
        else
            ++at;
    }
}

void LinkoraViewer::discardDamagedArchive()
{
    // The worker has finished with the archive once it reported the failure, and has removed
    // what it unpacked; the kit then counts as not downloaded. Should part of the unpack folder
    // have stayed, the archive stays too: the next open unpacks again (clearing the folder first)
    // instead of reading a half copy as the kit.
    const std::string archive = kit->archivePath.str();
    struct stat left {};
    if (archive.empty() || !filesystem::is_regular_file(kit->archivePath) || stat(kit->unpackFolder.str().c_str(), &left) == 0)
        return;
    if (std::remove(archive.c_str()) != 0)
        SDL_Log("Kit '%s': the damaged archive %s cannot be removed\n", kit->name.c_str(), archive.c_str());
    else
        SDL_Log("Kit '%s': the damaged archive is removed; the next open downloads it again\n", kit->name.c_str());
}

void LinkoraViewer::dispatchAction()
{
    sui::Event action(sui::EventCode::Action);
    dispatch(action, sui::Event::AtTarget);
}

void LinkoraViewer::onKeyDown(sui::KeyboardEvent& event)
{
    // Backspace leaves the kit also while it downloads or when it cannot be shown.
    if (event.key == kKeyBackspace) {
        if (auto control = parentKeyControl.lock()) {
            if (sui::Engine::running())
                sui::engine().setKeyboardFocus(control);
            control->dispatch(event, sui::Event::AtTarget);
        }
        return;
    }
    if (items.empty())
        return;
    switch (event.key) {
    case kKeyReturn:
    case kKeyPadEnter:
        dispatchAction();
        break;
    case kKeyHome:
        select(items.front().get());
        break;
    case kKeyEnd:
        select(items.back().get());
        break;
    case kKeyPageUp:
    case kKeyPageDown:
        selectNextItem(event.key == kKeyPageUp, &folderMetric);
        break;
    case kKeyRight:
    case kKeyLeft:
        selectNextItem(event.key == kKeyLeft, &itemMetric);
        break;
    case kKeyDown:
    case kKeyUp:
        selectNextItem(event.key == kKeyUp, &rowMetric);
        break;
    default:
        break;
    }
}

void LinkoraViewer::onTouchEnd(sui::TouchEvent&)
{
    auto* owner = dynamic_cast<sui::Container*>(parent);
    if (owner && sui::Engine::running())
        sui::engine().setKeyboardFocus(owner->getChildPtr(this));
}

void LinkoraViewer::onEnviromentsFolderClick(sui::TouchEvent& event)
{
    sui::Widget* choice = childOnTheWay(event);
    if (!choice)
        return;
    if (!choice->name.empty()) {
        // The named choice ("empty") is a bare file name that the explorer reads as "no environment".
        selectedPath = filesystem::path(choice->name + ".y3e");
    } else {
        const size_t i = userValue(choice);
        if (!kitRead() || i >= kit->environments.scenes.size())
            return;
        selectedPath = kit->unpackFolder / kit->environments.name / (kit->environments.scenes[i] + ".y3e");
    }
    dispatchAction();
}

void LinkoraViewer::onItemHit()
{
    dispatchAction();
}

void LinkoraViewer::onFolderTouchStart(sui::TouchEvent& event)
{
    // While the press bubbles up, the folder is the event's target and the pressed widget its
    // source; the item is the folder's child on the way between them.
    sui::Widget* item = childOnTheWay(event);
    pressedItem = item;
    if (!item)
        return;
    if (event.buttons == 1 || (SDL_GetModState() & kShiftOrControl) == 0)
        select(item);
}

void LinkoraViewer::onFolderDoubleTap(sui::TouchEvent&)
{
    dispatchAction();
}
