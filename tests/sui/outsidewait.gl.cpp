// The wait while a window that is not the toolkit's has the user (a file chooser of the desktop):
// the turns go on and the windows keep drawing, but no key, click or shortcut reaches any of them,
// and a quit request ends the wait and then reaches the main window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

std::vector<std::string> g_outsidewaitSeen;
void outsidewaitNote(Event& e) { g_outsidewaitSeen.push_back(static_cast<const char*>(e.data)); }
void outsidewaitKeepOpen(Event& e) { e.cancel = true; }

class sui_outsidewait : public ::testing::Test {
protected:
    std::shared_ptr<Screen> window(float w, float h)
    {
        auto s = openScreen(w, h);
        runFor(fixture, 40);
        return s;
    }
    // A widget filling the window takes its presses.
    std::shared_ptr<Widget> fill(const std::shared_ptr<Screen>& s)
    {
        auto w = std::make_shared<Widget>();
        w->width = w->height = 1.0f;
        w->widthUnit = w->heightUnit = Unit::Percent;
        s->addChild(w);
        s->invalidate();
        return w;
    }
    // The outside window's wait, each turn moving the fake clock on; `act` runs at turn 2 and the
    // outside window answers at turn `doneAt`.
    bool waitOutside(const std::function<void()>& act, int doneAt)
    {
        int turns = 0;
        bool done = false;
        const int id = engine().addTurnStep([&] {
            fixture.clock.advance(17);
            if (++turns == 2)
                act();
            if (turns == doneAt || turns > 400)
                done = true;
        });
        const bool answered = engine().waitForOutsideWindow([&] { return done; });
        engine().removeTurnStep(id);
        return answered;
    }

    EngineFixture fixture { t3dtest::fixture("sui/screen") };
};

TEST_F(sui_outsidewait, noKeyClickOrShortcutReachesOurWindowsWhileTheyKeepDrawing)
{
    auto main = window(200, 120);
    auto other = window(100, 60);
    auto mainArea = fill(main);
    auto otherArea = fill(other);
    runFor(fixture, 40);
    g_outsidewaitSeen.clear();
    mainArea->addListener(EventCode::Press, outsidewaitNote, const_cast<char*>("press main"));
    otherArea->addListener(EventCode::Press, outsidewaitNote, const_cast<char*>("press other"));
    main->addListener(EventCode::KeyDown, outsidewaitNote, const_cast<char*>("key main"));
    other->addListener(EventCode::KeyDown, outsidewaitNote, const_cast<char*>("key other"));
    int shortcuts = 0;
    engine().shortcutHandler = [&](int, uint16_t) { return ++shortcuts > 0; };
    const uint64_t framesBefore = engine().framesDrawn;
    const bool answered = waitOutside(
        [&] {
            pushKey(*main, SDLK_RETURN);
            pushKey(*main, SDLK_o, KMOD_CTRL);
            click(fixture, *main, 10, 10);
            click(fixture, *other, 10, 10);
            pushKey(*other, SDLK_ESCAPE);
            // Uncovered by the outside window: drawn again at once.
            pushWindowEvent(*main, SDL_WINDOWEVENT_EXPOSED);
        },
        10);
    engine().shortcutHandler = nullptr;
    EXPECT_TRUE(answered);
    EXPECT_TRUE(g_outsidewaitSeen.empty()) << (g_outsidewaitSeen.empty() ? std::string() : g_outsidewaitSeen.front());
    EXPECT_EQ(shortcuts, 0) << "no shortcut ran behind the outside window";
    EXPECT_GT(engine().framesDrawn, framesBefore) << "the windows were drawn while the outside window waited";
    EXPECT_EQ(engine().modalDepth(), 0);
    // Afterwards our windows take input again.
    click(fixture, *main, 10, 10);
    runFor(fixture, 40);
    EXPECT_EQ(g_outsidewaitSeen, std::vector<std::string> { "press main" });
}

TEST_F(sui_outsidewait, aQuitRequestEndsTheWaitThenReachesTheMainWindow)
{
    auto main = window(200, 120);
    main->addListener(EventCode::WindowClose, outsidewaitKeepOpen, nullptr);
    g_outsidewaitSeen.clear();
    main->addListener(EventCode::WindowClose, outsidewaitNote, const_cast<char*>("asked to close"));
    const bool answered = waitOutside(
        [] {
            SDL_Event quit {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        },
        0);
    EXPECT_FALSE(answered) << "the quit request ended the wait";
    EXPECT_TRUE(g_outsidewaitSeen.empty()) << "the main window is not asked while the outside window waits";
    runFor(fixture, 40);
    EXPECT_EQ(g_outsidewaitSeen, std::vector<std::string> { "asked to close" });
}

}  // namespace
