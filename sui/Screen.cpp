#include "sui/Screen.h"

#include <algorithm>
#include <cmath>

#include "core/ResourceLocator.h"
#include "graphics/SDLwindow.h"
#include "sui/DialogLayer.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/SuiFile.h"
#include "sui/SuiReader.h"
#include "sui/WindowPlace.h"
#include "sui/platform/WmUtils.h"

namespace sui {

Screen::Screen()
{
    width = 1.0f;
    widthUnit = Unit::Content;
    height = 1.0f;
    heightUnit = Unit::Content;
}

Screen::~Screen() = default;

WidgetsMap Screen::init(std::map<std::string, SuiModule>&) { return {}; }

uint32_t Screen::windowId() const { return window ? window->getWindowID() : 0; }

Screen* Screen::getParentScreen() const { return dynamic_cast<Screen*>(parent); }

// ---- window ----

void Screen::open()
{
    if (window)
        return;
    Event opening(EventCode::Opening);
    dispatchToBranch(opening);
    // The window is made hidden. One that is to be seen is shown by its first layout, sized and
    // placed, in the pass that draws its first frame: shown at once it would flash, unpainted,
    // where the window system first put it, and leave that place of the window below to be drawn
    // again.
    const bool seen = visibility != Collapsed && visibility != Hidden;
    windowFlags |= SDL_WINDOW_HIDDEN;
    setNewWindow(static_cast<int>(windowFlags));
    if (seen && window)
        showPending = true;
}

void Screen::setNewWindow(int flags)
{
    // A fresh window object, not yet laid out.
    window = std::make_unique<SDLwindow>();
    windowSized = false;

    // The size asked for, against the display.
    SDL_DisplayMode mode {};
    SDL_GetCurrentDisplayMode(0, &mode);
    windowWidth = fixedWindowWidth ? resolveLength(width, widthUnit, static_cast<float>(mode.w)) : size.x;
    windowHeight = fixedWindowHeight ? resolveLength(height, heightUnit, static_cast<float>(mode.h)) : size.y;
    if ((!fixedWindowWidth && windowWidth <= 0) || (!fixedWindowHeight && windowHeight <= 0)) {
        // Measure the content first so that the window is made at its final size: some video
        // drivers (the off-screen one among them) keep the drawing surface of the first size.
        calculateSize(Recurse | ResetContent | ResetAll | FirstLayout);
        if (!fixedWindowWidth)
            windowWidth = std::max(size.x, 0.0f);
        if (!fixedWindowHeight)
            windowHeight = std::max(size.y, 0.0f);
    }

    // Make the native window at that size, with the screen's title and icon.
    std::string iconPath = icon.empty() ? std::string() : resources::getFullPath(icon);
    window->init(title.c_str(), static_cast<int>(std::max(windowWidth, 1.0f)), static_cast<int>(std::max(windowHeight, 1.0f)),
        static_cast<unsigned>(flags), iconPath.empty() ? nullptr : iconPath.c_str());

    // The window menu: the menu bar shows the current menu.
    if (windowMenu)
        installWindowMenu();

    // Keep the outer frame inside the usable display.
    int frameW = 0, frameH = 0;
    wmutils::GetWindowsFrame(window->getSDLWindow(), nullptr, nullptr, &frameW, &frameH);
    int winW = 0, winH = 0;
    if (window->getSDLWindow())
        SDL_GetWindowSize(window->getSDLWindow(), &winW, &winH);
    float decoW = static_cast<float>(frameW - winW);
    float decoH = static_cast<float>(frameH - winH);
    float uW = static_cast<float>(engine().usableWidth);
    float uH = static_cast<float>(engine().usableHeight);
    if (fixedWindowWidth)
        windowWidth = std::min(windowWidth - decoW, uW - decoW);
    else
        maxWidth = std::max(maxWidth, uW - decoW);
    if (fixedWindowHeight)
        windowHeight = std::min(windowHeight - decoH, uH - decoH);
    else
        maxHeight = std::max(maxHeight, uH - decoH);

    // Set the size again within those limits.
    window->resize(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
}

void Screen::setWindow(SDLwindow* w)
{
    window.reset(w);
    windowSized = false;
}

void Screen::giveFocusToParent()
{
    Screen* p = getParentScreen();
    if (!p) {
        giveKeyboardBack();
        return;
    }
    if (!p->window)
        return;
    p->window->enable(true);
    if (p->window->getSDLWindow()) {
        SDL_RaiseWindow(p->window->getSDLWindow());
        SDL_SetWindowInputFocus(p->window->getSDLWindow());
    }
    // The parent takes the keyboard back here: when its window kept the window system's focus
    // while this one was shown, no focus event comes to say so, and its keys would otherwise reach
    // only the menu shortcuts.
    if (Engine::running() && engine().keyboardFocusScreen.get() == this)
        engine().setKeyboardFocusScreen(p->windowId());
}

void Screen::giveKeyboardBack()
{
    // A window manager gives the keyboard to another window when the one that had it goes; without
    // one it falls to nobody (SDL asks for no window to revert to), and no key, not even a
    // shortcut, would come until the user clicked into a window. Only a window that has the
    // keyboard hands it on: one closed while the user works elsewhere takes nothing from there.
    SDL_Window* own = window ? window->getSDLWindow() : nullptr;
    if (!own)
        return;
    auto takes = [this](const Screen* other) {
        return other && other != this && other->window && other->window->getSDLWindow() && !other->isHidden();
    };
    std::shared_ptr<Screen> asked = askedOver.lock();
    const Screen* over = asked.get();
    // The window it was asked over may be gone or hidden since: a window the start-up opened was
    // asked over the splash screen. The main window on show takes the keyboard then.
    if (!takes(over))
        over = shownMainWindowBesides(*this);
    if (!takes(over))
        return;
    const bool engineFocus = Engine::running() && engine().keyboardFocusScreen.get() == this;
    if (!engineFocus && SDL_GetKeyboardFocus() != own && !wmutils::HasInputFocus(own))
        return;
    SDL_RaiseWindow(over->window->getSDLWindow());
    SDL_SetWindowInputFocus(over->window->getSDLWindow());
    if (engineFocus)
        engine().setKeyboardFocusScreen(over->windowId());
}

void Screen::close()
{
    giveFocusToParent();
    if (window)
        wmutils::WindowWillClose(window->getSDLWindow());
    const bool hadWindow = window != nullptr;
    window.reset();
    // What the closed window covered is drawn again in full.
    if (hadWindow && Engine::running())
        engine().redrawAllWindows();
}

void Screen::show()
{
    if (!window)
        return;
    if (windowSized) {
        // A dialog shown again comes over its window where that window now stands.
        if ((alignment == Center || gravity == Center) && getParentScreen())
            centreWindowOver(*this);
        window->show();
        takeKeyboard();
    } else {
        showPending = true;
    }
    engine().restReport.windowsChanged();
    engine().setKeyboardFocusScreen(window->getWindowID());
    Screen* p = getParentScreen();
    if (p && p->window)
        p->enable(false);
    onShow();
}

void Screen::hide()
{
    if (!window)
        return;
    giveFocusToParent();
    window->hide();
    onHide();
}

void Screen::restore()
{
    if (!window)
        return;
    window->enable(true);
    if (window->getSDLWindow()) {
        SDL_RaiseWindow(window->getSDLWindow());
        SDL_SetWindowInputFocus(window->getSDLWindow());
    }
}

void Screen::enable(bool b)
{
    if (window)
        window->enable(b);
    // A window that waits behind its child (Preferences over the main window) takes no pointer
    // until the child goes: nothing in it stays marked as under the pointer meanwhile.
    if (!b && Engine::running())
        engine().endHover(this);
}

bool Screen::isEnabled() const { return window && window->isEnabled(); }

bool Screen::isHidden() const
{
    if (!window)
        return true;
    if (window->isHidden() || window->isMinimised())
        return windowSized ? true : !showPending;
    return false;
}

// ---- layout ----

void Screen::layout()
{
    int flags = Recurse | ResetContent | ResetAll;
    if (!windowSized)
        flags |= FirstLayout;
    layoutBranch(flags);
}

bool Screen::calculateSize(int flags)
{
    if (!windowSized) {
        // Before the window exists a screen's percentages refer to the display.
        if (widthUnit == Unit::Percent)
            widthUnit = Unit::PercentOfScreen;
        if (heightUnit == Unit::Percent)
            heightUnit = Unit::PercentOfScreen;
        resetSize(flags);
        if (fixedWindowWidth)
            size.x = windowWidth;
        if (fixedWindowHeight)
            size.y = windowHeight;
        if (maxWidth > 0 && size.x > maxWidth)
            size.x = maxWidth;
        if (maxHeight > 0 && size.y > maxHeight)
            size.y = maxHeight;
    } else if (window) {
        size = CIwFVec2(static_cast<float>(window->getWidth()), static_cast<float>(window->getHeight()));
        flags &= ~(ResetContent | ResetAll);
    }
    return Container::calculateSize(flags);
}

void Screen::autoSize()
{
    Container::autoSize();
    if (!fixedWindowWidth)
        size.x = std::ceil(size.x);
    if (!fixedWindowHeight)
        size.y = std::ceil(size.y);
}

void Screen::update()
{
    bool wasSized = windowSized;
    windowSized = true;
    Container::update();
    // The first layout since the window was made sizes, centres and shows it; a screen laid out
    // without a window has nothing to size.
    if (!wasSized && window) {
        window->resize(static_cast<int>(size.x), static_cast<int>(size.y));
        if (alignment == Center || gravity == Center)
            centreWindowOver(*this);
        if (showPending) {
            window->show();
            showPending = false;
            takeKeyboard();
        }
    }
    needsLayout = false;
}

void Screen::fitWindowToContent()
{
    SDL_Window* native = window ? window->getSDLWindow() : nullptr;
    if (!native || !windowSized || (fixedWindowWidth && fixedWindowHeight))
        return;
    // Measured as before the first layout: from the content, not from the window's present size.
    windowSized = false;
    calculateSize(Recurse | ResetContent | ResetAll | FirstLayout);
    windowSized = true;
    const int w = fixedWindowWidth ? window->getWidth() : static_cast<int>(std::ceil(size.x));
    const int h = fixedWindowHeight ? window->getHeight() : static_cast<int>(std::ceil(size.y));
    if (w <= 0 || h <= 0)
        return;
    if (w != window->getWidth() || h != window->getHeight()) {
        window->resize(w, h);
        // Still whole on its display, were it to grow past an edge.
        int x = 0, y = 0;
        SDL_GetWindowPosition(native, &x, &y);
        SDL_Rect area {};
        const int display = SDL_GetWindowDisplayIndex(native);
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &area) == 0 && area.w > 0 && area.h > 0) {
            const int nx = std::max(area.x, std::min(x, area.x + area.w - w));
            const int ny = std::max(area.y, std::min(y, area.y + area.h - h));
            if (nx != x || ny != y)
                window->move(nx, ny);
        }
    }
    invalidate();
    if (Engine::running())
        engine().redrawAllWindows();
}

