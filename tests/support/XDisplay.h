#pragma once

// The X server of the display the environment names, asked and driven from inside the test
// process: window names and places, where the pointer is, and the pointer's moves and buttons
// through the XTEST extension. End-to-end tests poll windows several times a second and click
// hundreds of times a run; each answer from a tool started for it (xdotool) cost a process start,
// its libraries' loading and a new connection, several times the work of the question itself.
// Windows are named by their X ids in decimal, as xdotool prints them.
#include <optional>
#include <string>

namespace t3dtest::xdisplay {

// A window's drawing on the screen: the top-left corner of its inside, from the screen's, and
// its size.
struct Place {
    int x { -1 }, y { -1 }, w { 0 }, h { 0 };
};

// The window's title (its UTF-8 name when it has one, else its plain name); nothing when the
// window is gone or the display cannot be reached.
std::optional<std::string> windowName(const std::string& id);

// Where the window is; nothing when it is gone.
std::optional<Place> windowPlace(const std::string& id);

// The top-level window the pointer is over: the application's own window, not a window
// manager's frame around it. Empty over the bare screen.
std::string windowUnderPointer();

// Moves the pointer to a place on the screen, or to a place inside a window from its drawing's
// top-left corner. False when the display or the window cannot be reached.
bool movePointer(int x, int y);
bool movePointerInWindow(const std::string& id, int x, int y);

// Presses or releases a pointer button (1 is the left one) where the pointer is.
bool pointerButton(int button, bool down);

// Types a key combination in xdotool's words ("ctrl+p", "Return") into the window that has the
// keyboard: the keys go down in order and come up in reverse. Only keys the server's keymap
// holds; false for any other, with nothing typed.
bool keyCombination(const std::string& combination);

// Waits until a window manager runs on the display and manages the windows mapped there from now
// on; false, with what did not happen in `problem`, when that takes longer than the budget. A
// window manager announces itself on the root window early in its start, before its event loop
// runs: openbox takes in the requests to map a window that come meanwhile and handles them only
// when a later event wakes the loop, and a window shown then stays unmapped for good (SDL's show,
// which waits for the map, never returns). So after the announcement a small window of the wait's
// own is mapped and must come up managed; while it waits, a property of the root window is
// touched now and then, an event that wakes the window manager's loop. The window is gone again
// when this returns.
bool waitForWindowManager(int budgetMs, std::string& problem);

}  // namespace t3dtest::xdisplay
