#pragma once

#include <memory>
#include <vector>

#include "sui/MenuPalette.h"
#include "sui/TextLabel.h"
#include "sui/Widget.h"

namespace sui {

class PopupMenuImpl;
class MenuPanel;

// The menu bar of a window on this platform: placed at the top of a screen's UI, it shows the
// screen's current menu (else the application's menu bar) and opens each entry's menu as a
// drop-down. Chosen items reach their listeners through the engine's queue, as a native menu's do.
class MenuBar : public Widget {
public:
    static constexpr float barHeight = 28.0f;

    MenuBar();
    ~MenuBar() override;

    void draw() override;
    void update() override;
    bool readProperties(SuiReader& reader) override;
    void copyStyleFrom(Widget* source) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override { return std::make_shared<MenuBar>(*this); }

    const MenuPalette& getPalette() const { return palette; }

    // The menu shown; null when the screen has none and no menu bar was installed.
    PopupMenuImpl* shownMenu() const;
    // Entries in the bar, and the one under a window point (-1 for none).
    size_t entryCount() const { return entries.size(); }
    int entryAt(int x, int y) const;
    // Opens an entry's drop-down (or chooses a plain entry) as a press would.
    void openEntry(int index);

private:
    struct Entry {
        uint64_t tag { 0 };
        PopupMenuImpl* submenu { nullptr };
        bool enabled { true };
        float x { 0 };
        float width { 0 };
        std::shared_ptr<TextLabel> title;
    };

    void rebuild(PopupMenuImpl* menu);
    bool isOpen(int index) const;
    static void onPress(Event& event);
    static void onMove(Event& event);
    static void onLeave(Event& event);

    MenuPalette palette;
    std::vector<Entry> entries;
    uint64_t builtFor { 0 };
    unsigned builtRevision { 0 };
    std::string builtLanguage;
    int openIndex { -1 };
    int hoverIndex { -1 };
    std::weak_ptr<MenuPanel> openPanel;
};

}  // namespace sui
