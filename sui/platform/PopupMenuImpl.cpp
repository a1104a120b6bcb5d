#include "sui/platform/PopupMenuImpl.h"

#include <algorithm>
#include <set>

#include "core/strutil.h"
#include "sui/Engine.h"
#include "sui/MenuPanel.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"

namespace sui {

namespace {

// Live menus by handle: a tag that names a destroyed menu is never followed.
std::set<const PopupMenuImpl*>& liveMenus()
{
    static std::set<const PopupMenuImpl*> menus;
    return menus;
}

PopupMenuImpl* g_mainMenu = nullptr;

}  // namespace

PopupMenuImpl::PopupMenuImpl(bool main_) : main(main_), attachedToMain(main_) { liveMenus().insert(this); }

PopupMenuImpl::~PopupMenuImpl()
{
    liveMenus().erase(this);
    if (g_mainMenu == this)
        g_mainMenu = nullptr;
}

PopupMenuImpl* PopupMenuImpl::mainMenu() { return g_mainMenu; }

PopupMenuImpl* PopupMenuImpl::fromId(uint64_t id)
{
    auto* p = reinterpret_cast<const PopupMenuImpl*>(static_cast<uintptr_t>(id));
    return liveMenus().count(p) ? const_cast<PopupMenuImpl*>(p) : nullptr;
}

void PopupMenuImpl::makeMain()
{
    // A system menu bar would bring an application menu of its own, which the new bar takes over
    // as its first entry. This platform has none: the bar holds the toolkit's menus alone, and
    // the application's own File menu carries Quit.
    g_mainMenu = this;
    ++revision;
}

std::string PopupMenuImpl::childText(PopupMenuItem& item)
{
    std::string t = item.getText();
    strutil::replace(t, "&", "");
    return t;
}

void PopupMenuImpl::applyState(NativeItem& native, PopupMenuItem& item)
{
    native.enabled = item.isEnabled();
    native.hidden = !item.isVisible();
    native.on = item.isChecked();
    if (!native.separator)
        native.title = childText(item);
    if (native.submenu)
        native.submenu->title = native.title;
    ++revision;
}

PopupMenuImpl::NativeItem* PopupMenuImpl::findTag(uint64_t tag)
{
    auto it = std::find_if(items.begin(), items.end(), [&](const NativeItem& n) { return n.tag == tag; });
    return it == items.end() ? nullptr : &*it;
}

void PopupMenuImpl::addChild(PopupMenuItem* item)
{
    if (!item)
        return;
    // A "-" text makes a separator, anything else a plain item.
    NativeItem native;
    native.separator = item->getText() == "-";
    // The tag that names the item when the menu bar reports a choice.
    native.tag = item->getOsId();
    // Key equivalent, shown only: the engine matches shortcuts itself.
    if (item->getKeyCode() != 0) {
        native.keyEquivalent = SDL_GetKeyName(item->getKeyCode());
        strutil::tolower(native.keyEquivalent);
    }
    const uint16_t mods = item->getKeyModifiers();
    if (mods & KMOD_CTRL)
        native.keyMask |= Command;
    if (mods & KMOD_GUI)
        native.keyMask |= Control;
    if (mods & (KMOD_LALT | KMOD_RALT))
        native.keyMask |= Option;
    if (mods & KMOD_SHIFT)
        native.keyMask |= Shift;
    native.shortcutText = item->getKeyText();
    // State, and the sub-menu of a menu.
    applyState(native, *item);
    if (item->hasChildren()) {
        if (PopupMenuImpl* sub = fromId(item->getOsId())) {
            native.submenu = sub;
            sub->title = native.title;
            if (attachedToMain)
                sub->setAttachedToMain(true);
        }
    }
    // Its enabled and checked state, then the item joins the native menu.
    applyState(native, *item);
    items.push_back(std::move(native));
}

void PopupMenuImpl::updateChild(PopupMenuItem* item)
{
    if (!item)
        return;
    if (NativeItem* native = findTag(item->getOsId()))
        applyState(*native, *item);
}

void PopupMenuImpl::removeChild(PopupMenuItem* item)
{
    if (!item)
        return;
    uint64_t tag = item->getOsId();
    auto it = std::find_if(items.begin(), items.end(), [&](const NativeItem& n) { return n.tag == tag; });
    if (it != items.end()) {
        items.erase(it);
        ++revision;
    }
}

void PopupMenuImpl::updateRadioChildren(PopupMenuItem* first, PopupMenuItem* last, PopupMenuItem* selecting)
{
    if (!first || !last)
        return;
    const uint64_t firstTag = first->getOsId();
    const uint64_t lastTag = last->getOsId();
    const uint64_t selected = selecting ? selecting->getOsId() : 0;
    auto it = std::find_if(items.begin(), items.end(), [&](const NativeItem& n) { return n.tag == firstTag; });
    for (; it != items.end(); ++it) {
        it->on = selecting && it->tag == selected;
        if (it->tag == lastTag)
            break;
    }
    ++revision;
}

void PopupMenuImpl::show(PopupMenu&, int x, int y, bool, bool)
{
    // Window coordinates with the origin at the top left are what the toolkit uses as well.
    MenuPanel::open(*this, x, y);
}

// Every menu this platform opens is drawn by the toolkit, so each gets the notification, attached
// to the bar or not; handlers rely on it to fill their items before they show.
void PopupMenuImpl::menuNeedsUpdate()
{
    engine().dispatchPopupMenuEvent(getId(), EventCode::MenuOpening);
}

void PopupMenuImpl::doAction(uint64_t tag) { Engine::performMenuAction(static_cast<int>(tag)); }

}  // namespace sui
