#include "sui/Engine.h"

#include <SDL_image.h>

#include <algorithm>

#include <filesystem>

#include "core/InstalledFonts.h"
#include "core/ResourceLocator.h"
#include "core/strutil.h"
#include "graphics/AlertSink.h"
#include "graphics/SDLwindow.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "sui/Container.h"
#include "sui/FtglFont.h"
#include "sui/MenuPanel.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/Texture.h"
#include "sui/platform/PopupMenuImpl.h"
#include "sui/platform/SystemText.h"
#include "sui/platform/WmUtils.h"

namespace sui {

// ---- screens ----

void Engine::addScreen(const std::shared_ptr<Screen>& screen)
{
    if (!screen || !screen->getWindow() || screen->windowId() == 0)
        return;
    screens[screen->windowId()] = screen;
    restReport.windowsChanged();
    SDL_Window* w = screen->getWindow()->getSDLWindow();
    Screen* parentScreen = screen->getParentScreen();
    if (w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) && parentScreen)
        parentScreen->enable(false);
    // A window of its own is asked over the window the user works in, which takes the keyboard
    // back when it closes.
    if (!parentScreen) {
        std::shared_ptr<Screen> over = keyboardFocusScreen && keyboardFocusScreen->getWindow() ? keyboardFocusScreen : currentScreen;
        if (over && over != screen)
            screen->askedOver = over;
    }
    screen->addListener(EventCode::Press, &Engine::onScreenTouch, nullptr);
}

void Engine::removeScreen(const std::shared_ptr<Screen>& screen)
{
    if (!screen || !screen->getWindow() || screen->windowId() == 0)
        return;
    std::shared_ptr<Screen> keep = screen;  // the registry may hold the last reference
    uint32_t id = keep->windowId();
    keep->hide();
    if (EventDispatcher* d = keep->peekEventDispatcher())
        d->removeListener(EventCode::Press, &Engine::onScreenTouch);
    keep->close();
    screens.erase(id);
    restReport.windowsChanged();
    if (keyboardFocusScreen == keep)
        keyboardFocusScreen.reset();
}

void Engine::setCurrentScreen(const std::shared_ptr<Screen>& screen)
{
    if (screen == currentScreen)
        return;
    currentScreen = screen;
    if (!screen || !screen->getWindow())
        return;
    SR3D::SetCurrentWindow(screen->getWindow());
    glViewport(0, 0, screen->getWindow()->getWidth(), screen->getWindow()->getHeight());
    SR3D::SetOrtho();
}

bool Engine::changeCurrentScreen(const Screen* screen)
{
    for (auto& [id, s] : screens) {
        if (s.get() == screen) {
            setCurrentScreen(s);
            return true;
        }
    }
    return false;
}

void Engine::hideAllScreens()
{
    for (auto& [id, s] : screens)
        s->hide();
}

void Engine::updateAllWindows()
{
    for (auto& [id, s] : screens)
        s->invalidate();
}

void Engine::redrawAllWindows()
{
    updateAllWindows();
    requestRedraw();
}

Screen* Engine::findEnabledScreen(uint32_t windowId)
{
    auto it = screens.find(windowId);
    if (it == screens.end() || !it->second->getWindow() || !it->second->isEnabled())
        return nullptr;
    setCurrentScreen(it->second);
    return it->second.get();
}

std::shared_ptr<Widget> Engine::addModalDialog(const std::shared_ptr<Widget>& widget)
{
    if (!currentScreen)
        return NullWidgetPtr;
    return currentScreen->addModalDialog(widget, false);
}

// ---- keyboard focus ----

