/*
 * Shows a menu's top-level items as a row of titles and opens their sub-menus as drop-down panels.
 * The titles are a cached copy of the menu: update compares the menu's id, its revision and the
 * language with those of the last build, and calls rebuild when one differs. Press and move events
 * are mapped to an entry index by entryAt and handed to openEntry. The open panel belongs to the
 * engine; the bar keeps a weak reference and an index, which isOpen checks together.
 */
#include "sui/MenuBar.h"

#include "graphics/SR2D.h"
#include "sui/Engine.h"
#include "sui/MenuPanel.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/SuiReader.h"
#include "sui/platform/PopupMenuImpl.h"

namespace sui {

namespace {

constexpr float entryPadding = 12.0f;
constexpr float barStart = 4.0f;

Screen* screenOf(const Widget* w) { return Engine::windowOf(const_cast<Widget*>(w)); }

}  // namespace

MenuBar::MenuBar()
{
    widthUnit = Unit::Percent;
    width = 100.0f;
    height = barHeight;
    addListener(EventCode::Press, &MenuBar::onPress, nullptr);
    addListener(EventCode::Move, &MenuBar::onMove, nullptr);
    addListener(EventCode::Leave, &MenuBar::onLeave, nullptr);
}

MenuBar::~MenuBar() = default;

// May return null, when neither the screen nor the application has a menu; rebuild then leaves the
// bar without entries.
PopupMenuImpl* MenuBar::shownMenu() const
{
    if (const Screen* s = screenOf(this))
        if (auto* menu = dynamic_cast<PopupMenu*>(s->currentMenu))
            return &menu->getImpl();
    return PopupMenuImpl::mainMenu();
}

void MenuBar::rebuild(PopupMenuImpl* menu)
{
    entries.clear();
    builtFor = menu ? menu->getId() : 0;
    builtRevision = menu ? menu->getRevision() : 0;
    builtLanguage = Engine::language() ? Engine::language()->getLanguage() : "";
    if (!menu)
        return;
    float x = barStart;
    for (const auto& native : menu->nativeItems()) {
        // Skipped items take no index, so an entry's index can differ from its item's place in the
        // menu.
        if (native.hidden || native.separator)
            continue;
        Entry e;
        e.tag = native.tag;
        e.submenu = native.submenu;
        e.enabled = native.enabled;
        e.title = std::make_shared<TextLabel>();
        e.title->widthUnit = Unit::Content;
        e.title->heightUnit = Unit::Content;
        e.title->setText(native.title.c_str());
        e.title->setColor(native.enabled ? palette.text : palette.muted);
        e.title->autoSize();
        e.x = x;
        // Rounded up so that the next entry starts on a whole pixel: a title 40.3 wide gives 64.3,
        // hence 65, and after a first entry at 4 the second starts at 69.
        e.width = std::ceil(e.title->size.x + 2 * entryPadding);
        x += e.width;
        entries.push_back(std::move(e));
    }
}

bool MenuBar::readProperties(SuiReader& reader)
{
    Widget::readProperties(reader);
    reader.readColor(palette.face, "backgroundColor", "backgroundAlpha");
    reader.readColor(palette.border, "borderColor", "borderAlpha");
    reader.readColor(palette.text, "color", "alpha");
    reader.readColor(palette.muted, "secondaryColor", "secondaryAlpha");
    reader.readColor(palette.accent, "accentColor", "accentAlpha");
    reader.readColor(palette.hover, "hoverColor", "hoverAlpha");
    reader.readColor(palette.highlight, "highlightColor", "highlightAlpha");
    // The bar draws its own face and bottom line; the widget's would paint a box around it.
    backgroundColor.a = 0;
    borderColor.a = 0;
    borderColors = { borderColor, borderColor, borderColor, borderColor };
    // Context menus opened before any bar entry follow the theme of the last bar read.
    MenuPanel::palette = palette;
    // The titles took their colours when they were built, so forgetting what was built makes the
    // next update create them again in the new palette.
    builtFor = 0;
    builtRevision = 0;
    builtLanguage.clear();
    return true;
}

void MenuBar::copyStyleFrom(Widget* source)
{
    Widget::copyStyleFrom(source);
    if (auto* bar = dynamic_cast<MenuBar*>(source); bar && bar != this) {
        palette = bar->palette;
        builtFor = 0;
    }
}

void MenuBar::_copyTo(Widget* target) const
{
    Widget::_copyTo(target);
    if (auto* t = dynamic_cast<MenuBar*>(target); t && t != this)
        t->palette = palette;
}

// Checked in every frame's drawing too: menu changes do not ask for a layout.
void MenuBar::update()
{
    PopupMenuImpl* menu = shownMenu();
    std::string language = Engine::language() ? Engine::language()->getLanguage() : "";
    // The language counts too, because a change of language alters the titles without necessarily
    // changing the menu's revision.
    if ((menu ? menu->getId() : 0) != builtFor || (menu && menu->getRevision() != builtRevision) || language != builtLanguage)
        rebuild(menu);
    // The drop-down can also be closed from elsewhere, by Escape or by choosing a row, and the bar
    // is not told; the stale index is dropped here.
    if (openIndex >= 0 && !isOpen(openIndex))
        openIndex = -1;
}

int MenuBar::entryAt(int x, int y) const
{
    float fx = static_cast<float>(x) - screenPos.x;
    float fy = static_cast<float>(y) - screenPos.y;
    if (fy < 0 || fy >= size.y)
        return -1;
    // The ranges are half-open, so neighbouring entries never both match: with entries at 4 and
    // 69, a point 68 from the bar's left edge hits the first and 69 the second. The margin before
    // the first entry gives -1.
    for (size_t i = 0; i < entries.size(); ++i)
        if (fx >= entries[i].x && fx < entries[i].x + entries[i].width)
            return static_cast<int>(i);
    return -1;
}

// The index alone is not enough, as the panel may be gone or hidden. MenuPanel::shows also finds a
// panel that lies under its own open sub-menu, so the entry still counts as open then.
bool MenuBar::isOpen(int index) const
{
    auto panel = openPanel.lock();
    return index >= 0 && index == openIndex && panel && MenuPanel::shows(panel.get());
}

void MenuBar::openEntry(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return;
    const Entry& e = entries[static_cast<size_t>(index)];
    if (!e.enabled)
        return;
    // An entry without a sub-menu acts at once, like a chosen menu row.
    if (!e.submenu) {
        PopupMenuImpl::doAction(e.tag);
        return;
    }
    PopupMenuImpl* sub = PopupMenuImpl::fromId(e.submenu->getId());
    if (!sub)
        return;
    // All panels share this palette and colour their labels while being built, so it has to be set
    // before open.
    MenuPanel::palette = palette;
    // The panel hangs from the entry's lower left corner, moved back inside the window if it would
    // stick out. The result is null when the menu no longer exists or there is no screen.
    auto panel = MenuPanel::open(*sub, static_cast<int>(screenPos.x + e.x), static_cast<int>(screenPos.y + size.y), screenOf(this));
    openPanel = panel;
    openIndex = panel ? index : -1;
}

void MenuBar::onPress(Event& event)
{
    auto* bar = dynamic_cast<MenuBar*>(event.target);
    if (!bar || event.phase != Event::AtTarget)
        return;
    auto& touch = static_cast<TouchEvent&>(event);
    int index = bar->entryAt(touch.x, touch.y);
    // Beside the entries the index is -1, which isOpen answers with false and openEntry ignores.
    if (bar->isOpen(index)) {
        // A second press on the open entry closes its menu.
        engine().hidePopup();
        bar->openIndex = -1;
        return;
    }
    bar->openEntry(index);
    // The press that opened the menu must not close it again on its way up to the screen.
    if (engine().popup)
        engine().popupTouched = true;
}

void MenuBar::onMove(Event& event)
{
    auto* bar = dynamic_cast<MenuBar*>(event.target);
    if (!bar)
        return;
    auto& touch = static_cast<TouchEvent&>(event);
    int index = bar->entryAt(touch.x, touch.y);
    bar->hoverIndex = index;
    // While a menu is open, the pointer moves it from entry to entry.
    if (bar->isOpen(bar->openIndex) && index >= 0 && index != bar->openIndex
        && bar->entries[static_cast<size_t>(index)].submenu)
        bar->openEntry(index);
}

void MenuBar::onLeave(Event& event)
{
    // Only the hover mark goes; an open entry keeps its highlight, which draw takes from isOpen.
    if (auto* bar = dynamic_cast<MenuBar*>(event.target))
        bar->hoverIndex = -1;
}

void MenuBar::draw()
{
    update();
    SR2D::SetColour(palette.face, drawAlpha);
    SR2D::FillRect(screenPos, size);
    SR2D::SetColour(palette.border, drawAlpha);
    SR2D::DrawLine(CIwFVec2(screenPos.x, screenPos.y + size.y - 0.5f), CIwFVec2(screenPos.x + size.x, screenPos.y + size.y - 0.5f));
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        const bool open = isOpen(static_cast<int>(i));
        // An open entry is marked wherever the pointer is, and its colour wins over the hover
        // colour. Disabled entries get no hover mark.
        if (open || (static_cast<int>(i) == hoverIndex && e.enabled)) {
            SR2D::SetColour(open ? palette.highlight : palette.hover, drawAlpha);
            SR2D::FillRect(CIwFVec2(screenPos.x + e.x, screenPos.y + 2), CIwFVec2(e.width, size.y - 4));
        }
        // The titles are not children of the bar, so no layout places them and their position and
        // alpha are set before each drawing. Rounding down keeps the text on a whole pixel row
        // when the bar is: a title 17 high in a bar of 28 starts at 5, not 5.5.
        e.title->screenPos = CIwFVec2(screenPos.x + e.x + entryPadding, std::floor(screenPos.y + (size.y - e.title->size.y) * 0.5f));
        e.title->drawAlpha = drawAlpha;
        e.title->draw();
    }
}

}  // namespace sui
