#include "sui/MenuPanel.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "graphics/SR2D.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/platform/PopupMenuImpl.h"

namespace sui {

namespace {

constexpr float padding = 12.0f;
constexpr float markColumn = 20.0f;
constexpr float shortcutGap = 24.0f;

std::shared_ptr<TextLabel> makeLabel(const std::string& text, CIwColour colour)
{
    auto label = std::make_shared<TextLabel>();
    label->widthUnit = Unit::Content;
    label->heightUnit = Unit::Content;
    label->setText(text.c_str());
    label->setColor(colour);
    label->autoSize();
    return label;
}

void drawLabel(TextLabel& label, float x, float y, float h)
{
    label.screenPos = CIwFVec2(x, std::floor(y + (h - label.size.y) * 0.5f));
    label.drawAlpha = 1.0f;
    label.draw();
}

}  // namespace

MenuPalette MenuPanel::palette;

std::shared_ptr<MenuPanel> MenuPanel::open(PopupMenuImpl& impl, int x, int y, Screen* on)
{
    // Before anything shows: the opening notification, so handlers can update the items.
    uint64_t id = impl.getId();
    impl.menuNeedsUpdate();
    PopupMenuImpl* live = PopupMenuImpl::fromId(id);
    Screen* target = on ? on : engine().currentScreen.get();
    if (!live || !target)
        return nullptr;
    auto panel = std::make_shared<MenuPanel>();
    panel->build(*live);
    // Kept inside the window.
    Screen& screen = *target;
    float maxX = std::max(0.0f, screen.size.x - panel->width);
    float maxY = std::max(0.0f, screen.size.y - panel->height);
    panel->margins.left = std::min(static_cast<float>(x), maxX);
    panel->margins.top = std::min(static_cast<float>(y), maxY);
    // Placed now, not at the next layout: a release in the same pass already hits the rows.
    panel->pos = CIwFVec2(panel->margins.left, panel->margins.top);
    panel->screenPos = screen.screenPos + panel->pos;
    engine().showPopup(panel, &screen);
    // Escape, the arrows and Return work the open menu; the listener stays and is inert without one.
    screen.addListener(EventCode::KeyDown, &MenuPanel::onScreenKey, nullptr);
    return panel;
}

void MenuPanel::build(PopupMenuImpl& impl)
{
    menu = impl.getId();
    visibility = Overlapping;
    widthUnit = Unit::Px;
    heightUnit = Unit::Px;
    float titleWidth = 0, keyWidth = 0, y = 4;
    for (const auto& native : impl.nativeItems()) {
        if (native.hidden)
            continue;
        Row row;
        row.tag = native.tag;
        row.separator = native.separator;
        row.enabled = native.enabled;
        row.on = native.on;
        row.submenu = native.submenu;
        row.top = y;
        if (row.separator) {
            row.height = separatorHeight;
        } else {
            row.title = makeLabel(native.title, native.enabled ? palette.text : palette.muted);
            std::string key = native.submenu ? std::string("\xE2\x80\xBA") : native.shortcutText;  // a right angle quote marks a sub-menu
            row.shortcut = makeLabel(key, palette.muted);
            titleWidth = std::max(titleWidth, row.title->size.x);
            if (!key.empty())
                keyWidth = std::max(keyWidth, row.shortcut->size.x);
        }
        y += row.height;
        rows.push_back(std::move(row));
    }
    // Radio runs show dots, other checked items check marks.
    for (const auto& weak : engine().menuItems) {
        auto item = weak.lock();
        if (!item)
            continue;
        for (Row& r : rows)
            if (!r.submenu && r.tag == item->getOsId())
                r.radio = item->isRadio();
    }
    shortcutX = padding + markColumn + titleWidth + shortcutGap;
    width = std::ceil(shortcutX + keyWidth + padding);
    height = y + 4;
    size = CIwFVec2(width, height);
    addListener(EventCode::Move, &MenuPanel::onMove, nullptr);
    addListener(EventCode::Leave, &MenuPanel::onLeave, nullptr);
    addListener(EventCode::Release, &MenuPanel::onRelease, nullptr);
    addListener(EventCode::Timer, &MenuPanel::onTimer, nullptr);
}

int MenuPanel::rowAt(int x, int y) const
{
    float fx = static_cast<float>(x) - screenPos.x;
    float fy = static_cast<float>(y) - screenPos.y;
    if (fx < 0 || fx >= size.x)
        return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (fy >= rows[i].top && fy < rows[i].top + rows[i].height)
            return static_cast<int>(i);
    return -1;
}

std::string MenuPanel::rowTitle(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= rows.size() || !rows[static_cast<size_t>(row)].title)
        return std::string();
    return rows[static_cast<size_t>(row)].title->getText();
}

void MenuPanel::choose(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= rows.size())
        return;
    const Row& row = rows[static_cast<size_t>(index)];
    if (row.separator || !row.enabled)
        return;
    if (row.submenu) {
        openSubmenu(index);
        return;
    }
    uint64_t tag = row.tag;
    engine().hidePopup();  // closes every open menu; may release this panel
    PopupMenuImpl::doAction(tag);
}