void Engine::setKeyboardFocus(const std::shared_ptr<Widget>& widget)
{
    if (!keyboardFocusScreen || keyboardFocusScreen != currentScreen)
        return;
    std::shared_ptr<Widget> old = keyboardFocusScreen->focusWidget;
    if (old != widget) {
        if (old) {
            KeyboardEvent lost(EventCode::FocusLost, 0, 0, false);
            old->dispatch(lost, Event::AtTarget);
        } else {
            SDL_StartTextInput();
        }
        keyboardFocusScreen->focusWidget = widget;
        // A focus look goes with the focus: the widget that had it shows its hover look or its
        // look at rest, whatever the pointer last did over it.
        if (old && old->styles && old->styles->focused) {
            if (underPointer(*old))
                applyHoverStyle(*old);
            else
                old->resetStyle();
        }
        if (widget) {
            if (widget->wearsFocusLook())
                widget->copyStyleFrom(widget->styles->focused.get());
            KeyboardEvent gained(EventCode::FocusGained, 0, 0, false);
            widget->dispatch(gained, Event::AtTarget);
        } else {
            SDL_StopTextInput();
        }
    }
    if (keyboardFocusScreen->focusWidget)
        focusSetThisEvent = true;
}

const std::shared_ptr<Widget>& Engine::getKeyboardFocus() const
{
    return currentScreen ? currentScreen->focusWidget : NullWidgetPtr;
}

Widget* Engine::getKeyboardFocusWidget(uint32_t windowId)
{
    Screen* s = findEnabledScreen(windowId);
    if (!s || s != keyboardFocusScreen.get())
        return nullptr;
    return s->focusWidget ? s->focusWidget.get() : s;
}

void Engine::setKeyboardFocusScreen(const std::shared_ptr<Screen>& screen)
{
    keyboardFocusScreen = screen;
    if (screen && screen->getWindow())
        wmutils::SetInputLanguageChangeCallback(screen->getWindow()->getSDLWindow(), &Engine::onKeyboardInputSourceChanged);
}

void Engine::setKeyboardFocusScreen(uint32_t windowId)
{
    auto it = screens.find(windowId);
    if (it == screens.end())
        return;
    setKeyboardFocusScreen(it->second);
    SDL_StartTextInput();
}

void Engine::onKeyboardInputSourceChanged()
{
    if (!instance)
        return;
    if (instance->changeLanguageAndFont(nullptr, true))
        instance->updateAllWindows();
}

void Engine::releaseFocus() { unpress(); }

void Engine::unpress()
{
    if (pressedWidget) {
        if (pressedWidget == hoverWidget)
            applyHoverStyle(*pressedWidget);
        else
            pressedWidget->resetStyle();
    }
    pressedWidget.reset();
}

void Engine::applyHoverStyle(Widget& w)
{
    if (!w.styles)
        return;
    if (w.wearsFocusLook())
        w.copyStyleFrom(w.styles->focused.get());
    else if (w.styles->over)
        w.copyStyleFrom(w.styles->over.get());
    else
        w.resetStyle();
}

bool Engine::underPointer(const Widget& w) const
{
    for (const Widget* h = hoverWidget.get(); h; h = h->parent)
        if (h == &w)
            return true;
    return false;
}

// ---- popup ----

void Engine::showPopup(const std::shared_ptr<Widget>& widget, Screen* on)
{
    Screen* screen = on ? on : currentScreen.get();
    if (!screen || !widget)
        return;
    if (popup && popup != widget)
        hidePopup();
    popup = widget;
    widget->addListener(EventCode::Press, &Engine::onPopupTouched, nullptr);
    screen->addChild(widget);
    screen->invalidate();
}

Screen* Engine::popupScreen() const
{
    return popup ? windowOf(popup->parent) : nullptr;
}

Screen* Engine::windowOf(Widget* widget)
{
    // The nearest screen: a screen's own parent is the window it waits over, not its window.
    for (Widget* w = widget; w; w = w->parent)
        if (auto* s = dynamic_cast<Screen*>(w))
            return s;
    return nullptr;
}

void Engine::hidePopup()
{
    if (!popup)
        return;
    std::shared_ptr<Widget> keep = popup;
    if (EventDispatcher* d = keep->peekEventDispatcher())
        d->removeListener(EventCode::Press, &Engine::onPopupTouched);
    // From the window that shows it: a press on another window (a second top-level window such
    // as the recovered designs) or a frame drawn there last makes that one the current screen.
    if (Screen* screen = popupScreen()) {
        if (auto* holder = dynamic_cast<Container*>(keep->parent))
            holder->removeChild(keep.get());
        screen->removeOverlays(keep);
        screen->invalidate();
    }
    popup.reset();
    // A closed sub-menu takes the menus it was opened from with it.
    MenuPanel::closeMenusBelow(keep.get());
}

