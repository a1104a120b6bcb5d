#pragma once

#include <SDL.h>

#include <memory>

namespace sui {
class Screen;
}

// Keeps a window the application opens by itself at start-up (the offer of recovered designs, the
// first start's slide show, the import-as window of a file named at start-up) centred over the
// main window until the user moves it. A window manager frames and places a new main window after
// the application asked for its place, on a loaded machine well after the window's first layout
// centred it over the place asked for: the window would stay off-centre.
// Each look centres the window again when the main window has moved or changed size since the
// last placement; once the window has left the place it was given (the user dragged it), it
// stays where the user put it.
class WindowFollow {
public:
    WindowFollow() = default;
    WindowFollow(const WindowFollow&) = delete;
    WindowFollow& operator=(const WindowFollow&) = delete;
    ~WindowFollow() { stop(); }

    // Follows `window` over `owner` (which outlives the following) on every turn of the engine,
    // until the window closes, the user moves it or stop is called.
    void start(const std::shared_ptr<sui::Screen>& window, const sui::Screen* owner);
    void stop();
    bool following() const { return step >= 0; }
    // One look: what every turn runs.
    void look();

private:
    std::weak_ptr<sui::Screen> followed;
    const sui::Screen* owner { nullptr };
    int step { -1 };
    // Where the window was last put, and the owner's place and size it was put over.
    bool placed { false };
    SDL_Point placedAt {};
    SDL_Rect ownerBox {};
};