void Screen::takeKeyboard()
{
    // A window manager gives a new window the keyboard; without one nobody does, and the keys
    // would go on reaching the window below (or none).
    if (SDL_Window* own = window ? window->getSDLWindow() : nullptr) {
        SDL_RaiseWindow(own);
        SDL_SetWindowInputFocus(own);
    }
}

// ---- reading ----

bool Screen::readProperties(SuiReader& reader)
{
    Container::readProperties(reader);
    Unit u = widthUnit;
    if (reader.readLength(width, u, "windowWidth"))
        setWindowWidth(width, u);
    u = heightUnit;
    if (reader.readLength(height, u, "windowHeight"))
        setWindowHeight(height, u);
    std::string text;
    if (reader.readString(text, "windowTitle")) {
        std::string translated;
        bool isKey = Engine::translate(translated, text);
        title = isKey ? translated : text;
        titleKey = isKey ? text : std::string();
    }
    static const std::pair<const char*, int> flagNames[] = {
        { "minimized", SDL_WINDOW_MINIMIZED },
        { "maximized", SDL_WINDOW_MAXIMIZED },
        { "borderless", SDL_WINDOW_BORDERLESS },
        { "resizable", SDL_WINDOW_RESIZABLE },
    };
    for (const auto& [flagName, bit] : flagNames) {
        bool on = false;
        if (reader.readBool(on, flagName))
            setFlag(bit, on);
    }
    bool ignored = false;
    reader.readBool(ignored, "minimizeBox");
    if (reader.readString(text, "windowMenu"))
        windowMenu = reader.getMenuItem(text.c_str());
    reader.readString(icon, "icon");
    return true;
}