void Engine::onPopupTouched(Event& event)
{
    if (instance && event.type == EventCode::Press && instance->popup)
        instance->popupTouched = true;
}

void Engine::onScreenTouch(Event& event)
{
    if (!instance)
        return;
    if (event.type == EventCode::Press && instance->popup && !instance->popupTouched)
        instance->hidePopup();
    instance->popupTouched = false;
}

// ---- timers ----

void Engine::queueTimer(uint64_t delay, Widget* widget, std::shared_ptr<TimerEvent> event, std::shared_ptr<Widget> keepAlive)
{
    if (!event)
        return;
    if (event->due == 0)
        event->due = clock().now() + delay;
    event->target = widget;
    event->keepAlive = std::move(keepAlive);
    if (widget) {
        event->watchedTarget = widget->weak_from_this();
        event->watched = !event->watchedTarget.expired();
    }
    {
        std::lock_guard<std::mutex> lock(timersMutex);
        timers.push_back(std::move(event));
    }
    wakeFromOtherThread();
}

void Engine::addTimer(uint64_t delay, Widget* widget, TimerEvent* event)
{
    addTimer(delay, widget, std::shared_ptr<TimerEvent>(event));
}

void Engine::addTimer(uint64_t delay, Widget* widget, const std::shared_ptr<TimerEvent>& event)
{
    // The widget's own control block is atomic, unlike its parent's child list, so a worker
    // thread can take the keep-alive reference without racing the main thread.
    std::shared_ptr<Widget> keep = widget && widget->parent ? widget->weak_from_this().lock() : nullptr;
    queueTimer(delay, widget, event, keep);
}

void Engine::addTimer(uint64_t delay, const std::shared_ptr<Widget>& widget, const std::shared_ptr<TimerEvent>& event)
{
    queueTimer(delay, widget.get(), event, widget);
}

std::shared_ptr<TimerEvent> Engine::addTimerEvent(uint64_t delay, Widget* widget, const std::shared_ptr<TimerEvent>& event)
{
    queueTimer(delay, widget, event, nullptr);
    return event;
}

void Engine::addTimer(uint64_t delay, Widget* widget, bool restart, bool poll)
{
    uint64_t now = clock().now();
    {
        std::lock_guard<std::mutex> lock(timersMutex);
        auto existing = std::find_if(timers.begin(), timers.end(), [widget](const auto& t) { return t->target == widget; });
        if (existing != timers.end()) {
            if (restart)
                (*existing)->due = now + delay;
        } else {
            auto event = std::make_shared<TimerEvent>();
            event->due = now + delay;
            event->target = widget;
            event->poll = poll;
            if (widget) {
                event->watchedTarget = widget->weak_from_this();
                event->watched = !event->watchedTarget.expired();
            }
            timers.push_back(std::move(event));
        }
    }
    wakeFromOtherThread();
}

size_t Engine::pendingTimers()
{
    std::lock_guard<std::mutex> lock(timersMutex);
    return timers.size();
}

