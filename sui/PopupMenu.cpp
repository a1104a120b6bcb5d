/*
 * Builds menus as trees of items and mirrors them into native menus. A menu changes its own list
 * first, then passes visible items to its impl, and a running engine is told of items that come
 * and go. A chosen item's event climbs through the parent pointers, which own nothing; the lists
 * share ownership of the items. An item's own setters change only the item, so the native menu has
 * to be brought up to date with updateChild or update.
 */
#include "sui/PopupMenu.h"

#include <algorithm>
#include <vector>

#include "core/strutil.h"
#include "sui/Engine.h"
#include "sui/SuiFile.h"
#include "sui/SuiReader.h"
#include "sui/platform/PopupMenuImpl.h"

namespace sui {

int PopupMenuItem::nextOsId = 1000;

// ---- items ----

PopupMenuItem::~PopupMenuItem() = default;

// The id is given on the first request and then kept; 0 means none yet.
uint64_t PopupMenuItem::getOsId()
{
    if (osId == 0)
        osId = nextOsId++;
    return static_cast<uint64_t>(osId);
}

std::string PopupMenuItem::getText() const
{
    // Looked up at each call, so a new language shows the next time the text is asked for. With no
    // table the key itself is returned.
    const Lang* table = Engine::language();
    if (textIsKey && table)
        return table->key(text);
    return text;
}

void PopupMenuItem::setText(const char* s)
{
    text = s ? s : "";
    textIsKey = false;
}

void PopupMenuItem::setTextKey(const char* key)
{
    text = key ? key : "";
    textIsKey = true;
}

bool PopupMenuItem::readProperties(SuiReader& reader)
{
    // readString stands to the left of the "or" so that the text is read even when textIsKey is
    // already set.
    textIsKey = reader.readString(text, "text") || textIsKey;
    reader.readString(name, "name");
    reader.readBool(checked, "checked");
    reader.readBool(radio, "radio");
    reader.readBool(enabled, "enabled");
    reader.readBool(visible, "visible");
    std::string key;
    if (reader.readString(key, "key"))
        parseKey(key);
    std::string altKey;
    if (reader.readString(altKey, "altKey"))
        parseAltKey(altKey);
    return true;
}

// parseKey writes keyCode and keyModifiers, so the main shortcut is put aside and restored.
void PopupMenuItem::parseAltKey(const std::string& key)
{
    const SDL_Keycode code = keyCode;
    const uint16_t modifiers = keyModifiers;
    parseKey(key);
    altKeyCode = keyCode;
    altKeyModifiers = keyModifiers;
    keyCode = code;
    keyModifiers = modifiers;
}

// Order and case of the tokens do not matter, and the last one that is not a modifier becomes the
// key. A name SDL does not know gives 0, which means no shortcut.
void PopupMenuItem::parseKey(const std::string& key)
{
    keyCode = 0;
    keyModifiers = 0;
    std::vector<std::string> tokens;
    strutil::splitString(key, tokens, "+- ");
    for (std::string token : tokens) {
        if (token.empty())
            continue;
        strutil::toupper(token);
        if (token == "CTRL")
            keyModifiers |= KMOD_LCTRL | KMOD_RCTRL;
        else if (token == "SHIFT")
            keyModifiers |= KMOD_LSHIFT | KMOD_RSHIFT;
        else if (token == "ALT")
            keyModifiers |= KMOD_LALT;
        else if (token == "ALTGR")
            keyModifiers |= KMOD_RALT;
        else if (token == "COMMAND")
            keyModifiers |= KMOD_LGUI | KMOD_RGUI;
        else
            keyCode = SDL_GetKeyFromName(token.c_str());
    }
}

// Ctrl, Shift and the GUI key match from either side of the keyboard, but left and right Alt are
// told apart. Modifiers must agree both ways, so Ctrl+S does not answer to Ctrl+Shift+S, while
// lock keys are ignored. The second shortcut counts only when there is a first.
bool PopupMenuItem::keyMatch(const SDL_Keysym& keysym) const
{
    auto has = [](uint16_t mods, uint16_t bits) { return (mods & bits) != 0; };
    const uint16_t m = keysym.mod;
    auto matches = [&](SDL_Keycode code, uint16_t modifiers) {
        return code != 0 && keysym.sym == code && has(m, KMOD_CTRL) == has(modifiers, KMOD_CTRL)
            && has(m, KMOD_SHIFT) == has(modifiers, KMOD_SHIFT)
            && (m & (KMOD_LALT | KMOD_RALT)) == (modifiers & (KMOD_LALT | KMOD_RALT))
            && has(m, KMOD_GUI) == has(modifiers, KMOD_GUI);
    };
    return matches(keyCode, keyModifiers) || (keyCode != 0 && matches(altKeyCode, altKeyModifiers));
}

std::string PopupMenuItem::getKeyText() const
{
    if (keyCode == 0)
        return {};
    std::string s;
    if (keyModifiers & KMOD_CTRL)
        s += "Ctrl";
    if (keyModifiers & KMOD_SHIFT)
        s += "+Shift";
    if (keyModifiers & KMOD_LALT)
        s += "+Alt";
    if (keyModifiers & KMOD_RALT)
        s += "+AltGr";
    if (keyModifiers & KMOD_GUI)
        s += "+Command";
    // Each modifier but Ctrl brings its own plus, so Shift with S yields "+Shift+S" and F5 alone
    // "+F5"; the leading plus is dropped below.
    s += "+";
    s += SDL_GetKeyName(keyCode);
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    return s;
}

MenuEventDispatcher* PopupMenuItem::getEventDispatcher()
{
    if (!dispatcher) {
        ownDispatcher = std::make_unique<MenuEventDispatcher>(this);
        dispatcher = ownDispatcher.get();
    }
    return dispatcher;
}

// The given dispatcher is not owned and must stay alive while it is set here. Listeners on the
// item's own dispatcher go with it; after null, getEventDispatcher makes a new one.
void PopupMenuItem::setEventDispatcher(MenuEventDispatcher* d)
{
    ownDispatcher.reset();
    dispatcher = d;
}

void PopupMenuItem::onSelected(MenuEvent& event)
{
    // The target stays the chosen item while the menus above handle the event.
    if (event.phase == MenuEvent::AtTarget)
        event.target = this;
    // Keep the items alive while listeners run: a listener may remove them from their menus.
    std::vector<std::shared_ptr<PopupMenuItem>> alive;
    for (PopupMenuItem* item = this; item; item = item->parent) {
        if (auto self = item->weak_from_this().lock())
            alive.push_back(self);
        if (item->dispatcher) {
            item->dispatcher->run(event);
            if (event.level > 101)
                return;
        }
        // A level above 100 ends the climb, so no menu higher up sees the event. Otherwise parent
        // is read only after the listeners ran, and an item they removed from its menu bubbles no
        // further.
        if (event.level > 100)
            return;
        event.phase = MenuEvent::Bubbling;
    }
}

// ---- menus ----

PopupMenu::PopupMenu() : impl(std::make_unique<PopupMenuImpl>(false)) {}

PopupMenu::PopupMenu(SuiReader& reader)
{
    // The impl needs to know at its creation whether this is a main menu, so "main" is read ahead
    // of the other properties.
    bool isMain = false;
    reader.readBool(isMain, "main");
    impl = std::make_unique<PopupMenuImpl>(isMain);
}

PopupMenu::~PopupMenu()
{
    // This needs impl, so it comes first. It also clears parent in items that others still hold.
    removeChildren();
    impl.reset();
}

uint64_t PopupMenu::getOsId() { return impl->getId(); }

void PopupMenu::makeMain() { impl->makeMain(); }

void PopupMenu::show(int x, int y, bool a, bool b) { impl->show(*this, x, y, a, b); }

bool PopupMenu::readProperties(SuiReader& reader)
{
    PopupMenuItem::readProperties(reader);
    reader.readString(id, "id");
    readChildren(reader);
    return true;
}

void PopupMenu::readChildren(SuiReader& reader)
{
    std::string defaultTextKey;
    reader.readString(defaultTextKey, "defaultTextKey");
    bool defaultRadio = false;
    reader.readBool(defaultRadio, "defaultRadio");
    for (auto child = reader.readFirstValue("children"); child; child = reader.readNextValue()) {
        // A shared menu of the module, by id; it bubbles to none of the menus that list it.
        if (auto shared = child->externalMenuItem()) {
            addChild(shared);
            // Cleared only now because addChild sets it.
            shared->parent = nullptr;
            continue;
        }
        // A string that names no menu of the module has nothing to add.
        if (!child->hasProperty("text") && !child->hasProperty("name") && !child->hasProperty("children"))
            continue;
        // A sub-menu or an item.
        std::shared_ptr<PopupMenuItem> entry;
        if (child->hasProperty("children"))
            entry = std::make_shared<PopupMenu>();
        else
            entry = std::make_shared<PopupMenuItem>();
        // The entry reads its own properties, radio by default when the menu says so.
        entry->radio = defaultRadio;
        // Done before addChild, which tests visible and hands the item to the native menu.
        entry->readProperties(*child);
        // Text from the key pattern.
        if (!defaultTextKey.empty() && entry->text.empty() && !entry->name.empty()) {
            // With the pattern "menu.*", an entry named "open" that has no text gets the key
            // "menu.open".
            std::string key = defaultTextKey;
            strutil::replace(key, "*", entry->name);
            entry->text = key;
            entry->textIsKey = true;
        }
        // The entry joins the menu.
        addChild(entry);
    }
}

void PopupMenu::addChild(const std::shared_ptr<PopupMenuItem>& item)
{
    if (!item)
        return;
    items.push_back(item);
    item->parent = this;
    if (item->visible)
        impl->addChild(item.get());
    // Menus are built before an engine starts and outlive it: only a running one tracks items.
    if (Engine::running())
        engine().registerPopupMenuItem(item);
}

void PopupMenu::removeChild(const std::shared_ptr<PopupMenuItem>& item)
{
    if (!item || item->parent != this)
        return;
    items.remove(item);
    item->parent = nullptr;
    if (item->visible)
        impl->removeChild(item.get());
    if (Engine::running())
        engine().unregisterPopupMenuItem(item);
}

void PopupMenu::removeChildren()
{
    // The parent is not tested as in removeChild, so shared menus, which have none, are taken out
    // too.
    for (auto& item : items) {
        item->parent = nullptr;
        if (item->visible)
            impl->removeChild(item.get());
        if (Engine::running())
            engine().unregisterPopupMenuItem(item);
    }
    items.clear();
}

void PopupMenu::updateChild(const std::shared_ptr<PopupMenuItem>& item)
{
    if (item)
        impl->updateChild(item.get());
}

void PopupMenu::update(bool rebuild)
{
    if (rebuild) {
        // All items are taken out first, whatever visible says now, as it may have changed since
        // they were added. Adding them again in list order keeps the native order the same as the
        // list's.
        for (auto& item : items)
            impl->removeChild(item.get());
        for (auto& item : items) {
            // The cast relies on hasChildren being true for a PopupMenu only. A sub-menu is
            // rebuilt before it is added again.
            if (item->hasChildren())
                static_cast<PopupMenu*>(item.get())->update(true);
            if (item->visible)
                impl->addChild(item.get());
        }
        return;
    }
    for (auto& item : items) {
        impl->updateChild(item.get());
        if (item->hasChildren())
            static_cast<PopupMenu*>(item.get())->update(false);
    }
}

bool PopupMenu::isChildChecked(const std::string& childName) const
{
    auto item = findItemByName(childName);
    return item && item->checked;
}

bool PopupMenu::isChildEnabled(const std::string& childName) const
{
    auto item = findItemByName(childName);
    return item && item->enabled;
}

void PopupMenu::setChildEnabled(const std::string& childName, bool on)
{
    if (auto item = findItemByName(childName)) {
        item->enabled = on;
        impl->updateChild(item.get());
    }
}

// Searches the direct items only, not those of sub-menus, and returns the first match or null.
std::shared_ptr<PopupMenuItem> PopupMenu::findItemByName(const std::string& childName) const
{
    for (const auto& item : items)
        if (item->name == childName)
            return item;
    return nullptr;
}

void PopupMenu::setChildChecked(const std::string& childName, bool on)
{
    // The last direct item of that name.
    auto found = items.end();
    for (auto it = items.begin(); it != items.end(); ++it)
        if ((*it)->name == childName)
            found = it;
    if (found == items.end())
        return;
    PopupMenuItem* item = found->get();
    item->checked = on;
    if (!item->radio) {
        impl->updateChild(item);
        return;
    }
    // Its radio run: the consecutive radio items around it.
    auto first = found;
    while (first != items.begin() && (*std::prev(first))->radio)
        --first;
    auto last = found;
    while (std::next(last) != items.end() && (*std::next(last))->radio)
        ++last;
    // With radio items A and B, a plain item and then radio item C, checking B clears A and leaves
    // C alone. The run includes last, so the loop ends after handling it. Switching a radio item
    // off leaves the whole run unchecked, and the native menu is then passed null.
    for (auto it = first;; ++it) {
        if (it != found)
            (*it)->checked = false;
        if (it == last)
            break;
    }
    impl->updateRadioChildren(first->get(), last->get(), on ? item : nullptr);
}

// ---- description files ----

void PopupMenu::installMenuBuilder()
{
    // The constructor takes "main" from the reader and readProperties the rest; the id goes back
    // to the caller through menuId.
    SuiFile::setMenuBuilder([](SuiReader& reader, std::string& menuId) -> std::shared_ptr<PopupMenuItem> {
        auto menu = std::make_shared<PopupMenu>(reader);
        menu->readProperties(reader);
        menuId = menu->id;
        return menu;
    });
}

}  // namespace sui