int MenuPanel::openSubmenuRow() const
{
    auto open = submenu.lock();
    return open && shows(open.get()) ? submenuRow : -1;
}

void MenuPanel::openSubmenu(int index, bool byKey)
{
    std::shared_ptr<MenuPanel> self = std::dynamic_pointer_cast<MenuPanel>(weak_from_this().lock());
    // On this menu's window, whichever window the loop worked on last.
    Screen* screen = dynamic_cast<Screen*>(parent);
    if (!self || !screen || !shows(this) || index < 0 || static_cast<size_t>(index) >= rows.size())
        return;
    const Row& row = rows[static_cast<size_t>(index)];
    if (!row.submenu || !row.enabled)
        return;
    hover = index;
    if (openSubmenuRow() == index) {
        // Already open (the pointer rested on the row): a click or a key leaves it open, and a
        // key hands it the keys.
        if (byKey) {
            auto open = submenu.lock();
            open->closeSubmenus();
            if (open->hover < 0)
                open->moveHover(1);
        }
        return;
    }
    // A sub-menu of this menu already open (or one of its own) gives way to the one chosen.
    closeSubmenus();
    PopupMenuImpl* sub = PopupMenuImpl::fromId(row.submenu->getId());
    if (!sub)
        return;
    const int x = static_cast<int>(screenPos.x + size.x - 4);
    const int y = static_cast<int>(screenPos.y + row.top);
    // The engine shows one popup: the sub-menu becomes it, and this menu, with the menus it came
    // from, stays on show under it as a parent menu does, taking presses without closing.
    std::shared_ptr<MenuPanel> from = std::move(openedFrom);
    std::shared_ptr<MenuPanel> panel = open(*sub, x, y, screen);
    openedFrom = std::move(from);
    if (!panel) {
        engine().showPopup(self, screen);
        return;
    }
    panel->openedFrom = self;
    submenu = panel;
    submenuRow = index;
    if (byKey)
        panel->moveHover(1);
    unsigned at = 0;
    while (at < screen->children.size() && screen->children[at] != panel)
        ++at;
    screen->addChildAt(self, at);
    addListener(EventCode::Press, &Engine::onPopupTouched, nullptr);
    screen->invalidate();
}

void MenuPanel::closeSubmenus()
{
    while (shows(this) && engine().popup.get() != this)
        closeInnermost();
}

void MenuPanel::rested()
{
    // The pointer off the rows (on the way into the sub-menu, or outside) changes nothing.
    if (!shows(this) || hover < 0 || static_cast<size_t>(hover) >= rows.size() || openSubmenuRow() == hover)
        return;
    const Row& row = rows[static_cast<size_t>(hover)];
    if (row.submenu && row.enabled)
        openSubmenu(hover);
    else
        closeSubmenus();
}

bool MenuPanel::shows(const MenuPanel* panel)
{
    if (!panel)
        return false;
    for (const auto* open = dynamic_cast<const MenuPanel*>(engine().popup.get()); open; open = open->openedFrom.get())
        if (open == panel)
            return true;
    return false;
}

void MenuPanel::closeInnermost()
{
    auto* innermost = dynamic_cast<MenuPanel*>(engine().popup.get());
    if (!innermost || !innermost->openedFrom) {
        engine().hidePopup();
        return;
    }
    // The menu below becomes the open one again, where it stands, on its own window, with the
    // row the sub-menu came from under the keys.
    std::shared_ptr<MenuPanel> below = std::move(innermost->openedFrom);
    Screen* screen = dynamic_cast<Screen*>(below->parent);
    if (below->hover < 0)
        below->hover = below->submenuRow;
    below->submenu.reset();
    below->submenuRow = -1;
    engine().hidePopup();
    if (EventDispatcher* d = below->peekEventDispatcher())
        d->removeListener(EventCode::Press, &Engine::onPopupTouched);
    if (auto* holder = dynamic_cast<Container*>(below->parent))
        holder->removeChild(below.get());
    engine().showPopup(below, screen);
}

void MenuPanel::closeMenusBelow(Widget* closed)
{
    auto* panel = dynamic_cast<MenuPanel*>(closed);
    std::shared_ptr<MenuPanel> below = panel ? std::move(panel->openedFrom) : nullptr;
    while (below) {
        if (EventDispatcher* d = below->peekEventDispatcher())
            d->removeListener(EventCode::Press, &Engine::onPopupTouched);
        if (auto* holder = dynamic_cast<Container*>(below->parent))
            holder->removeChild(below.get());
        below = std::move(below->openedFrom);
    }
}

void MenuPanel::onMove(Event& event)
{
    auto* panel = dynamic_cast<MenuPanel*>(event.target);
    auto& touch = static_cast<TouchEvent&>(event);
    if (!panel)
        return;
    const int row = panel->rowAt(touch.x, touch.y);
    if (row == panel->hover)
        return;
    panel->hover = row;
    // Whatever the pointer rests on once it stops, after a moment.
    engine().addTimer(kSubmenuRestMs, panel, true);
}

