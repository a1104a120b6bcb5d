// The offer of recovered designs at start-up comes over the main window and stays over it while
// the window manager settles the main window (it moves and fits a new window after the
// application asked for its place, on a loaded machine well after the offer was first laid out),
// until the user moves the offer: it then stays where the user put it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "graphics/SDLwindow.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/MainWindowKit.h"

namespace {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int centreX() const { return x + w / 2; }
    int centreY() const { return y + h / 2; }
};

Box boxOf(SDL_Window* window)
{
    Box box;
    SDL_GetWindowPosition(window, &box.x, &box.y);
    SDL_GetWindowSize(window, &box.w, &box.h);
    return box;
}

// Runs the application's turns (its steps included) until done() or the budget is spent.
bool turnUntil(apptest::MainWindow& w, const std::function<bool()>& done, int budgetMs = 5000)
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

std::string describe(const Box& b)
{
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" + std::to_string(b.h);
}

TEST(app_recoveryoffer, theOfferFollowsTheMainWindowUntilTheUserMovesIt)
{
    apptest::MainWindow w;
    SDL_Window* main = w.screen->getWindow()->getSDLWindow();
    ASSERT_NE(main, nullptr);
    SDL_SetWindowSize(main, 700, 560);
    SDL_SetWindowPosition(main, 0, 0);
    sui::testkit::runFor(w.fixture, 100);
    // A design a run that ended abnormally left.
    const std::string folder = w.screen->getDataFolder() + "/autosaves";
    filesystem::path(folder).mkdirp();
    std::ofstream(folder + "/202612131200001-Left behind.y3d") << "y3d";
    w.screen->checkForAndProcessAutosaves();
    const std::shared_ptr<sui::Screen> offer = w.screen->recoveredDocumentsWindow;
    ASSERT_TRUE(offer && offer->IsOpen());
    SDL_Window* own = offer->getWindow()->getSDLWindow();
    ASSERT_TRUE(turnUntil(w, [&] { return offer->windowSized && !(SDL_GetWindowFlags(own) & SDL_WINDOW_HIDDEN); }));
    const Box first = boxOf(own);
    EXPECT_NEAR(first.centreX(), 350, 1) << describe(first);
    EXPECT_NEAR(first.centreY(), 280, 1) << describe(first);

    // What the window manager does to a new main window after the offer was placed: its frame
    // moves it down and right, and a window that does not fit its display is made smaller.
    struct Settling {
        const char* what;
        Box main;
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
        const Box now = boxOf(main);
        Box placed;
        EXPECT_TRUE(turnUntil(w, [&] {
            placed = boxOf(own);
            return std::abs(placed.centreX() - now.centreX()) <= 1 && std::abs(placed.centreY() - now.centreY()) <= 1;
        })) << "the offer at " << describe(placed) << " is not centred over the main window at " << describe(now);
    }
    EXPECT_TRUE(sui::testkit::screenshot(*offer, sui::testkit::outputDir("app_recoveryoffer") + "/offer.png"));

    // The user drags the offer aside: it stays there when the main window moves afterwards.
    SDL_SetWindowPosition(own, 10, 12);
    int turns = 0;
    turnUntil(w, [&] { return ++turns > 5; });
    SDL_SetWindowPosition(main, 200, 150);
    turns = 0;
    turnUntil(w, [&] { return ++turns > 20; });
    const Box kept = boxOf(own);
    EXPECT_EQ(kept.x, 10) << describe(kept);
    EXPECT_EQ(kept.y, 12) << describe(kept);
}

}  // namespace
