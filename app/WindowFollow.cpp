#include "app/WindowFollow.h"

#include "graphics/SDLwindow.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/WindowPlace.h"

void WindowFollow::start(const std::shared_ptr<sui::Screen>& window, const sui::Screen* owner_)
{
    stop();
    followed = window;
    owner = owner_;
    placed = false;
    if (!window || !owner || !sui::Engine::running())
        return;
    // The owner's move comes as an event of the window system, which brings a turn of its own:
    // the look needs no clock.
    step = sui::engine().addTurnStep([this] { look(); }, [] { return sui::Engine::kNoPace; });
}

void WindowFollow::stop()
{
    if (step >= 0 && sui::Engine::running())
        sui::engine().removeTurnStep(step);
    step = -1;
    followed.reset();
    placed = false;
}

void WindowFollow::look()
{
    std::shared_ptr<sui::Screen> window = followed.lock();
    if (!window || !window->IsOpen()) {
        stop();
        return;
    }
    SDL_Window* own = window->getWindow()->getSDLWindow();
    SDL_Window* over = owner && owner->getWindow() ? owner->getWindow()->getSDLWindow() : nullptr;
    // Before its first layout the window has no place of its own yet, and a hidden owner none
    // to be followed.
    if (!own || !over || !window->windowSized || (SDL_GetWindowFlags(own) & SDL_WINDOW_HIDDEN)
        || (SDL_GetWindowFlags(over) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)))
        return;
    SDL_Rect box {};
    SDL_GetWindowPosition(over, &box.x, &box.y);
    SDL_GetWindowSize(over, &box.w, &box.h);
    if (placed) {
        int x = 0, y = 0, top = 0, left = 0;
        SDL_GetWindowPosition(own, &x, &y);
        if (SDL_GetWindowBordersSize(own, &top, &left, nullptr, nullptr) != 0)
            top = left = 0;
        // The window manager may have put the window's frame, not the window, where it was asked
        // to go: the window then stands lower and to the right by the frame. Anywhere else, the
        // user moved it.
        const bool asPut = (x == placedAt.x && y == placedAt.y) || (x == placedAt.x + left && y == placedAt.y + top);
        if (!asPut) {
            SDL_Log("A window moved by the user stays where it was put: %d,%d", x, y);
            stop();
            return;
        }
        if (box.x == ownerBox.x && box.y == ownerBox.y && box.w == ownerBox.w && box.h == ownerBox.h)
            return;
    }
    sui::centreWindowOver(*window, owner);
    SDL_GetWindowPosition(own, &placedAt.x, &placedAt.y);
    if (placed)
        SDL_Log("A window follows the main window to %d,%d, %d x %d: %d,%d", box.x, box.y, box.w, box.h, placedAt.x,
                placedAt.y);
    ownerBox = box;
    placed = true;
}
