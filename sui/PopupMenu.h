#pragma once

#include <SDL.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "sui/Event.h"

namespace sui {

class PopupMenu;
class PopupMenuImpl;
class SuiReader;

using MenuEvent = EventTemplate<class PopupMenuItem>;
using MenuEventDispatcher = EventDispatcherTemplate<PopupMenuItem>;

// One entry of a menu: text (literal or a language key), check and radio state, an optional
// key shortcut, and listeners that receive type 0 when it is chosen. Held by shared pointers;
// the engine keeps weak references for shortcuts and native ids.
class PopupMenuItem : public std::enable_shared_from_this<PopupMenuItem> {
public:
    PopupMenuItem() = default;
    explicit PopupMenuItem(const char* name_) : name(name_ ? name_ : "") {}
    PopupMenuItem(const PopupMenuItem&) = delete;
    PopupMenuItem& operator=(const PopupMenuItem&) = delete;
    virtual ~PopupMenuItem();

    virtual bool readProperties(SuiReader& reader);
    virtual bool hasChildren() const { return false; }
    // The native id: 1000 and up for items, in the order first asked; a menu's native handle.
    virtual uint64_t getOsId();

    std::string getText() const;
    void setText(const char* s);
    void setTextKey(const char* key);
    void setChecked(bool b) { checked = b; }
    void setRadioCheck(bool b) { radio = b; }
    void setEnabled(bool b) { enabled = b; }
    void setVisible(bool b) { visible = b; }
    bool isChecked() const { return checked; }
    bool isRadio() const { return radio; }
    bool isEnabled() const { return enabled; }
    bool isVisible() const { return visible; }
    const std::string& getName() const { return name; }
    void setName(const char* n) { name = n ? n : ""; }
    PopupMenu* getParent() const { return parent; }

    // Shortcuts: "CTRL+SHIFT+S", "ctrl-shift-s" or "Shift Ctrl S".
    void parseKey(const std::string& key);
    // A second shortcut for the same item ("altKey" in UI files); menus show only the first.
    void parseAltKey(const std::string& key);
    bool keyMatch(const SDL_Keysym& keysym) const;
    std::string getKeyText() const;
    SDL_Keycode getKeyCode() const { return keyCode; }
    uint16_t getKeyModifiers() const { return keyModifiers; }
    bool hasShortcut() const { return keyCode != 0; }

    MenuEventDispatcher* getEventDispatcher();
    void setEventDispatcher(MenuEventDispatcher* d);
    void addListener(int type, MenuEventDispatcher::Listener fn, void* data) { getEventDispatcher()->addListener(type, fn, data); }
    // Delivers the event to this item's listeners, then bubbles it to the menus above.
    void onSelected(MenuEvent& event);

    static void resetOsIds(int next = 1000) { nextOsId = next; }

protected:
    friend class PopupMenu;

    std::string text;
    bool checked { false };
    bool radio { false };
    bool enabled { true };
    bool textIsKey { false };
    bool visible { true };
    std::string name;
    int osId { 0 };
    PopupMenu* parent { nullptr };
    MenuEventDispatcher* dispatcher { nullptr };
    std::unique_ptr<MenuEventDispatcher> ownDispatcher;
    SDL_Keycode keyCode { 0 };
    uint16_t keyModifiers { 0 };
    SDL_Keycode altKeyCode { 0 };
    uint16_t altKeyModifiers { 0 };

    static int nextOsId;
};

// A menu: items in display order (sub-menus among them), mirrored into its native menu.
class PopupMenu : public PopupMenuItem {
public:
    PopupMenu();
    explicit PopupMenu(SuiReader& reader);
    ~PopupMenu() override;

    bool readProperties(SuiReader& reader) override;
    bool hasChildren() const override { return !items.empty(); }
    uint64_t getOsId() override;

    void makeMain();
    void show(int x, int y, bool = false, bool = false);
    void addChild(const std::shared_ptr<PopupMenuItem>& item);
    void removeChild(const std::shared_ptr<PopupMenuItem>& item);
    void removeChildren();
    void updateChild(const std::shared_ptr<PopupMenuItem>& item);
    void update(bool rebuild);

    bool isChildChecked(const std::string& childName) const;
    void setChildChecked(const std::string& childName, bool checked);
    bool isChildEnabled(const std::string& childName) const;
    void setChildEnabled(const std::string& childName, bool enabled);
    std::shared_ptr<PopupMenuItem> findItemByName(const std::string& childName) const;

    const std::list<std::shared_ptr<PopupMenuItem>>& getItems() const { return items; }
    const std::string& getId() const { return id; }
    PopupMenuImpl& getImpl() { return *impl; }

    // Builds the top-level menus of UI description files.
    static void installMenuBuilder();

private:
    void readChildren(SuiReader& reader);

    std::unique_ptr<PopupMenuImpl> impl;
    std::list<std::shared_ptr<PopupMenuItem>> items;
    std::string id;
};

}  // namespace sui
