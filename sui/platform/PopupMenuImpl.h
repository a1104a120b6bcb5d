#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sui {

class PopupMenu;
class PopupMenuItem;

// What this platform has for a native menu: an in-window menu bar and pop-up menus drawn by the
// toolkit itself (MenuBar, MenuPanel). The menu object keeps the native contract: one native
// item per visible toolkit item, tagged with its native id; separators for "-"; titles without
// their first '&'; display-only key equivalents; an opening notification for menus attached to
// the menu bar; a chosen tag posted back to the engine's queue.
class PopupMenuImpl {
public:
    // Modifier bits of a key equivalent, as a native menu shows them.
    enum KeyMask : uint16_t { Command = 1, Control = 2, Option = 4, Shift = 8 };

    struct NativeItem {
        uint64_t tag { 0 };
        bool separator { false };
        std::string title;
        bool enabled { true };
        bool hidden { false };
        bool on { false };
        std::string keyEquivalent;  // lower-case key name
        uint16_t keyMask { 0 };
        std::string shortcutText;   // as the item shows it, "Ctrl+Shift+S"
        PopupMenuImpl* submenu { nullptr };  // not owned
    };

    explicit PopupMenuImpl(bool main);
    ~PopupMenuImpl();
    PopupMenuImpl(const PopupMenuImpl&) = delete;
    PopupMenuImpl& operator=(const PopupMenuImpl&) = delete;

    void makeMain();
    void show(PopupMenu& menu, int x, int y, bool, bool);
    void addChild(PopupMenuItem* item);
    void updateChild(PopupMenuItem* item);
    void removeChild(PopupMenuItem* item);
    void updateRadioChildren(PopupMenuItem* first, PopupMenuItem* last, PopupMenuItem* selecting);
    // The native handle of this menu.
    uint64_t getId() const { return reinterpret_cast<uintptr_t>(this); }
    std::string getChildText(PopupMenuItem*) { return {}; }

    // The native side.
    const std::vector<NativeItem>& nativeItems() const { return items; }
    const std::string& getTitle() const { return title; }
    bool isMain() const { return main; }
    bool isAttachedToMain() const { return attachedToMain; }
    void setAttachedToMain(bool attached) { attachedToMain = attached; }
    // Bumped on every change, so a view can tell when to lay itself out again.
    unsigned getRevision() const { return revision; }
    // The menu is about to open: attached menus let the toolkit update their items first.
    void menuNeedsUpdate();
    // An item was chosen in a view of this menu.
    static void doAction(uint64_t tag);

    // The application's menu bar (set by makeMain), and menus by native handle; null when gone.
    static PopupMenuImpl* mainMenu();
    static PopupMenuImpl* fromId(uint64_t id);

private:
    static std::string childText(PopupMenuItem& item);
    void applyState(NativeItem& native, PopupMenuItem& item);
    NativeItem* findTag(uint64_t tag);

    bool main { false };
    bool attachedToMain { false };
    std::string title;
    std::vector<NativeItem> items;
    unsigned revision { 0 };
};

}  // namespace sui
