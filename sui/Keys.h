#pragma once

#include <cstdint>

#include <SDL_keycode.h>

// The key codes and modifier masks that widgets compare a KeyboardEvent's key and modifiers with:
// SDL's own names, so a widget reads "keys::Left" rather than a number.
namespace sui::keys {

constexpr int Backspace = SDLK_BACKSPACE;
constexpr int Tab = SDLK_TAB;
constexpr int Return = SDLK_RETURN;
constexpr int Escape = SDLK_ESCAPE;
constexpr int Delete = SDLK_DELETE;
constexpr int Home = SDLK_HOME;
constexpr int End = SDLK_END;
constexpr int Right = SDLK_RIGHT;
constexpr int Left = SDLK_LEFT;
constexpr int Down = SDLK_DOWN;
constexpr int Up = SDLK_UP;
constexpr int KeypadEnter = SDLK_KP_ENTER;

// Either shift key; the command keys (either control, alt or GUI key); any of these.
constexpr uint16_t ModShift = KMOD_SHIFT;
constexpr uint16_t ModCtrlAltGui = KMOD_CTRL | KMOD_ALT | KMOD_GUI;
constexpr uint16_t ModMask = ModShift | ModCtrlAltGui;

}  // namespace sui::keys