void Engine::firePendingTimers(uint64_t now, std::vector<std::shared_ptr<TimerEvent>>& fired)
{
    if (!timersMutex.try_lock())
        return;  // contended: the timers wait for the next pass
    for (auto it = timers.begin(); it != timers.end();) {
        if (static_cast<int64_t>(now - (*it)->due) >= 0) {
            (*it)->due = now - (*it)->due;
            fired.push_back(std::move(*it));
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    timersMutex.unlock();
    for (auto& t : fired) {
        if (!t->target || (t->watched && t->watchedTarget.expired()))
            continue;  // the widget is gone: nothing to fire at
        std::shared_ptr<Widget> alive = t->watched ? t->watchedTarget.lock() : nullptr;
        if (t->watched && !alive)
            continue;
        t->target->dispatch(*t, Event::AtTarget);
    }
}

}  // namespace sui

// ---- menu items ----

namespace sui {

void Engine::registerPopupMenuItem(const std::shared_ptr<PopupMenuItem>& item)
{
    if (!item)
        return;
    if (item->hasShortcut())
        menuItems.push_front(item);
    else
        menuItems.push_back(item);
}

void Engine::retitleMenus()
{
    for (auto& weak : menuItems)
        if (auto item = weak.lock())
            if (PopupMenu* parent = item->getParent())
                parent->getImpl().updateChild(item.get());
    for (auto& [id, screen] : screens)
        if (screen)
            screen->invalidate();
}

void Engine::unregisterPopupMenuItem(const std::shared_ptr<PopupMenuItem>& item)
{
    for (auto it = menuItems.begin(); it != menuItems.end(); ++it) {
        auto live = it->lock();
        if (live && live == item) {
            menuItems.erase(it);
            return;
        }
    }
}

void Engine::dispatchPopupMenuEvent(uint64_t nativeId, int type)
{
    for (auto& weak : menuItems) {
        auto item = weak.lock();
        if (!item || item->getOsId() != nativeId)
            continue;
        MenuEvent event(type);
        event.phase = MenuEvent::AtTarget;
        item->onSelected(event);
        return;
    }
}

void Engine::performMenuAction(int id)
{
    SDL_Event e {};
    e.type = menuEventType;
    e.user.code = 0;
    e.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    e.user.data2 = nullptr;
    if (instance && instance->currentScreen)
        e.user.windowID = instance->currentScreen->windowId();
    SDL_PushEvent(&e);
}

PopupMenu* Engine::getEditTextMenu() const { return dynamic_cast<PopupMenu*>(editTextMenu.get()); }

namespace {

// Whether a menu item can run now. Its menus hear that they are opening first, as when the user
// opens them, so that their owners bring the items' enabled state up to date.
bool menuItemEnabledNow(PopupMenuItem& item)
{
    if (PopupMenu* menu = item.getParent()) {
        MenuEvent opening(EventCode::MenuOpening);
        opening.phase = MenuEvent::AtTarget;
        menu->onSelected(opening);
    }
    for (const PopupMenuItem* it = &item; it; it = it->getParent())
        if (!it->isEnabled())
            return false;
    return true;
}

}  // namespace

bool Engine::chooseShortcut(const SDL_Keysym& keysym)
{
    // The first enabled item with the key runs. A key whose items are all disabled is used up
    // doing nothing, as a click on a disabled item does.
    std::vector<std::shared_ptr<PopupMenuItem>> matches;
    for (auto& weak : menuItems) {
        auto item = weak.lock();
        if (!item)
            continue;
        if (!item->hasShortcut())
            break;  // the items with shortcuts stand at the front
        if (item->keyMatch(keysym))
            matches.push_back(std::move(item));
    }
    for (auto& item : matches) {
        if (!menuItemEnabledNow(*item))
            continue;
        MenuEvent event(EventCode::MenuChosen);
        item->onSelected(event);
        return true;
    }
    return !matches.empty();
}

// ---- images and cursors ----

Texture* Engine::getImage(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // A name without an extension is a PNG.
    std::string path = resources::combinePath(resDir, name);
    size_t last = path.find_last_of("\\/.");
    if (last == std::string::npos || path[last] != '.')
        path += ".png";
    // A dense display takes the picture drawn at twice the size, "<name>@2x.png", when there is one;
    // the cache is keyed by file, so a change of density finds the other rendering.
    if (ddpi >= 1.5f) {
        const size_t dot = path.find_last_of('.');
        std::string dense = path.substr(0, dot) + "@2x" + path.substr(dot);
        if (imageCache.count(dense) || std::filesystem::exists(dense))
            path = std::move(dense);
    }
    auto it = imageCache.find(path);
    if (it != imageCache.end())
        return it->second.get();
    // Cache only what loaded, so a failed name is tried again next time.
    std::unique_ptr<Texture> texture(Texture::loadFile(path.c_str()));
    if (!texture)
        return nullptr;
    Texture* result = texture.get();
    imageCache[path] = std::move(texture);
    return result;
}

SDL_Cursor* Engine::loadCursor(const char* fileName, int hotX, int hotY)
{
    if (!fileName)
        return nullptr;
    std::string path = resources::combinePath(resDir, fileName);
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) {
        SDL_Log("Cannot load cursor %s: %s", path.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    return cursor;
}

// ---- message boxes ----

int Engine::showMessageBox(int kind, const char* message, const char* title)
{
    // The message box title: the one given, else the current screen's.
    std::string caption = title ? title : currentScreen ? currentScreen->title : "";
    // Buttons; kinds beyond the four known ones show OK.
    const int k = kind & 15;
    auto text = [this](const char* key) { return std::string(lang ? lang->c_key(key) : key); };
    std::vector<gfx::AlertButton> buttons;
    switch (k) {
    case 1: buttons = { { 0, text("OK"), true, false }, { 1, text("Cancel"), false, true } }; break;
    case 2: buttons = { { 0, text("Yes"), true, false }, { 1, text("No"), false, true } }; break;
    case 3:
        buttons = { { 0, text("Yes"), true, false }, { 1, text("No"), false, false }, { 2, text("Cancel"), false, true } };
        break;
    default: buttons = { { 0, text("OK"), true, true } }; break;
    }
    // Shown through the alert sink: the application's own dialog, or the script in tests and
    // headless runs.
    SDL_Window* parentWindow = SGVars::Gxwindow ? SGVars::Gxwindow->getSDLWindow() : nullptr;
    int id = gfx::AlertSink::show(gfx::AlertKind::Information, caption, message ? message : "", buttons, parentWindow);
    // One answer set for every kind: 0 OK, 1 Cancel, 2 Yes, 3 No, -1 failure.
    if (id < 0) {
        SDL_Log("error displaying message box");
        return -1;
    }
    switch (k) {
    case 2: return id + 2;
    case 3: return id == 2 ? 1 : id + 2;
    case 1: return id;
    default: return 0;
    }
}

// ---- language and fonts ----

bool Engine::changeLanguageAndFont(const char* code, bool fromInputSource)
{
    // The keyboard's language, when asked for.
    std::string code2;
    if (fromInputSource)
        code2 = wmutils::GetInputLanguage();
    if (!code && code2.empty())
        return false;
    // The interface language follows it.
    bool changed = false;
    if (!code2.empty() && code2 != uiLanguage) {
        uiLanguage = code2;
        changed = true;
    }
    // A language the translation file has no texts for (a choice stored by an older version, or
    // a device language) shows English instead of raw keys.
    if (code && lang && !lang->getLanguages().empty() && !lang->hasLanguage(code))
        code = Lang::getFallbackLanguage();
    // Load the language's translation table, unless it is already the current one.
    if (code) {
        if (lang && code == lang->getLanguage() && !changed)
            return false;
        if (lang)
            lang->setLanguageUnicode(code);
    } else if (!changed) {
        return false;
    }
    // An interface language at least. A language chosen in code (not from the keyboard) is the
    // interface language as well: otherwise a switch to Korean would keep a font without Hangul.
    if ((uiLanguage.empty() || (code && code2.empty())) && lang)
        uiLanguage = lang->getLanguage();
    // The system fonts are made once, on the first call.
    if (!defaultFont) {
        SystemText::setBundledFontDir(fontDir);
        ownedDefaultFont.reset(createNativeFont("System Font"));
        defaultFont = ownedDefaultFont.get();
    }
    if (!ftglFont)
        ftglFont = std::make_unique<FtglFont>(nullptr);
    // The outline font's file for the language.
    bool foreign = !strutil::stringStartsWith(uiLanguage, Lang::getDeviceLanguage());
    fontPath = findBestSystemFontPath(uiLanguage, defaultFont->getFaceName(), foreign, fontFileRef);
    // FTGL opens the first face of a font collection only: "?0" is that face, any other is not
    // reachable and counts as no font.
    if (size_t q = fontPath.rfind('?'); q != std::string::npos)
        fontPath = fontPath.compare(q, std::string::npos, "?0") == 0 ? fontPath.substr(0, q) : std::string();
    if (fontPath.empty() || !foreign) {
        if (uiLanguage == "ko")
            fontPath = resources::combinePath(fontDir, "Nanum Gothic.ttf");
        else if (fontPath.empty())
            fontPath = resources::combinePath(fontDir, "NotoSans-Regular.ttf");
    }
    // Load the outline font.
    ftglFont->changeFont(fontPath.c_str());
    // Menu titles are texts of the language too: every menu shows its new titles at once.
    retitleMenus();
    return true;
}

}  // namespace sui
