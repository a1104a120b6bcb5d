/*
 * Keeps a history of what the user saw, so that a back button can return to it. The show methods
 * record the current screen, its page and its open dialog, then make their change; goBack compares
 * the last record with the present state, undoes the difference and drops the record. Back buttons
 * reach goBack through a static listener that gets the stack as its data pointer.
 */
#include "sui/BackStack.h"

#include "sui/Engine.h"
#include "sui/Screen.h"

namespace sui {

BackStackItem::BackStackItem(std::shared_ptr<Screen> s) : screen(std::move(s))
{
    // Reads the member, as s is empty after the move; a null screen leaves page and dialog at
    // their defaults.
    if (screen) {
        page = screen->page;
        dialog = screen->modalLayer;
    }
}

BackStack& Screen::getBackStack()
{
    // One stack per engine: a new engine (after terminate and init) starts with an empty one, so
    // no item keeps a screen of the old engine alive past the next use.
    static std::unique_ptr<BackStack> stack;
    static const Engine* owner = nullptr;
    if (!stack || owner != Engine::instance) {
        stack = std::make_unique<BackStack>();
        owner = Engine::instance;
    }
    return *stack;
}

std::shared_ptr<Screen> BackStack::currentScreen()
{
    return Engine::running() ? engine().currentScreen : nullptr;
}

void BackStack::pushCurrent() { items.emplace_back(currentScreen()); }

void BackStack::showScreen(std::shared_ptr<Screen> s)
{
    auto cur = currentScreen();
    if (!cur || cur == s || !s)
        return;
    pushCurrent();
    s->show();
}

void BackStack::showDialog(std::shared_ptr<Widget> content, bool dim)
{
    auto cur = currentScreen();
    if (!cur)
        return;
    // Recorded before the close, so the item still holds the dialog that is open now.
    pushCurrent();
    cur->closeCurrentDialog();
    cur->addModalDialog(content, dim);
}

void BackStack::showPage(int n)
{
    auto cur = currentScreen();
    if (!cur)
        return;
    pushCurrent();
    cur->setPage(n);
}

// Undoes one step: after showPage(2) from page 0, the item's 0 differs from 2, so setPage(0) runs.
// Dialogs are compared only when screen and page both match. An item without a screen is just
// dropped.
void BackStack::goBack()
{
    if (items.empty())
        return;
    BackStackItem top = items.back();
    auto cur = currentScreen();
    if (top.screen && top.screen == cur) {
        if (top.page == cur->page) {
            if (top.dialog != cur->modalLayer) {
                cur->closeCurrentDialog();
                if (top.dialog) {
                    cur->addChild(top.dialog);
                    cur->modalLayer = top.dialog;
                }
            }
        } else {
            cur->setPage(top.page);
        }
    } else if (top.screen) {
        top.screen->show();
    }
    Engine::requestUpdate();
    items.pop_back();
}

void BackStack::registerBackButton(std::shared_ptr<Widget> w)
{
    // The listener keeps a bare pointer to this stack, which must outlive the registration.
    if (w)
        w->addListener(EventCode::Action, &BackStack::onBackTouch, this);
}

void BackStack::registerBackButton(std::shared_ptr<Widget> w, bool onRelease)
{
    if (w)
        w->addListener(onRelease ? EventCode::Release : EventCode::Press, &BackStack::onBackTouch, this);
}

void BackStack::unregisterBackButton(std::shared_ptr<Widget> w)
{
    if (!w || !w->peekEventDispatcher())
        return;
    // Matches function and event type but not the data pointer, so registrations made by another
    // stack go too.
    w->getEventDispatcher()->removeIf([](const EventDispatcher::Record& r) {
        return r.fn == &BackStack::onBackTouch
            && (r.type == EventCode::Action || r.type == EventCode::Press || r.type == EventCode::Release);
    });
}

void BackStack::onBackTouch(Event& event)
{
    // A release counts only on the widget that was pressed: sliding off the button cancels it.
    if (event.type == EventCode::Release) {
        if (!engine().pressedWidget || engine().pressedWidget.get() != event.source)
            return;
    }
    if (auto* stack = static_cast<BackStack*>(event.data))
        stack->goBack();
    event.level = 102;
}

}  // namespace sui