void Screen::reloadTexts()
{
    Container::reloadTexts();
    if (!titleKey.empty())
        setWindowTitleKey(titleKey.c_str());
}

// ---- settings ----

void Screen::setPage(int n)
{
    page = n;
    onPageChange();
}

void Screen::setWindowTitle(const char* text)
{
    title = text ? text : "";
    titleKey.clear();
    if (window)
        window->setCaption(title);
}

void Screen::setWindowTitleKey(const char* key)
{
    if (!key)
        return;
    std::string translated;
    bool found = Engine::translate(translated, key);
    title = found ? translated : std::string(key);
    if (!found)
        return;
    titleKey = key;
    if (window)
        window->setCaption(title);
}

void Screen::setWindowMenu(const std::shared_ptr<PopupMenuItem>& menu)
{
    windowMenu = menu;
    if (window && window->getSDLWindow())
        installWindowMenu();
}

void Screen::installWindowMenu()
{
    currentMenu = windowMenu.get();
    // A menu with items becomes the application's menu bar.
    if (auto* menu = dynamic_cast<PopupMenu*>(windowMenu.get()); menu && !menu->getItems().empty())
        menu->makeMain();
}

void Screen::setWindowWidth(float v, Unit u)
{
    width = v;
    widthUnit = u;
    if (u != Unit::Content)
        fixedWindowWidth = true;
}

