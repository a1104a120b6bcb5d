#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sui/MenuPalette.h"
#include "sui/TextLabel.h"
#include "sui/Widget.h"

namespace sui {

class PopupMenuImpl;
class Screen;

// A drop-down or context menu drawn by the toolkit: one row per native item of a menu, shown as
// the engine's popup, so a press outside closes it. A chosen row posts its tag to the engine.
class MenuPanel : public Widget {
public:
    static constexpr float rowHeight = 28.0f;
    static constexpr float separatorHeight = 9.0f;
    // How long the pointer rests on a row before its sub-menu opens, or before a sub-menu opened
    // from another row closes: a pointer crossing rows on its way does neither.
    static constexpr uint64_t kSubmenuRestMs = 200;
    // Colours of every menu pop-up: the application shows one theme at a time.
    static MenuPalette palette;

    MenuPanel() = default;
    ~MenuPanel() override = default;

    // Tells the menu it opens (its items may change), then shows it at window position (x, y) of
    // `on`, else of the current screen.
    static std::shared_ptr<MenuPanel> open(PopupMenuImpl& menu, int x, int y, Screen* on = nullptr);
    // Whether the panel is on show: the open menu, or a menu one of whose sub-menus is open.
    static bool shows(const MenuPanel* panel);
    // Closes the innermost open menu; the menu a sub-menu came from takes the keys again.
    static void closeInnermost();
    // The menus a closed sub-menu came from go with it (the engine calls this for its popup).
    static void closeMenusBelow(Widget* closed);

    void draw() override;
    std::shared_ptr<Widget> _clone() const override { return nullptr; }

    uint64_t menuId() const { return menu; }
    // The row under a window point; -1 for none.
    int rowAt(int x, int y) const;
    // Chooses a row as a click would.
    void choose(int row);
    size_t rowCount() const { return rows.size(); }
    // The title a row shows; empty for a separator.
    std::string rowTitle(int row) const;
    int hoveredRow() const { return hover; }
    void moveHover(int step);
    // The row whose sub-menu is open beside this menu; -1 for none.
    int openSubmenuRow() const;

private:
    struct Row {
        uint64_t tag { 0 };
        bool separator { false };
        bool enabled { true };
        bool on { false };
        bool radio { false };
        PopupMenuImpl* submenu { nullptr };
        float top { 0 };
        float height { rowHeight };
        std::shared_ptr<TextLabel> title;
        std::shared_ptr<TextLabel> shortcut;
    };

    void build(PopupMenuImpl& impl);
    // Opens the row's sub-menu beside it; `byKey`: its first row takes the keys.
    void openSubmenu(int row, bool byKey = false);
    // Closes the sub-menus open above this menu, which takes the keys again.
    void closeSubmenus();
    // The pointer rested on the hovered row: its sub-menu opens, another row's closes.
    void rested();
    static void onMove(Event& event);
    static void onLeave(Event& event);
    static void onRelease(Event& event);
    static void onTimer(Event& event);
    static void onScreenKey(Event& event);

    uint64_t menu { 0 };
    std::vector<Row> rows;
    int hover { -1 };
    float shortcutX { 0 };
    // The menu this sub-menu was opened from: it stays on show under it until the sub-menu closes.
    std::shared_ptr<MenuPanel> openedFrom;
    // The sub-menu opened from this menu and the row it came from, while it is on show.
    std::weak_ptr<MenuPanel> submenu;
    int submenuRow { -1 };
};

}  // namespace sui
