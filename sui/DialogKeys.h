#pragma once

namespace sui {

class Screen;
class Widget;

// Return and Escape in a dialog: Return presses the dialog's confirming button, Escape its
// cancelling one, as a click would. A dialog is the modal layer of a screen, or a window of its
// own that has a parent window. The buttons are found by name in the dialog: a confirming button
// is called "okButton" or "yesButton" or ends in "OkButton" (any case of "ok"); a cancelling one
// is called "cancelButton" or ends in "CancelButton", else "noButton", else the window's
// "closeButton", else, for Escape, the confirming button of a dialog that has nothing else to
// close it (a notice with one OK). Only drawn buttons that take the pointer count.
namespace dialogkeys {

// The dialog of the screen, or null when the screen shows none.
Widget* dialogOf(Screen& screen);
// The button a key presses in the dialog, or null.
Widget* buttonFor(Widget& dialog, int key);
// A click on the button as the pointer makes it: release, click and the button's action.
void click(Widget& button);
// Presses that button; true when the key was used.
bool handle(Screen& screen, int key);

}  // namespace dialogkeys
}  // namespace sui
