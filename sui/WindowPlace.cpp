#include "sui/WindowPlace.h"

#include <SDL.h>

#include <algorithm>

#include "graphics/SDLwindow.h"
#include "sui/Engine.h"
#include "sui/Screen.h"

namespace sui {

namespace {

// The native window of a screen that is on show, or null.
SDL_Window* shownWindowOf(const Screen* screen)
{
    SDL_Window* native = screen && screen->getWindow() ? screen->getWindow()->getSDLWindow() : nullptr;
    if (native && (SDL_GetWindowFlags(native) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)))
        return nullptr;
    return native;
}

}  // namespace

const Screen* shownMainWindowBesides(const Screen& screen)
{
    if (!Engine::running())
        return nullptr;
    const Screen* largest = nullptr;
    int largestArea = 0;
    for (const auto& [id, other] : engine().screens) {
        if (!other || other.get() == &screen || other->getParentScreen())
            continue;
        SDL_Window* native = shownWindowOf(other.get());
        if (!native)
            continue;
        int w = 0, h = 0;
        SDL_GetWindowSize(native, &w, &h);
        if (w * h > largestArea) {
            largestArea = w * h;
            largest = other.get();
        }
    }
    return largest;
}

void centreWindowOver(Screen& screen, const Screen* owner)
{
    SDLwindow* window = screen.getWindow();
    if (!window)
        return;
    if (const Screen* parent = screen.getParentScreen())
        owner = parent;
    // A window that names no owner (a window the application opens by itself, such as the offer
    // of recovered designs) comes over the main window the user looks at, not the display's centre.
    if (!owner)
        owner = shownMainWindowBesides(screen);
    SDL_Window* own = window->getSDLWindow();
    SDL_Window* over = owner != &screen ? shownWindowOf(owner) : nullptr;
    if (!own || !over) {
        window->move(SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
        return;
    }
    // A dialog belongs over the window that asked for it, wherever that window stands: centred on
    // the display it would cover the panels beside a window that does not fill the screen.
    int ox = 0, oy = 0, ow = 0, oh = 0, w = 0, h = 0;
    SDL_GetWindowPosition(over, &ox, &oy);
    SDL_GetWindowSize(over, &ow, &oh);
    SDL_GetWindowSize(own, &w, &h);
    int x = ox + (ow - w) / 2;
    int y = oy + (oh - h) / 2;
    // Never partly off the display the owner is on.
    SDL_Rect bounds {};
    const int display = SDL_GetWindowDisplayIndex(over);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        x = std::max(bounds.x, std::min(x, bounds.x + bounds.w - w));
        y = std::max(bounds.y, std::min(y, bounds.y + bounds.h - h));
    }
    window->move(x, y);
}

}  // namespace sui