void MenuPanel::onLeave(Event& event)
{
    // Off the menu no row is under the pointer; an open sub-menu's row stays marked.
    if (auto* panel = dynamic_cast<MenuPanel*>(event.target))
        panel->hover = -1;
}

void MenuPanel::onTimer(Event& event)
{
    if (auto* panel = dynamic_cast<MenuPanel*>(event.target))
        panel->rested();
}

void MenuPanel::onRelease(Event& event)
{
    auto* panel = dynamic_cast<MenuPanel*>(event.target);
    auto& touch = static_cast<TouchEvent&>(event);
    if (panel)
        panel->choose(panel->rowAt(touch.x, touch.y));
}

void MenuPanel::onScreenKey(Event& event)
{
    auto& key = static_cast<KeyboardEvent&>(event);
    auto* panel = dynamic_cast<MenuPanel*>(engine().popup.get());
    if (!panel)
        return;
    const bool onSubmenuRow = panel->hover >= 0 && static_cast<size_t>(panel->hover) < panel->rows.size()
        && panel->rows[static_cast<size_t>(panel->hover)].submenu;
    switch (key.key) {
    case SDLK_ESCAPE: closeInnermost(); break;
    case SDLK_UP: panel->moveHover(-1); break;
    case SDLK_DOWN: panel->moveHover(1); break;
    case SDLK_RIGHT:
        // Into the sub-menu of the row, its first row under the keys.
        if (!onSubmenuRow)
            return;
        panel->openSubmenu(panel->hover, true);
        break;
    case SDLK_LEFT:
        // Back out of a sub-menu to the menu it came from.
        if (!panel->openedFrom)
            return;
        closeInnermost();
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (onSubmenuRow)
            panel->openSubmenu(panel->hover, true);
        else
            panel->choose(panel->hover);
        break;
    default: return;
    }
    // The open menu has the keys it uses; nothing else acts on them.
    event.cancel = true;
}

// The next row that can be chosen, in one direction, wrapping round.
void MenuPanel::moveHover(int step)
{
    const int n = static_cast<int>(rows.size());
    int i = hover;
    for (int tries = 0; tries < n; ++tries) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!rows[static_cast<size_t>(i)].separator && rows[static_cast<size_t>(i)].enabled) {
            hover = i;
            return;
        }
    }
}

void MenuPanel::draw()
{
    // A floating panel: soft shadow, face, thin border, corners rounded like the other pop-ups.
    constexpr float radius = 6.0f;
    std::vector<CIwFVec2> shadow = roundedOutline(screenPos + CIwFVec2(2, 3), size, radius);
    std::vector<CIwFVec2> face = roundedOutline(screenPos, size, radius);
    std::vector<CIwFVec2> edge = roundedOutline(screenPos + CIwFVec2(0.5f, 0.5f), size - CIwFVec2(1, 1), radius);
    SR2D::SetColour(CIwColour { 0, 0, 0, 28 });
    SR2D::FillPolygon(shadow.data(), static_cast<int>(shadow.size()));
    SR2D::SetColour(palette.face);
    SR2D::FillPolygon(face.data(), static_cast<int>(face.size()));
    SR2D::SetColour(palette.border);
    SR2D::DrawPolygon(edge.data(), static_cast<int>(edge.size()), true);
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        const float top = screenPos.y + row.top;
        if (row.separator) {
            SR2D::SetColour(palette.border);
            SR2D::DrawLine(CIwFVec2(screenPos.x + 8, top + 4.5f), CIwFVec2(screenPos.x + size.x - 8, top + 4.5f));
            continue;
        }
        const int marked = hover >= 0 ? hover : openSubmenuRow();
        const bool highlighted = static_cast<int>(i) == marked && row.enabled;
        if (highlighted) {
            SR2D::SetColour(palette.highlight);
            SR2D::FillRect(CIwFVec2(screenPos.x + 4, top), CIwFVec2(size.x - 8, row.height));
        }
        // On the marked row the shortcut reads in the text's colour, as legible as the title.
        if (row.shortcut)
            row.shortcut->setColor(highlighted ? palette.text : palette.muted);
        if (row.on) {
            SR2D::SetColour(row.enabled ? palette.accent : palette.muted);
            const float cx = screenPos.x + padding + 6, cy = top + row.height * 0.5f;
            if (row.radio) {
                SR2D::FillArc(CIwFVec2(cx, cy), CIwFVec2(3.5f, 3.5f), 0.0f, 6.2832f);
            } else {
                SR2D::LineWidth(1.75f);
                SR2D::DrawLine(CIwFVec2(cx - 4, cy), CIwFVec2(cx - 1, cy + 3));
                SR2D::DrawLine(CIwFVec2(cx - 1, cy + 3), CIwFVec2(cx + 5, cy - 4));
                SR2D::LineWidth(1.0f);
            }
        }
        drawLabel(*row.title, screenPos.x + padding + markColumn, top, row.height);
        if (row.shortcut && !row.shortcut->getText().empty())
            drawLabel(*row.shortcut, screenPos.x + shortcutX, top, row.height);
    }
}

}  // namespace sui
