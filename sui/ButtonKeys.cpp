/*
 * Turns touch and key events into Action events dispatched at the button itself. The press is
 * remembered by the engine's pressedWidget, not here, and the release is checked against it. Focus
 * changes put the hover style on and take it off.
 */
#include "sui/ButtonKeys.h"

#include <SDL.h>

#include "sui/Engine.h"
#include "sui/Event.h"
#include "sui/Widget.h"

namespace sui::buttonkeys {

void onTouch(Event& event)
{
    auto& touch = static_cast<TouchEvent&>(event);
    // A bit mask: 1 and 3 pass, 2 is ignored.
    if (!(touch.buttons & 1))
        return;
    if (event.type == EventCode::Press) {
        touch.hookPointer();
        return;
    }
    if (event.type != EventCode::Release)
        return;
    // A release whose source is another widget sends no action.
    Widget* pressed = engine().pressedWidget.get();
    if (!pressed || pressed != event.source)
        return;
    Event action(EventCode::Action);
    action.source = pressed;
    pressed->dispatch(action, Event::AtTarget);
    // The level is only raised: an action at 5 lifts a release at 3, one at 2 leaves it.
    if (action.level > event.level)
        event.level = action.level;
}

void onKeyDown(Widget* self, Event& event)
{
    auto& key = static_cast<KeyboardEvent&>(event);
    if (!self || !self->touchEnabled)
        return;
    if (key.key != SDLK_RETURN && key.key != SDLK_KP_ENTER && key.key != SDLK_SPACE)
        return;
    // Unlike in onTouch, the action's level is not copied back.
    event.level = 102;
    Event action(EventCode::Action);
    action.source = self;
    self->dispatch(action, Event::AtTarget);
}

void onFocusIn(Widget* self)
{
    if (self && self->styles && self->styles->over)
        self->copyStyleFrom(self->styles->over.get());
}

void onFocusOut(Widget* self)
{
    if (self)
        self->resetStyle();
}

void onTouchLeave(Event& event)
{
    // A focused button keeps its focus look when the pointer leaves it.
    if (engine().getKeyboardFocus().get() == event.source)
        event.cancel = true;
}

}  // namespace sui::buttonkeys
