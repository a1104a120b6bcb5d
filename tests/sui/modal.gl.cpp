// The nested loop a dialog waits in: it runs the main loop's whole turn (engine pass, timers and
// the application's turn steps), hands every key to the dialog and pointer input only to the
// dialog's window, and ends on a quit request, which reaches the application afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphics/SDLwindow.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

std::vector<std::string> g_seen;
void note(Event& e) { g_seen.push_back(static_cast<const char*>(e.data)); }
void keepOpen(Event& e) { e.cancel = true; }

class sui_modal : public ::testing::Test {
protected:
    std::shared_ptr<Screen> window(float w, float h)
    {
        auto s = openScreen(w, h);
        runFor(fixture, 40);
        return s;
    }
    // A dialog's wait, with each turn moving the fake clock on and running `act` at turn `at`.
    bool waitFor(const std::shared_ptr<Screen>& host, const std::shared_ptr<Widget>& keys, bool& done, int at,
                 const std::function<void()>& act, int doneAt = 0)
    {
        turns = 0;
        const int id = engine().addTurnStep([&] {
            fixture.clock.advance(17);
            if (++turns == at)
                act();
            if (turns == doneAt)
                done = true;
            if (turns > 400)
                done = true;  // a test that never ends its dialog fails rather than hangs
        });
        const bool answered = engine().runModal([&] { return done; }, host, keys);
        engine().removeTurnStep(id);
        return answered;
    }

    EngineFixture fixture { t3dtest::fixture("sui/screen") };
    int turns { 0 };
};

TEST_F(sui_modal, theWaitRunsTurnsTimersAndDrawsUntilDone)
{
    auto host = window(200, 120);
    bool done = false;
    const uint64_t framesBefore = engine().framesDrawn;
    // A timer that the dialog's answer comes from, as a user's click would.
    auto timer = std::make_shared<TimerEvent>();
    host->addListener(EventCode::Timer, [](Event& e) { *static_cast<bool*>(e.data) = true; }, &done);
    const bool answered = waitFor(host, host, done, 2, [&] { engine().addTimer(100, host.get(), timer); });
    EXPECT_TRUE(answered);
    EXPECT_LT(turns, 400) << "the timer answered the dialog";
    EXPECT_GT(engine().framesDrawn, framesBefore) << "the windows were drawn while the dialog waited";
    EXPECT_EQ(engine().modalDepth(), 0);
}

TEST_F(sui_modal, keysGoToTheDialogAndPointersOnlyToItsWindow)
{
    auto behind = window(200, 120);
    auto dialogWindow = window(100, 60);
    auto keys = std::make_shared<Container>();
    g_seen.clear();
    // A widget filling each window takes its presses.
    auto fill = [](const std::shared_ptr<Screen>& s) {
        auto w = std::make_shared<Widget>();
        w->width = w->height = 1.0f;
        w->widthUnit = w->heightUnit = Unit::Percent;
        s->addChild(w);
        s->invalidate();
        return w;
    };
    auto behindArea = fill(behind);
    auto dialogArea = fill(dialogWindow);
    runFor(fixture, 40);
    behindArea->addListener(EventCode::Press, note, const_cast<char*>("press behind"));
    behind->addListener(EventCode::KeyDown, note, const_cast<char*>("key behind"));
    dialogArea->addListener(EventCode::Press, note, const_cast<char*>("press dialog"));
    keys->addListener(EventCode::KeyDown, note, const_cast<char*>("key dialog"));
    int shortcuts = 0;
    engine().shortcutHandler = [&](int, uint16_t) { return ++shortcuts > 0; };
    bool done = false;
    // The events are handled in the turns after they are pushed; the dialog is answered later.
    waitFor(dialogWindow, keys, done, 2, [&] {
        pushKey(*behind, SDLK_a);
        pushKey(*behind, SDLK_s, KMOD_CTRL);
        click(fixture, *behind, 10, 10);
        click(fixture, *dialogWindow, 10, 10);
    }, 8);
    engine().shortcutHandler = nullptr;
    EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), "press behind"), 0);
    EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), "key behind"), 0);
    EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), "press dialog"), 1);
    EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), "key dialog"), 2);
    EXPECT_EQ(shortcuts, 0) << "no shortcut ran behind the dialog";
}

TEST_F(sui_modal, aQuitRequestEndsEveryWaitThenReachesTheMainWindow)
{
    auto main = window(200, 120);
    main->addListener(EventCode::WindowClose, keepOpen, nullptr);
    g_seen.clear();
    main->addListener(EventCode::WindowClose, note, const_cast<char*>("asked to close"));
    bool innerDone = false;
    bool outerDone = false;
    bool innerAnswered = true;
    // A dialog that opens another; the quit request comes while the inner one waits.
    const bool outerAnswered = waitFor(main, main, outerDone, 2, [&] {
        int innerTurns = 0;
        const int id = engine().addTurnStep([&] {
            if (++innerTurns == 2) {
                SDL_Event quit {};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            if (innerTurns > 400)
                innerDone = true;
        });
        innerAnswered = engine().runModal([&] { return innerDone; }, main, main);
        engine().removeTurnStep(id);
        EXPECT_TRUE(g_seen.empty()) << "the main window is not asked while a dialog waits";
    });
    EXPECT_FALSE(innerAnswered);
    EXPECT_FALSE(outerAnswered);
    EXPECT_FALSE(engine().quitRequestPending());
    EXPECT_TRUE(engine().quitInsisted()) << "the close handler learns that it must not ask again";
    // The request goes on to the main window's close handler at the next turn.
    runFor(fixture, 40);
    EXPECT_EQ(g_seen, std::vector<std::string> { "asked to close" });
    EXPECT_FALSE(engine().quit);
    EXPECT_FALSE(engine().quitInsisted()) << "the window stayed open: a later quit asks again";
}

TEST_F(sui_modal, theCloseBoxOfTheMainWindowBehindADialogIsAQuitRequest)
{
    auto main = window(200, 120);
    main->addListener(EventCode::WindowClose, keepOpen, nullptr);
    auto dialogWindow = window(100, 60);
    bool done = false;
    const bool answered = waitFor(dialogWindow, dialogWindow, done, 2, [&] { pushClose(*main); });
    EXPECT_FALSE(answered);
    EXPECT_TRUE(main->IsOpen()) << "the window stays until it is asked";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(sui_modal, turnStepsRunInOrderAndCanBeRemoved)
{
    g_seen.clear();
    std::vector<int> order;
    const int a = engine().addTurnStep([&] { order.push_back(1); });
    const int b = engine().addTurnStep([&] { order.push_back(2); });
    engine().step();
    engine().removeTurnStep(a);
    engine().step();
    engine().removeTurnStep(b);
    engine().step();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 2 }));
}

}  // namespace
