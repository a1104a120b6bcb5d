#pragma once

#include "sui/Event.h"

namespace sui {

// Keyboard behaviour shared by the text and image buttons: Return, keypad Enter and Space act like
// a click, and a focused button wears its hover look until it loses the focus.
namespace buttonkeys {

void onKeyDown(Widget* self, Event& event);
void onFocusIn(Widget* self);
void onFocusOut(Widget* self);
void onTouchLeave(Event& event);

}  // namespace buttonkeys
}  // namespace sui