void Screen::setWindowHeight(float v, Unit u)
{
    height = v;
    heightUnit = u;
    if (u != Unit::Content)
        fixedWindowHeight = true;
}

void Screen::setFlag(int bits, bool on)
{
    if (on)
        windowFlags |= static_cast<uint32_t>(bits);
    else
        windowFlags &= ~static_cast<uint32_t>(bits);
}

// ---- dialogs and dragging ----

std::shared_ptr<Container> Screen::addModalDialog(const std::shared_ptr<Widget>& content, bool dim)
{
    // A container as the toolkit lays it out, besides that it keeps the dialog clear of the work
    // the window shows where there is room.
    auto layer = std::make_shared<DialogLayer>();
    layer->width = 1.0f;
    layer->widthUnit = Unit::Percent;
    layer->height = 1.0f;
    layer->heightUnit = Unit::Percent;
    layer->visibility = Overlapping;
    // The layer covers the whole window, the screen's padding included: it sits at the window's
    // corner, and its dialog in the middle of the window.
    layer->margins.left = -padding.left;
    layer->margins.leftUnit = padding.leftUnit;
    layer->margins.top = -padding.top;
    layer->margins.topUnit = padding.topUnit;
    layer->backgroundColor = dim ? CIwColour { 0, 0, 0, 192 } : CIwColour {};
    layer->addChild(content);
    modalLayer = layer;
    addChild(layer);
    needsLayout = true;
    return layer;
}

void Screen::closeCurrentDialog()
{
    if (!modalLayer)
        return;
    removeChild(modalLayer.get());
    modalLayer.reset();
}

void Screen::startDrag(std::shared_ptr<Widget> w, CIwFVec2 grab, bool useWidget)
{
    if (dragWidget && find(dragWidget.get()) != children.end()) {
        previousDragWidget = dragWidget;
        previousDragWidget->visibility = Collapsed;
    }
    dragWidget = useWidget ? w : w->clone();
    dragWidget->touchEnabled = false;
    dragWidget->margins = Spaces {};
    dragWidget->visibility = Overlapping;
    grabOffset = grab;
    for (int code : { EventCode::Move, EventCode::Release, EventCode::LeaveBranch })
        addListener(code, &Screen::_onDragging, this);
    addChild(dragWidget);
    dragging = true;
}

void Screen::_onDragging(Event& event)
{
    auto* s = static_cast<Screen*>(event.data);
    auto* t = dynamic_cast<TouchEvent*>(&event);
    if (!s || !t || !s->dragWidget)
        return;
    if (t->type == EventCode::Move) {
        s->dragWidget->pos = CIwFVec2(static_cast<float>(t->x), static_cast<float>(t->y)) - s->grabOffset;
        s->dragWidget->autoSize();
        s->dragWidget->update();
        return;
    }
    s->removeChild(s->dragWidget.get());
    if (s->previousDragWidget)
        s->removeChild(s->previousDragWidget.get());
    s->previousDragWidget.reset();
    t->level = 102;
    if (EventDispatcher* d = s->peekEventDispatcher())
        d->removeIf([](const EventDispatcher::Record& r) {
            return r.fn == &Screen::_onDragging
                && (r.type == EventCode::Move || r.type == EventCode::Release || r.type == EventCode::LeaveBranch);
        });
    s->dragging = false;
}

bool coveredByDialog(const Widget& widget)
{
    if (engine().modalDepth() > 0)
        return true;
    for (const Widget* w = &widget; w; w = w->parent)
        if (auto* screen = dynamic_cast<const Screen*>(w))
            return screen->modalLayer && screen->modalLayer->parent == screen && screen->modalLayer->isDrawn();
    return false;
}

}  // namespace sui
