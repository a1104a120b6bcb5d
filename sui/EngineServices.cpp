#include "sui/Engine.h"

#include "graphics/SDLwindow.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "sui/Container.h"
#include "sui/Screen.h"
#include "sui/platform/WmUtils.h"

namespace sui {

// ---- screens ----

void Engine::addScreen(const std::shared_ptr<Screen>& screen)
{
    if (!screen || !screen->getWindow() || screen->windowId() == 0)
        return;
    screens[screen->windowId()] = screen;
    SDL_Window* w = screen->getWindow()->getSDLWindow();
    Screen* parentScreen = screen->getParentScreen();
    if (w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) && parentScreen)
        parentScreen->enable(false);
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
        if (widget) {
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
    std::string code = wmutils::GetInputLanguage();
    // The font switch that goes with a new input language belongs to the font layer; the
    // language itself is kept here and every screen is laid out again.
    if (!code.empty() && code != instance->uiLanguage) {
        instance->uiLanguage = code;
        instance->updateAllWindows();
    }
}

void Engine::releaseFocus() { unpress(); }

void Engine::unpress()
{
    if (pressedWidget) {
        if (pressedWidget == hoverWidget && pressedWidget->styles && pressedWidget->styles->over)
            pressedWidget->copyStyleFrom(pressedWidget->styles->over.get());
        else
            pressedWidget->resetStyle();
    }
    pressedWidget.reset();
}

// ---- popup ----

void Engine::showPopup(const std::shared_ptr<Widget>& widget)
{
    if (!currentScreen || !widget)
        return;
    if (popup && popup != widget)
        hidePopup();
    popup = widget;
    widget->addListener(EventCode::Press, &Engine::onPopupTouched, nullptr);
    currentScreen->addChild(widget);
    currentScreen->invalidate();
}

void Engine::hidePopup()
{
    if (!popup)
        return;
    std::shared_ptr<Widget> keep = popup;
    if (EventDispatcher* d = keep->peekEventDispatcher())
        d->removeListener(EventCode::Press, &Engine::onPopupTouched);
    if (currentScreen) {
        currentScreen->removeChild(keep.get());
        currentScreen->removeOverlays(keep);
    }
    popup.reset();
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
    std::lock_guard<std::mutex> lock(timersMutex);
    timers.push_back(std::move(event));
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

void Engine::addTimer(uint64_t delay, Widget* widget, bool restart)
{
    uint64_t now = clock().now();
    std::lock_guard<std::mutex> lock(timersMutex);
    for (auto& t : timers) {
        if (t->target == widget) {
            if (restart)
                t->due = now + delay;
            return;
        }
    }
    auto event = std::make_shared<TimerEvent>();
    event->due = now + delay;
    event->target = widget;
    if (widget) {
        event->watchedTarget = widget->weak_from_this();
        event->watched = !event->watchedTarget.expired();
    }
    timers.push_back(std::move(event));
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
