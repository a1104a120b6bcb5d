#pragma once

// What a window manager does to a new main window after the application has asked for its place,
// played on the main window of the tests, and the check that a window the start-up opened over it
// follows it there until the user drags that window aside.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "graphics/SDLwindow.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/MainWindowKit.h"

namespace apptest {

struct WindowBox {
    int x = 0, y = 0, w = 0, h = 0;
    constexpr int centreX() const { return x + w / 2; }
    constexpr int centreY() const { return y + h / 2; }
};

inline WindowBox boxOf(SDL_Window* window)
{
    WindowBox box;
    SDL_GetWindowPosition(window, &box.x, &box.y);
    SDL_GetWindowSize(window, &box.w, &box.h);
    return box;
}

inline std::string describe(const WindowBox& b)
{
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" + std::to_string(b.h);
}

// Where the application asked for its main window: at the display's corner, 700 by 560. Its
// frame has not moved it yet; the windows the start opens are first laid out over this place.
constexpr WindowBox kAskedMainPlace { 0, 0, 700, 560 };

// Puts the main window where the application asked for it and lets the loop see it there.
inline void placeMainWindowAsAsked(MainWindow& w)
{
    SDL_Window* main = w.screen->getWindow()->getSDLWindow();
    ASSERT_NE(main, nullptr);
    SDL_SetWindowSize(main, kAskedMainPlace.w, kAskedMainPlace.h);
    SDL_SetWindowPosition(main, kAskedMainPlace.x, kAskedMainPlace.y);
    sui::testkit::runFor(w.fixture, 100);
}

// Runs the application's turns (its steps included) until done() or the budget is spent.
inline bool turnUntil(MainWindow& w, const std::function<bool()>& done, int budgetMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        sui::engine().step();
        w.fixture.clock.advance(17);
    }
    return true;
}

// Turns until the window is laid out and shown; its native window, or null when it never showed.
inline SDL_Window* shownWindow(MainWindow& w, sui::Screen& window)
{
    SDL_Window* own = window.getWindow() ? window.getWindow()->getSDLWindow() : nullptr;
    if (!own)
        return nullptr;
    const bool shown = turnUntil(w, [&] { return window.windowSized && !(SDL_GetWindowFlags(own) & SDL_WINDOW_HIDDEN); });
    return shown ? own : nullptr;
}

// Checks that the window, once shown, stands centred over the place the main window was asked for.
inline void expectCentredOverAskedPlace(MainWindow& w, sui::Screen& window)
{
    SDL_Window* own = shownWindow(w, window);
    ASSERT_NE(own, nullptr);
    const WindowBox first = boxOf(own);
    EXPECT_NEAR(first.centreX(), kAskedMainPlace.centreX(), 1) << describe(first);
    EXPECT_NEAR(first.centreY(), kAskedMainPlace.centreY(), 1) << describe(first);
}

// Moves and resizes the main window as a window manager settles it, checks after each change that
// `window` stands centred over it again, saves a screenshot of the window (`shot`, a file of the
// test's output folder), then drags the window aside and checks that it stays there when the main
// window moves on.
inline void expectFollowsUntilDragged(MainWindow& w, sui::Screen& window, const std::string& test, const std::string& shot)
{
    SDL_Window* main = w.screen->getWindow()->getSDLWindow();
    SDL_Window* own = shownWindow(w, window);
    ASSERT_NE(own, nullptr) << "the window did not show";

    // Its frame moves a new main window down and right, and a window that does not fit its
    // display is made smaller.
    struct Settling {
        const char* what;
        WindowBox main;
    };
    const Settling settlings[] = {
        { "moved by the frame", { 2, 44, 700, 560 } },
        { "fitted to its display", { 2, 44, 640, 500 } },
        { "moved again", { 120, 90, 640, 500 } },
    };
    for (const Settling& s : settlings) {
        SCOPED_TRACE(s.what);
        SDL_SetWindowSize(main, s.main.w, s.main.h);
        SDL_SetWindowPosition(main, s.main.x, s.main.y);
        const WindowBox now = boxOf(main);
        WindowBox placed;
        EXPECT_TRUE(turnUntil(w, [&] {
            placed = boxOf(own);
            return std::abs(placed.centreX() - now.centreX()) <= 1 && std::abs(placed.centreY() - now.centreY()) <= 1;
        })) << "the window at " << describe(placed) << " is not centred over the main window at " << describe(now);
    }
    EXPECT_TRUE(sui::testkit::screenshot(window, sui::testkit::outputDir(test) + "/" + shot));

    // The user drags the window aside: it stays there when the main window moves afterwards.
    SDL_SetWindowPosition(own, 10, 12);
    int turns = 0;
    turnUntil(w, [&] { return ++turns > 5; });
    SDL_SetWindowPosition(main, 200, 150);
    turns = 0;
    turnUntil(w, [&] { return ++turns > 20; });
    const WindowBox kept = boxOf(own);
    EXPECT_EQ(kept.x, 10) << describe(kept);
    EXPECT_EQ(kept.y, 12) << describe(kept);
}

}  // namespace apptest
