#pragma once

#include <SDL.h>

#include <functional>
#include <string>

// What SDL does not say about a window: its outer frame, the pointer relative to it without an
// event, and the language of the keyboard with a notification when it changes.
namespace sui::wmutils {

bool GetWindowsFrame(SDL_Window* window, int* x, int* y, int* width, int* height);
bool GetRelativeCursorPosition(SDL_Window* window, int* x, int* y);
std::string GetInputLanguage();
void SetInputLanguageChangeCallback(SDL_Window* window, void (*callback)());

// Driven by the event pump: the keyboard map changed; a window is about to close.
void KeymapChanged();
void WindowWillClose(SDL_Window* window);
// Whether the window system gives the window's keys to it now, whatever SDL has heard so far
// (its focus events come late); false where SDL has no X display.
bool HasInputFocus(SDL_Window* window);

// SDL's connection to the X server, for a rest that wakes when input arrives: its descriptor, or -1
// where SDL has no X display (the offscreen driver). queued tells whether events already read off
// the connection wait in Xlib's or XCB's queue, which no wait on the descriptor would see.
int XEventConnection(bool* queued);
// Waits until the window system has handled every request sent so far, a swapped frame's
// picture included; nothing without an X display.
void WaitForWindowSystem(SDL_Window* window);

// Drops the keys, text, clicks and wheel turns that reached the application's windows and wait
// unread, those still on their way from the X server included: they were aimed at what was on
// screen before (a file chooser that had the keyboard, a window a dialog now covers), never at
// what opens next. Window events (exposure, close requests) and the quit request stay.
void DiscardWaitingInput();

// A lost connection to the X server ends the process inside Xlib, which never returns to the
// application's loop: lastWords runs first (once, on the thread that met the loss) for what must
// not be left undone. It must not touch the display. Set once the display is open.
void OnDisplayLost(std::function<void()> lastWords);

// The language of a keyboard layout identifier ("jp", "kr", "cn", "tw"...); "en" otherwise.
std::string languageOfLayout(const std::string& layoutId);

}  // namespace sui::wmutils
