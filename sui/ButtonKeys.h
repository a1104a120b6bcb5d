#pragma once

#include "sui/Event.h"

namespace sui {

// Behaviour shared by the text and image buttons: a left press hooks the pointer and the release
// on the same button sends its action; Return, keypad Enter and Space act like a click, and a
// focused button wears its hover look until it loses the focus.
namespace buttonkeys {

void onTouch(Event& event);
void onKeyDown(Widget* self, Event& event);
void onFocusIn(Widget* self);
void onFocusOut(Widget* self);
void onTouchLeave(Event& event);

}  // namespace buttonkeys
}  // namespace sui
