#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/ResourceLocator.h"
#include "graphics/SDLwindow.h"
#include "sui/Clock.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"
#include "sui/TextLabel.h"
#include "sui/Tween.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

class sui_engine : public ::testing::Test {
protected:
    explicit sui_engine(float ddpi = 1.0f) : fixture(t3dtest::fixture("sui/screen"), ddpi) {}

    // Loads the test window, opens, registers and shows it.
    std::shared_ptr<Screen> openWindow()
    {
        engine().lang->setLanguageUnicode("en");
        SuiFile file("window.json");
        SuiModuleCache cache;
        EXPECT_TRUE(file.load(cache, &widgets));
        auto screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
        EXPECT_NE(screen, nullptr);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        pushFocusGained(*screen);
        return screen;
    }

    std::shared_ptr<Screen> plainScreen(float w, float h)
    {
        return openScreen(w, h);
    }

    EngineFixture fixture;
    WidgetsMap widgets;
};

class sui_engine_dense : public sui_engine {
protected:
    sui_engine_dense() : sui_engine(2.0f) {}
};

std::vector<std::string> g_log;
void logEvent(Event& e) { g_log.push_back(static_cast<const char*>(e.data)); }

TEST_F(sui_engine, registersTheBuiltInClasses)
{
    struct Case {
        const char* name;
        bool made;
    };
    for (const Case& c : { Case { "Widget", true }, Case { "container", true }, Case { "SCREEN", true },
             Case { "Container ", false }, Case { "NoSuchWidget", false } }) {
        std::unique_ptr<Widget> w(Engine::createWidget(c.name));
        EXPECT_EQ(w != nullptr, c.made) << c.name;
    }
    std::unique_ptr<Widget> s(Engine::createWidget("screen"));
    EXPECT_NE(dynamic_cast<Screen*>(s.get()), nullptr);
    EXPECT_EQ(Engine::createWidget(nullptr), nullptr);
}

TEST_F(sui_engine, framesEvery66msIdleAnd16msWhileAButtonIsHeld)
{
    Engine& e = engine();
    EXPECT_TRUE(e.handleEvents());
    fixture.clock.advance(10);
    EXPECT_FALSE(e.handleEvents());
    fixture.clock.advance(55);
    EXPECT_FALSE(e.handleEvents());
    fixture.clock.advance(1);
    EXPECT_TRUE(e.handleEvents());  // 66 ms after the first

    auto screen = plainScreen(100, 100);
    pushButton(fixture, *screen, true, 5, 5);
    fixture.clock.advance(1);
    EXPECT_FALSE(e.handleEvents());  // reads the press: the button is held from here on
    fixture.clock.advance(65);
    EXPECT_TRUE(e.handleEvents());
    fixture.clock.advance(15);
    EXPECT_FALSE(e.handleEvents());
    fixture.clock.advance(1);
    EXPECT_TRUE(e.handleEvents());  // 16 ms while the button is held

    pushButton(fixture, *screen, false, 5, 5);
    fixture.clock.advance(1);
    e.handleEvents();
    fixture.clock.advance(15);
    EXPECT_TRUE(e.handleEvents());  // a pass without pointer events reads the released mouse
    fixture.clock.advance(16);
    EXPECT_TRUE(e.handleEvents());
    fixture.clock.advance(16);
    EXPECT_FALSE(e.handleEvents());  // back to 66 ms
}

// Between frames the pump rests until the earliest of the next frame and the next timer; a timer
// added by another thread wakes it with an event of its own, one added on the main thread does not.
TEST_F(sui_engine, restsUntilTheNextFrameOrTimerAndOtherThreadsWakeIt)
{
    Engine& e = engine();
    EXPECT_TRUE(e.handleEvents());  // a frame at 1000: the next one is due at 1066
    fixture.clock.advance(6);
    EXPECT_FALSE(e.handleEvents());
    EXPECT_EQ(fixture.clock.lastIdle, 60);
    e.addTimer(30, static_cast<Widget*>(nullptr), new TimerEvent());  // due at 1036
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, Engine::wakeEventType, Engine::wakeEventType), 0);
    fixture.clock.advance(4);
    e.handleEvents();
    EXPECT_EQ(fixture.clock.lastIdle, 26);
    fixture.clock.advance(30);  // 1040: the timer fired, the frame is 26 ms away
    e.handleEvents();
    fixture.clock.advance(1);
    e.handleEvents();
    EXPECT_EQ(fixture.clock.lastIdle, 25);

    std::thread worker([] { engine().addTimer(500, static_cast<Widget*>(nullptr), new TimerEvent()); });
    worker.join();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, Engine::wakeEventType, Engine::wakeEventType), 1);
    e.handleEvents();  // the pump takes the wake event like any other
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, Engine::wakeEventType, Engine::wakeEventType), 0);
}

// The running application's rest: it sleeps its time through when nothing happens, wakes when
// another thread queues an event, and returns at once while one waits; the event stays queued for
// the pump. The bounds are loose: only "slept through" against "woken long before" matters.
TEST_F(sui_engine, systemClockRestWakesWhenAnotherThreadQueuesAnEvent)
{
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    SystemClock clock;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    auto start = steady_clock::now();
    clock.idle(40);
    EXPECT_GE(steady_clock::now() - start, milliseconds(35));

    std::thread worker([] {
        std::this_thread::sleep_for(milliseconds(50));
        SDL_Event e {};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    });
    // A rest of a minute, woken within half of it: however slow the machine, a rest that slept
    // through ends a whole minute later.
    start = steady_clock::now();
    clock.idle(60000);
    worker.join();
    EXPECT_LT(steady_clock::now() - start, milliseconds(30000));
    start = steady_clock::now();
    clock.idle(60000);
    EXPECT_LT(steady_clock::now() - start, milliseconds(30000));
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Whether the thread rests in the system clock's wait: blocked in poll with no end of its own
// (the window system's connection and the wake descriptor, or the descriptor alone).
bool restsInPoll(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    std::string fds, count, timeout;
    if (!(file >> number >> fds >> count >> timeout))
        return false;
    return number == SYS_poll && timeout == "0xffffffff";
}

// A wake from another thread ends the loop's rest however its event reaches SDL's queue. SDL
// tells its event watches of a pushed event before it queues the event, and only the watches
// registered when the push began: a push that began just before the rest registered its watch
// queues its event after the rest has looked, and tells no one. The filter plays that push out
// as it happens: it queues the wake event itself, and SDL then calls no watch.
TEST_F(sui_engine, aWakeQueuedAfterTheRestHasLookedEndsTheRest)
{
    SystemClock clock;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    struct Push {
        std::atomic<bool> late { false };
    } push;
    SDL_SetEventFilter(
        [](void* data, SDL_Event* e) -> int {
            auto* p = static_cast<Push*>(data);
            if (!p->late || e->type != Engine::wakeEventType)
                return 1;
            SDL_PeepEvents(e, 1, SDL_ADDEVENT, 0, 0);
            return 0;
        },
        &push);

    const pid_t mainThread = static_cast<pid_t>(syscall(SYS_gettid));
    std::mutex mutex;
    std::condition_variable changed;
    bool restEnded = false;
    bool neverRested = false;
    bool restWentOn = false;
    std::thread waker([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!restsInPoll(mainThread) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!restsInPoll(mainThread)) {
            neverRested = true;
            SDL_Event plain {};
            plain.type = SDL_USEREVENT;
            SDL_PushEvent(&plain);
            return;
        }
        push.late = true;
        Engine::wakeFromOtherThread();
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return restEnded; })) {
            // Ends the rest through its event watch, which an ordinary push still reaches.
            restWentOn = true;
            push.late = false;
            SDL_Event plain {};
            plain.type = SDL_USEREVENT;
            SDL_PushEvent(&plain);
        }
    });
    clock.idle(Clock::kUntilWoken);
    {
        std::lock_guard<std::mutex> lock(mutex);
        restEnded = true;
    }
    changed.notify_all();
    waker.join();
    const int wakesQueued = SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, Engine::wakeEventType, Engine::wakeEventType);
    // (Taking the filter away empties the queue too.)
    SDL_SetEventFilter(nullptr, nullptr);
    ASSERT_FALSE(neverRested) << "the clock never rested in poll";
    EXPECT_FALSE(restWentOn) << "the loop slept on after another thread's wake, its event waiting in the queue";
    EXPECT_EQ(wakesQueued, 1);
}

TEST_F(sui_engine, windowIsSizedCentredAndShownAfterTheFirstLayout)
{
    auto screen = openWindow();
    EXPECT_FALSE(screen->isHidden());  // the show waits for the layout but counts as shown
    EXPECT_EQ(screen->title, "Toolkit test window");
    EXPECT_EQ(screen->titleKey, "demoTitle");
    engine().runOnce(true);
    SDL_Window* w = screen->getWindow()->getSDLWindow();
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 8 + 40 + 80 + 8);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(screen->windowSized);
    EXPECT_FALSE(screen->needsLayout);
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_Rect display {};
    SDL_GetDisplayBounds(0, &display);
    EXPECT_EQ(x, display.x + (display.w - 300) / 2);
}

TEST_F(sui_engine, modalChildDisablesItsParentUntilHidden)
{
    auto parent = plainScreen(200, 200);
    auto child = std::make_shared<Screen>();
    child->setParentScreen(parent.get());
    child->setWindowWidth(100, Unit::Px);
    child->setWindowHeight(80, Unit::Px);
    child->open();
    engine().addScreen(child);
    child->show();
    EXPECT_FALSE(parent->isEnabled());
    child->hide();
    EXPECT_TRUE(parent->isEnabled());
}

// A question in a window of its own (no parent screen) gives the keyboard back to the window it
// was asked over when it goes with the keyboard, however it goes: without a window manager nobody
// else would, and no key, not even a shortcut, would reach a window until the user clicked one.
TEST_F(sui_engine, aWindowOfItsOwnGivesTheKeyboardBackToTheWindowItWasAskedOver)
{
    auto main = plainScreen(200, 200);
    pushFocusGained(*main);
    engine().runOnce(true);
    ASSERT_EQ(engine().keyboardFocusScreen, main);
    const struct Case {
        const char* how;
        std::function<void(const std::shared_ptr<Screen>&)> end;
    } cases[] = {
        { "taken out of the engine's list", [](const std::shared_ptr<Screen>& s) { engine().removeScreen(s); } },
        { "closed by its answer", [](const std::shared_ptr<Screen>& s) { s->close(); } },
        { "hidden", [](const std::shared_ptr<Screen>& s) { s->hide(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto question = plainScreen(100, 80);
        pushFocusGained(*question);
        engine().runOnce(true);
        ASSERT_EQ(engine().keyboardFocusScreen, question);
        c.end(question);
        engine().runOnce(true);
        EXPECT_EQ(engine().keyboardFocusScreen, main);
        if (question->IsOpen())
            engine().removeScreen(question);
    }
}

// A window of its own that the start-up opens is asked over the splash screen, which has the
// keyboard then and is gone when the user closes the window: the main window shown meanwhile takes
// the keyboard back, or without a window manager no key would reach any window.
TEST_F(sui_engine, aWindowAskedOverAWindowNowGoneGivesTheKeyboardToTheMainWindow)
{
    auto splash = plainScreen(160, 90);
    pushFocusGained(*splash);
    engine().runOnce(true);
    ASSERT_EQ(engine().keyboardFocusScreen, splash);
    // The main window is made and shown, and registered only once the start-up is through.
    auto main = std::make_shared<Screen>();
    main->setWindowWidth(400, Unit::Px);
    main->setWindowHeight(300, Unit::Px);
    main->open();
    main->show();
    auto offer = plainScreen(120, 80);
    pushFocusGained(*offer);
    engine().runOnce(true);
    ASSERT_EQ(engine().keyboardFocusScreen, offer);
    engine().removeScreen(splash);
    engine().addScreen(main);
    // Laid out, and so on the screen.
    runFor(fixture, 100);
    ASSERT_FALSE(main->isHidden());
    offer->close();
    engine().runOnce(true);
    EXPECT_EQ(engine().keyboardFocusScreen, main);
    engine().removeScreen(offer);
    engine().removeScreen(main);
}

// A window the window system once called minimised (its unmap when it was hidden) and that is shown
// again is drawn at once: no restore from a window manager is needed, and none may come.
TEST_F(sui_engine, aWindowShownAgainAfterAMinimiseIsDrawn)
{
    auto screen = plainScreen(120, 90);
    engine().runOnce(true);
    ASSERT_FALSE(screen->isHidden());
    pushWindowEvent(*screen, SDL_WINDOWEVENT_HIDDEN);
    pushWindowEvent(*screen, SDL_WINDOWEVENT_MINIMIZED);
    engine().runOnce(true);
    EXPECT_TRUE(screen->isHidden());
    pushWindowEvent(*screen, SDL_WINDOWEVENT_SHOWN);
    engine().runOnce(true);
    EXPECT_FALSE(screen->isHidden()) << "a shown window waits for a restore that may never come";
    const uint64_t before = engine().framesDrawn;
    engine().requestRedraw();
    runFor(fixture, 100);
    EXPECT_GT(engine().framesDrawn, before);
}

TEST_F(sui_engine, pressGoesToTheDeepestWidgetAndDoubleClickOrder)
{
    auto screen = openWindow();
    engine().runOnce(true);
    Widget* button = widgets.findWidget<Widget>("button");
    Widget* bar = widgets.findWidget<Widget>("bar");
    static const char* names[] = { "press", "release", "double", "click", "barPress" };
    button->addListener(EventCode::Press, logEvent, const_cast<char*>(names[0]));
    button->addListener(EventCode::Release, logEvent, const_cast<char*>(names[1]));
    button->addListener(EventCode::DoubleClick, logEvent, const_cast<char*>(names[2]));
    button->addListener(EventCode::Click, logEvent, const_cast<char*>(names[3]));
    bar->addListener(EventCode::Press, logEvent, const_cast<char*>(names[4]));
    g_log.clear();
    // The button sits at padding 8 + margin 4 from the window's corner.
    click(fixture, *screen, 20, 20, 2);
    engine().runOnce(true);
    EXPECT_EQ(g_log, (std::vector<std::string> { "press", "barPress", "release", "double", "click" }));

    // A release over another widget clicks nothing.
    g_log.clear();
    pushButton(fixture, *screen, true, 20, 20);
    pushMotion(*screen, 200, 100);
    pushButton(fixture, *screen, false, 200, 100);
    engine().runOnce(true);
    EXPECT_EQ(g_log, (std::vector<std::string> { "press", "barPress" }));
}

TEST_F(sui_engine, aSecondClickReadLateBehindAFrameStillMakesADoubleClick)
{
    auto screen = openWindow();
    engine().runOnce(true);
    Widget* button = widgets.findWidget<Widget>("button");
    static const char* names[] = { "double", "click" };
    button->addListener(EventCode::DoubleClick, logEvent, const_cast<char*>(names[0]));
    button->addListener(EventCode::Click, logEvent, const_cast<char*>(names[1]));

    // The second click comes 90 ms after the first, while the loop draws a frame of 800 ms: read
    // only after it, SDL counts it single.
    click(fixture, *screen, 20, 20, 1);
    engine().runOnce(true);
    engine().requestRedraw();
    fixture.clock.busy = true;
    fixture.clock.advance(800);
    g_log.clear();
    click(fixture, *screen, 20, 20, 1);
    engine().runOnce(true);
    EXPECT_EQ(g_log, (std::vector<std::string> { "double", "click" }));

    // A click 800 ms after the last one, into a loop at rest, is a click of its own.
    fixture.clock.busy = false;
    fixture.clock.advance(800);
    engine().runOnce(true);
    fixture.clock.advance(800);
    g_log.clear();
    click(fixture, *screen, 20, 20, 1);
    engine().runOnce(true);
    EXPECT_EQ(g_log, (std::vector<std::string> { "click" }));
}

TEST_F(sui_engine, hoverBetweenSiblingsStaysBelowTheirContainer)
{
    auto screen = plainScreen(200, 100);
    auto c = std::make_shared<Container>();
    c->layout = Horizontal;
    c->width = 200;
    c->height = 100;
    auto a = std::make_shared<Widget>();
    auto b = std::make_shared<Widget>();
    for (auto& w : { a, b }) {
        w->width = 100;
        w->height = 100;
        c->addChild(w);
    }
    screen->addChild(c);
    runFor(fixture, 20);
    static const char* names[] = { "A leave-branch", "A leave", "B enter", "B enter-branch", "C leave-branch", "C enter-branch", "A enter", "A enter-branch" };
    a->addListener(EventCode::LeaveBranch, logEvent, const_cast<char*>(names[0]));
    a->addListener(EventCode::Leave, logEvent, const_cast<char*>(names[1]));
    a->addListener(EventCode::Enter, logEvent, const_cast<char*>(names[6]));
    a->addListener(EventCode::EnterBranch, logEvent, const_cast<char*>(names[7]));
    b->addListener(EventCode::Enter, logEvent, const_cast<char*>(names[2]));
    b->addListener(EventCode::EnterBranch, logEvent, const_cast<char*>(names[3]));
    c->addListener(EventCode::LeaveBranch, logEvent, const_cast<char*>(names[4]));
    c->addListener(EventCode::EnterBranch, logEvent, const_cast<char*>(names[5]));
    pushMotion(*screen, 50, 50);
    runFor(fixture, 20);
    EXPECT_EQ(engine().hoverWidget, a);
    g_log.clear();
    pushMotion(*screen, 150, 50);
    runFor(fixture, 20);
    EXPECT_EQ(g_log, (std::vector<std::string> { "A leave-branch", "A leave", "B enter", "B enter-branch" }));
}

TEST_F(sui_engine, pressElsewhereClearsTheKeyboardFocus)
{
    auto screen = plainScreen(200, 100);
    auto field = std::make_shared<Widget>();
    auto other = std::make_shared<Widget>();
    for (auto& w : { field, other }) {
        w->width = 100;
        w->height = 50;
        screen->addChild(w);
    }
    pushFocusGained(*screen);
    runFor(fixture, 20);
    engine().setKeyboardFocus(field);
    ASSERT_EQ(engine().getKeyboardFocus(), field);
    click(fixture, *screen, 10, 10);
    runFor(fixture, 20);
    EXPECT_EQ(engine().getKeyboardFocus(), field);
    click(fixture, *screen, 10, 70);
    runFor(fixture, 20);
    EXPECT_EQ(engine().getKeyboardFocus(), nullptr);
}

std::atomic<int> g_engineFired { 0 };
uint64_t g_lateness = 999999;
void onTimer(Event& e)
{
    ++g_engineFired;
    g_lateness = static_cast<TimerEvent&>(e).due;
}

TEST_F(sui_engine, timerFromAnotherThreadFiresOnce)
{
    auto screen = plainScreen(50, 50);
    auto w = std::make_shared<Widget>();
    screen->addChild(w);
    w->addListener(EventCode::Timer, onTimer, nullptr);
    g_engineFired = 0;
    std::thread worker([&]() { engine().addTimer(0, w.get(), new TimerEvent()); });
    worker.join();
    fixture.clock.advance(5);
    EXPECT_TRUE(runUntil(fixture, [] { return g_engineFired > 0; }));
    runFor(fixture, 100);
    EXPECT_EQ(g_engineFired.load(), 1);
    EXPECT_LT(g_lateness, 1000u);
}

TEST_F(sui_engine, restartableTimerAndTimersOfDestroyedWidgets)
{
    Engine& e = engine();
    auto w = std::make_shared<Widget>();
    w->addListener(EventCode::Timer, onTimer, nullptr);
    e.addTimer(500, w.get(), false);
    fixture.clock.advance(100);
    e.addTimer(500, w.get(), false);
    EXPECT_EQ(e.pendingTimers(), 1u);
    EXPECT_EQ(e.timers.front()->due, 1500u);
    e.addTimer(500, w.get(), true);
    EXPECT_EQ(e.timers.front()->due, 1600u);

    // A timer that does not keep its widget alive is dropped when the widget goes.
    g_engineFired = 0;
    e.timers.clear();
    e.addTimerEvent(0, w.get(), std::make_shared<TimerEvent>());
    w.reset();
    runFor(fixture, 50);
    EXPECT_EQ(g_engineFired.load(), 0);
    EXPECT_EQ(e.pendingTimers(), 0u);
}

bool g_refuse = false;
void onClose(Event& e) { e.cancel = g_refuse; }

TEST_F(sui_engine, cancelledCloseKeepsTheScreen)
{
    auto screen = plainScreen(60, 60);
    screen->addListener(EventCode::WindowClose, onClose, nullptr);
    g_refuse = true;
    pushClose(*screen);
    runFor(fixture, 50);
    EXPECT_TRUE(screen->IsOpen());
    EXPECT_EQ(engine().screens.size(), 1u);

    // A quit request asks the window that listens for closing, which refuses here.
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    runFor(fixture, 50);
    EXPECT_FALSE(engine().quit);

    g_refuse = false;
    pushClose(*screen);
    runFor(fixture, 50);
    EXPECT_FALSE(screen->IsOpen());
    EXPECT_TRUE(engine().screens.empty());
}

// A quit request (SIGTERM, the session ending) closes the main window through its close handler;
// with no window that listens for closing, the engine ends at once.
TEST_F(sui_engine, quitRequestClosesTheListeningWindowOrEndsTheEngine)
{
    auto screen = plainScreen(60, 60);
    screen->addListener(EventCode::WindowClose, onClose, nullptr);
    g_refuse = false;
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    runFor(fixture, 50);
    EXPECT_FALSE(screen->IsOpen());
    EXPECT_FALSE(engine().quit);

    auto splash = plainScreen(60, 60);
    SDL_PushEvent(&quit);
    runFor(fixture, 50);
    EXPECT_TRUE(engine().quit);
    engine().quit = false;
}

TEST_F(sui_engine_dense, wheelScrollsFortyPixelsAtDensityTwo)
{
    auto screen = plainScreen(200, 300);
    auto list = std::make_shared<Container>();
    list->width = 1;
    list->widthUnit = Unit::Weight;
    list->height = 1000;
    list->setScrollable(false, true);
    auto tall = std::make_shared<Widget>();
    tall->width = 10;
    tall->height = 5000;
    list->addChild(tall);
    screen->addChild(list);
    engine().runOnce(true);
    ASSERT_FLOAT_EQ(list->size.y, 1000.0f);
    pushMotion(*screen, 50, 50);
    pushWheel(*screen, -1);
    runFor(fixture, 20);
    EXPECT_FLOAT_EQ(list->scroll.y, -40.0f);
}

int g_shortcuts = 0;
uint16_t g_seenMods = 0;
void onKey(Event& e) { g_seenMods = static_cast<KeyboardEvent&>(e).modifiers; }

TEST_F(sui_engine, controlShortcutsKeepTheControlBit)
{
    auto screen = plainScreen(60, 60);
    runFor(fixture, 20);
    screen->addListener(EventCode::KeyDown, onKey, nullptr);
    g_shortcuts = 0;
    engine().shortcutHandler = [](int key, uint16_t mods) {
        if (key == SDLK_s && (mods & KMOD_LCTRL))
            ++g_shortcuts;
        return true;
    };
    pushKey(*screen, SDLK_s, KMOD_LCTRL);
    pushKey(*screen, SDLK_s, KMOD_LCTRL, true, true);  // a repeat never triggers a shortcut
    runFor(fixture, 20);
    EXPECT_EQ(g_seenMods, KMOD_LCTRL);
    EXPECT_EQ(g_shortcuts, 1);
}

// A widget that counts its draws and, while animating, asks for the next frame from its draw,
// as a playing preview does.
class DrawCounter : public Widget {
public:
    void draw() override
    {
        ++draws;
        if (animating)
            engine().requestRedraw();
    }
    int draws { 0 };
    bool animating { false };
};

// A label of 60 x 20 pixels saying `text`.
std::shared_ptr<TextLabel> shortLabel(const char* text)
{
    auto label = std::make_shared<TextLabel>();
    label->width = 60;
    label->height = 20;
    label->setText(text);
    return label;
}

// Runs the loop as the application does, the clock stepped 2 ms a pass, with something done at
// every `everyMs`; the frames drawn on screen meanwhile.
uint64_t framesOver(EngineFixture& f, uint64_t ms, uint64_t everyMs = 0, const std::function<void()>& action = {})
{
    const uint64_t before = engine().framesDrawn;
    const uint64_t start = f.clock.now();
    for (uint64_t t = 0; t < ms; t += 2) {
        if (action && everyMs != 0 && t % everyMs == 0)
            action();
        engine().runOnce(false);
        f.clock.advance(2);
    }
    EXPECT_EQ(f.clock.now(), start + ms);
    return engine().framesDrawn - before;
}

// Windows closed together leave the engine in the same frame, and a window after them is drawn
// in that frame too; the engine ends only when the last window has gone.
TEST_F(sui_engine, windowsClosedTogetherLeaveInOneFrameAndTheRestAreDrawn)
{
    auto first = plainScreen(60, 60);
    auto second = plainScreen(60, 60);
    auto kept = plainScreen(60, 60);
    auto counter = std::make_shared<DrawCounter>();
    counter->width = counter->height = 20;
    kept->addChild(counter);
    runFor(fixture, 200);
    first->close();
    second->close();
    const int drawsBefore = counter->draws;
    engine().nextFrameTime = 0;
    engine().runOnce(true);
    EXPECT_EQ(engine().screens.size(), 1u);
    EXPECT_GT(counter->draws, drawsBefore) << "the open window was left out of the frame";
    EXPECT_FALSE(engine().quit);
    kept->close();
    engine().nextFrameTime = 0;
    engine().runOnce(true);
    EXPECT_TRUE(engine().screens.empty());
    EXPECT_TRUE(engine().quit);
    engine().quit = false;
}

// A frame wanted because one window's picture changed leaves another window as it is on screen;
// a frame asked for (input, a timer, a widget) and a window's own layout draw it again.
TEST_F(sui_engine, aChangeInOneWindowLeavesTheOtherAsItIs)
{
    auto first = plainScreen(80, 60);
    auto second = plainScreen(80, 60);
    auto label = shortLabel("20 C");
    first->addChild(label);
    auto other = std::make_shared<DrawCounter>();
    other->width = other->height = 20;
    second->addChild(other);
    framesOver(fixture, 500);  // the first layouts and frames

    const int drawsBefore = other->draws;
    const uint64_t leftBefore = engine().windowsLeftAsDrawn;
    label->setText("21 C");
    EXPECT_EQ(framesOver(fixture, 1000), 1u);
    EXPECT_EQ(other->draws, drawsBefore) << "the unchanged window was drawn again";
    EXPECT_EQ(engine().windowsLeftAsDrawn, leftBefore + 1);

    // A change in the second window draws it.
    other->backgroundColor = CIwColour { 10, 20, 30, 255 };
    EXPECT_EQ(framesOver(fixture, 1000), 1u);
    EXPECT_EQ(other->draws, drawsBefore + 1);

    struct Case {
        const char* what;
        std::function<void()> cause;
    };
    const Case cases[] = {
        { "a frame asked for", [] { engine().requestRedraw(); } },
        { "the window laid out", [&] { second->invalidate(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = other->draws;
        c.cause();
        EXPECT_EQ(framesOver(fixture, 1000), 1u);
        EXPECT_EQ(other->draws, before + 1);
    }
}

// A picture that cannot have changed is not drawn again: an idle window draws no frame at all,
// and input, invalidation, tweens, timers, a widget's own request and a change of what a widget
// shows (made without telling the engine) each bring frames back.
TEST_F(sui_engine, drawsOnlyWhenThePictureMayHaveChanged)
{
    auto screen = plainScreen(100, 100);
    auto counter = std::make_shared<DrawCounter>();
    counter->width = 20;
    counter->height = 20;
    screen->addChild(counter);
    auto label = shortLabel("20 C");
    screen->addChild(label);
    framesOver(fixture, 500);  // the first layout and frames

    EXPECT_EQ(framesOver(fixture, 10000), 0u) << "an idle window is drawn again";

    // Changes of what widgets show, made behind the engine's back (as a poll that finds a new
    // reading does): one frame each, then rest again.
    label->setText("21 C");
    EXPECT_EQ(framesOver(fixture, 1000), 1u);
    label->setText("21 C");
    EXPECT_EQ(framesOver(fixture, 1000), 0u) << "the same text again changes nothing";
    counter->visibility = Hidden;
    EXPECT_EQ(framesOver(fixture, 1000), 1u);
    counter->visibility = Visible;
    counter->backgroundColor = CIwColour { 10, 20, 30, 255 };
    EXPECT_EQ(framesOver(fixture, 1000), 1u);
    EXPECT_EQ(framesOver(fixture, 10000), 0u);

    // Pointer moves every 100 ms: each one is drawn.
    int x = 10;
    EXPECT_EQ(framesOver(fixture, 1000, 100, [&] { pushMotion(*screen, ++x, 10); }), 10u);

    // An invalidated screen is laid out and drawn once.
    framesOver(fixture, 1100);
    screen->invalidate();
    EXPECT_EQ(framesOver(fixture, 70), 1u);

    // A widget animating in its draw gets every frame of the 66 ms period once it is drawn (here
    // started by an invalidation, as a press on Play would).
    counter->animating = true;
    screen->invalidate();
    const uint64_t animated = framesOver(fixture, 1056);
    EXPECT_GE(animated, 15u);
    EXPECT_LE(animated, 17u);
    counter->animating = false;
    framesOver(fixture, 1100);

    // A tween runs at the high rate, and its last step is drawn.
    float value = 0.0f;
    auto tween = Engine::tweens()->Tween(0.5f, IwTween::FLOAT, &value, 1.0, IwTween::END);
    ASSERT_TRUE(tween);
    const int drawsBefore = counter->draws;
    const uint64_t tweening = framesOver(fixture, 600);
    EXPECT_GE(tweening, 30u);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(counter->draws, drawsBefore + static_cast<int>(tweening));

    // A timer that fires may have changed anything: a frame follows. A poll draws nothing by
    // itself.
    framesOver(fixture, 1100);
    engine().addTimer(20, counter.get(), new TimerEvent());
    EXPECT_EQ(framesOver(fixture, 100), 1u);
    EXPECT_EQ(framesOver(fixture, 1100), 0u);
    engine().addTimer(20, counter.get(), false, true);
    EXPECT_EQ(framesOver(fixture, 100), 0u);

    // A frame read back (no swap) is always drawn: its caller wants the picture of now.
    const int drawsThen = counter->draws;
    engine().nextFrameTime = 0;
    engine().runOnce(true);
    EXPECT_EQ(counter->draws, drawsThen + 1);
}

std::function<void(KeyboardEvent&)> g_keyReaction;
void reactToKey(Event& e)
{
    if (g_keyReaction)
        g_keyReaction(static_cast<KeyboardEvent&>(e));
}

// A modifier key pressed or released alone changes no picture by itself, so the loop draws no
// frame for it (the Ctrl of a shortcut must not first redraw the scene the shortcut replaces);
// other keys still bring their frame, and a widget that shows the modifier gets its frame by
// asking for it or by changing what it shows.
TEST_F(sui_engine, aModifierKeyAloneDrawsNoFrameUnlessAWidgetShowsIt)
{
    auto screen = plainScreen(100, 100);
    auto label = shortLabel("off");
    screen->addChild(label);
    screen->addListener(EventCode::KeyDown, reactToKey, nullptr);
    screen->addListener(EventCode::KeyUp, reactToKey, nullptr);
    framesOver(fixture, 500);  // the first layout and frames
    ASSERT_EQ(framesOver(fixture, 1000), 0u);

    const std::function<void(KeyboardEvent&)> nothing;
    const std::function<void(KeyboardEvent&)> relabel = [&](KeyboardEvent& k) {
        label->setText(k.type == EventCode::KeyDown ? "held" : "off");
    };
    const std::function<void(KeyboardEvent&)> askForFrame = [](KeyboardEvent&) { engine().requestRedraw(); };
    struct Case {
        const char* what;
        SDL_Keycode key;
        uint16_t mod;
        bool down;
        const std::function<void(KeyboardEvent&)>& reaction;
        uint64_t frames;
    };
    const Case cases[] = {
        { "left Ctrl down", SDLK_LCTRL, KMOD_LCTRL, true, nothing, 0 },
        { "left Ctrl up", SDLK_LCTRL, 0, false, nothing, 0 },
        { "right Shift down", SDLK_RSHIFT, KMOD_RSHIFT, true, nothing, 0 },
        { "left Alt up", SDLK_LALT, 0, false, nothing, 0 },
        { "system key down", SDLK_LGUI, KMOD_LGUI, true, nothing, 0 },
        { "a letter down", SDLK_a, 0, true, nothing, 1 },
        { "a letter up", SDLK_a, 0, false, nothing, 1 },
        { "Ctrl+S down", SDLK_s, KMOD_LCTRL, true, nothing, 1 },
        { "Shift down shown by a label", SDLK_LSHIFT, KMOD_LSHIFT, true, relabel, 1 },
        { "Shift up shown by a label", SDLK_LSHIFT, 0, false, relabel, 1 },
        { "Alt down asking for a frame", SDLK_RALT, KMOD_RALT, true, askForFrame, 1 },
    };
    for (const Case& c : cases) {
        g_keyReaction = c.reaction;
        pushKey(*screen, c.key, c.mod, c.down);
        EXPECT_EQ(framesOver(fixture, 1000), c.frames) << c.what;
    }
    g_keyReaction = nullptr;
}

// A window kept hidden (the main window behind the first start's questions) is neither laid out
// nor drawn: a layout it still owes keeps no frames coming. Shown, it is laid out and drawn.
TEST_F(sui_engine, aHiddenWindowsPendingLayoutDrawsNoFrames)
{
    auto shown = plainScreen(100, 100);
    auto hidden = plainScreen(120, 90);
    framesOver(fixture, 500);
    hidden->hide();
    framesOver(fixture, 500);
    ASSERT_TRUE(hidden->isHidden());
    hidden->invalidate();
    EXPECT_FALSE(engine().framePending());
    EXPECT_EQ(framesOver(fixture, 2000), 0u) << "frames drawn for a window nobody sees";
    EXPECT_TRUE(hidden->needsLayout);

    hidden->show();
    EXPECT_GE(framesOver(fixture, 500), 1u);
    EXPECT_FALSE(hidden->needsLayout) << "the window was shown without its layout";
    EXPECT_EQ(framesOver(fixture, 2000), 0u);
}

// A window made but not shown yet (the main window while the splash screen waits) is prepared for
// its first frame a part per call: laid out as its first layout lays it out, each of its widgets
// drawn once, the window left hidden with that first layout still to come. The window on the
// screen is not drawn again for it, neither for the window events its layout brings nor for an
// animation it holds. Shown, it is laid out, shown and drawn as any window.
TEST_F(sui_engine, aWindowNotShownYetIsPreparedForItsFirstFrameAPartPerCall)
{
    auto shown = plainScreen(100, 100);
    framesOver(fixture, 500);
    auto later = std::make_shared<Screen>();
    later->setWindowWidth(160, Unit::Px);
    later->setWindowHeight(120, Unit::Px);
    later->setNewWindow(SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    std::vector<std::shared_ptr<DrawCounter>> counters;
    for (int i = 0; i < 3; ++i) {
        counters.push_back(std::make_shared<DrawCounter>());
        counters.back()->width = 20;
        counters.back()->height = 20;
    }
    auto group = std::make_shared<Container>();
    group->width = 60;
    group->height = 30;
    group->addChild(counters[0]);
    group->addChild(counters[1]);
    later->addChild(group);
    later->addChild(counters[2]);
    auto bar = std::make_shared<ProgressBar>();
    bar->width = 80;
    bar->height = 10;
    later->addChild(bar);
    bar->setIndeterminate(true);

    const uint64_t framesBefore = engine().framesDrawn;
    int calls = 0;
    while (engine().prepareFirstFrame(later) && calls < 100)
        ++calls;
    EXPECT_EQ(calls, 1 + 4) << "the buffers and the layout, then the two counters of the group, the third and the bar";
    for (const auto& counter : counters)
        EXPECT_EQ(counter->draws, 1);
    EXPECT_EQ(engine().framesDrawn, framesBefore);
    EXPECT_TRUE(later->isHidden());
    EXPECT_FALSE(later->windowSized);
    EXPECT_TRUE(later->needsLayout);
    EXPECT_TRUE(SDL_GetWindowFlags(later->getWindow()->getSDLWindow()) & SDL_WINDOW_HIDDEN);
    EXPECT_FALSE(engine().prepareFirstFrame(later)) << "prepared once";
    EXPECT_EQ(framesOver(fixture, 1000), 0u) << "the window on the screen drawn again for one not shown";

    engine().addScreen(later);
    later->show();
    EXPECT_GE(framesOver(fixture, 500), 1u);
    EXPECT_FALSE(later->isHidden());
    EXPECT_TRUE(later->windowSized);
    EXPECT_TRUE(SDL_GetWindowFlags(later->getWindow()->getSDLWindow()) & SDL_WINDOW_SHOWN);
    for (const auto& counter : counters)
        EXPECT_GE(counter->draws, 2);
    EXPECT_FALSE(engine().prepareFirstFrame(later)) << "a window laid out already";
    engine().removeScreen(later);
}

// The pass that shows a window for the first time does nothing more: the turn steps wait for the
// next pass, which comes without a rest. A pass that draws a window shown before runs them.
TEST_F(sui_engine, aWindowsFirstFrameIsAPassOfItsOwnAndTheTurnStepsFollowAtOnce)
{
    auto first = plainScreen(100, 100);
    framesOver(fixture, 500);
    int runs = 0;
    const int id = engine().addTurnStep([&runs] { ++runs; }, [] { return uint64_t { 1000 }; });
    // Steps until the frame is drawn; how often the step ran before that pass.
    auto stepUntilAFrame = [&] {
        const uint64_t frames = engine().framesDrawn;
        int before = runs;
        for (int i = 0; i < 500 && engine().framesDrawn == frames; ++i) {
            before = runs;
            engine().step();
            fixture.clock.advance(2);
        }
        EXPECT_GT(engine().framesDrawn, frames);
        return before;
    };

    auto second = plainScreen(120, 90);
    int before = stepUntilAFrame();
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(runs, before) << "the turn's steps ran in the pass that showed the window";
    fixture.clock.lastIdle = -1;
    engine().step();
    EXPECT_EQ(fixture.clock.lastIdle, -1) << "the loop rested before the steps held over";
    EXPECT_EQ(runs, before + 1);

    second->invalidate();
    before = stepUntilAFrame();
    EXPECT_EQ(runs, before + 1) << "a frame of a window shown before held the steps back";
    engine().removeTurnStep(id);
}

// A widget whose draw takes `drawMs` of the test clock, as the first frame of a page of new rows
// or of a large scene takes long.
class SlowDrawing : public Widget {
public:
    explicit SlowDrawing(FakeClock& clock_) : clock(clock_) {}
    void draw() override { clock.advance(drawMs); }
    FakeClock& clock;
    uint64_t drawMs { 0 };
};

// A pass whose frame took the pass's budget leaves the turn's steps to the next pass, which
// follows without a rest, runs them before any frame and draws none: a frame due by then follows
// in the pass after it, again without a rest. A frame within the budget keeps its steps. A quit
// request that comes meanwhile is taken by the pass of the steps, as by any other.
TEST_F(sui_engine, aLongFrameLeavesTheTurnStepsToTheNextPassWhichDrawsNoFrame)
{
    auto screen = plainScreen(100, 100);
    auto slow = std::make_shared<SlowDrawing>(fixture.clock);
    slow->width = 20;
    slow->height = 20;
    screen->addChild(slow);
    framesOver(fixture, 500);
    Engine& e = engine();
    int runs = 0;
    const int id = e.addTurnStep([&runs] { ++runs; }, [] { return uint64_t { 1000 }; });
    // Steps until a frame is drawn; how often the step ran before that pass.
    auto stepUntilAFrame = [&] {
        const uint64_t frames = e.framesDrawn;
        int before = runs;
        for (int i = 0; i < 500 && e.framesDrawn == frames; ++i) {
            before = runs;
            e.step();
            fixture.clock.advance(2);
        }
        EXPECT_GT(e.framesDrawn, frames);
        return before;
    };

    struct Case {
        const char* what;
        uint64_t drawMs;
        bool heldOver;
    };
    const Case cases[] = {
        { "a frame within the budget", Engine::kPassBudgetMs - 1, false },
        { "a frame that took the budget", Engine::kPassBudgetMs, true },
        { "a frame of several frame periods", 4 * Engine::kIdleFrameMs, true },
    };
    for (const Case& c : cases) {
        slow->drawMs = c.drawMs;
        e.requestRedraw();
        int before = stepUntilAFrame();
        slow->drawMs = 0;
        if (!c.heldOver) {
            EXPECT_EQ(runs, before + 1) << c.what << ": the steps waited";
            continue;
        }
        EXPECT_EQ(runs, before) << c.what << ": the steps ran after the frame";
        // A frame due and wanted when the steps' pass comes is not drawn in it.
        fixture.clock.advance(Engine::kIdleFrameMs);
        e.requestRedraw();
        const uint64_t frames = e.framesDrawn;
        fixture.clock.lastIdle = -1;
        e.step();
        EXPECT_EQ(fixture.clock.lastIdle, -1) << c.what << ": the loop rested before the steps held over";
        EXPECT_EQ(runs, before + 1) << c.what;
        EXPECT_EQ(e.framesDrawn, frames) << c.what << ": the steps' pass drew a frame";
        e.step();
        EXPECT_EQ(fixture.clock.lastIdle, -1) << c.what << ": the loop rested before the frame due";
        EXPECT_EQ(e.framesDrawn, frames + 1) << c.what;
        EXPECT_EQ(runs, before + 2) << c.what << ": a short frame held the steps back";
    }

    // After a long frame, a quit request that came meanwhile ends the engine in the steps' pass.
    slow->drawMs = Engine::kPassBudgetMs;
    e.requestRedraw();
    const int before = stepUntilAFrame();
    EXPECT_EQ(runs, before);
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    e.step();
    EXPECT_TRUE(e.quit);
    EXPECT_EQ(runs, before + 1);
    e.quit = false;
    e.removeTurnStep(id);
}

// At rest no frame is a deadline: the pump sleeps until the next timer or paced turn step comes
// due, or until it is woken, however long that is. A frame asked for still bounds the rest, and
// a step without a pace of its own is looked at every idle frame period.
TEST_F(sui_engine, restLastsUntilATimerOrPacedStepIsDue)
{
    plainScreen(60, 60);
    Engine& e = engine();
    framesOver(fixture, 500);  // the first layout and frames
    auto target = std::make_shared<Widget>();
    int stepRuns = 0;
    const auto countRun = [&] { ++stepRuns; };

    struct Case {
        const char* what;
        std::function<int()> arrange;  // the id of the step it adds, or 0
        std::function<void()> beforeCheck;
        int64_t rest;  // the pause of the pass 300 ms after the arrangement; -1: no more than a frame
    };
    const Case cases[] = {
        { "nothing due", [] { return 0; }, {}, Clock::kUntilWoken },
        { "a timer due in 10 s", [&] { e.addTimer(10000, target.get(), false, true); return 0; }, {}, 9700 },
        { "a frame asked for", [] { return 0; }, [&] { e.requestRedraw(); }, -1 },
        { "a step paced at 250 ms", [&] { return e.addTurnStep(countRun, [] { return uint64_t { 250 }; }); }, {}, 248 },
        { "a step run only in turns others bring", [&] { return e.addTurnStep(countRun, [] { return Engine::kNoPace; }); }, {},
          Clock::kUntilWoken },
        { "a step without a pace", [&] { return e.addTurnStep(countRun); }, {}, 64 },
    };
    for (const Case& c : cases) {
        const int step = c.arrange();
        for (int pass = 0; pass < 150; ++pass) {
            e.step();
            fixture.clock.advance(2);
        }
        if (c.beforeCheck)
            c.beforeCheck();
        fixture.clock.lastIdle = 0;
        e.step();
        if (c.rest >= 0)
            EXPECT_EQ(fixture.clock.lastIdle, c.rest) << c.what;
        else
            EXPECT_LE(fixture.clock.lastIdle, 66) << c.what;
        e.removeTurnStep(step);
        e.timers.clear();
    }
    EXPECT_GE(stepRuns, 3 * 150);
}

// A step run only in turns others bring does not wake a loop by itself, also before its first run:
// passes made without turns (the splash screen's wait at start-up) rest instead of spinning on a
// step they never run.
TEST_F(sui_engine, aStepRunOnlyInOthersTurnsNeverKeepsPassesAwake)
{
    auto screen = plainScreen(60, 60);
    Engine& e = engine();
    framesOver(fixture, 500);  // the first layout and frames
    int runs = 0;
    const int step = e.addTurnStep([&] { ++runs; }, [] { return Engine::kNoPace; });
    fixture.clock.lastIdle = -1;
    e.runOnce(false);
    EXPECT_EQ(fixture.clock.lastIdle, Clock::kUntilWoken) << "a pass without turns did not rest";
    // The next turn runs it.
    e.step();
    EXPECT_EQ(runs, 1);
    e.removeTurnStep(step);
}

// A widget whose draw keeps the fast frame rate for a few frames, as the 3D view does while its
// camera glides to a model just read.
class GlidingWidget : public Widget {
public:
    void draw() override
    {
        ++draws;
        engine().forceHighFps(glideFrames > 0);
        if (glideFrames > 0)
            --glideFrames;
    }
    int draws { 0 };
    int glideFrames { 0 };
};

// A frame whose draw asks for the fast rate gets the frames after it, though the turn that brought
// it (a step that applied a worker's result, as a file read at start-up does) had nothing more to
// show: the loop does not lie down until input after such a frame.
TEST_F(sui_engine, aDrawThatAsksForTheFastRateGetsTheFramesAfterIt)
{
    auto screen = plainScreen(60, 60);
    auto glider = std::make_shared<GlidingWidget>();
    glider->width = 20;
    glider->height = 20;
    screen->addChild(glider);
    Engine& e = engine();
    framesOver(fixture, 500);  // the first layout and frames
    const int step = e.addTurnStep([&] {
        glider->glideFrames = 4;
        screen->backgroundColor = CIwColour { 9, 9, 9, 255 };
    });
    e.step();  // the step's turn changes the picture
    e.removeTurnStep(step);
    const int before = glider->draws;
    fixture.clock.advance(66);
    e.runOnce(false);  // its frame, whose draw asks for the fast rate
    ASSERT_EQ(glider->draws, before + 1);
    fixture.clock.lastIdle = -1;
    e.runOnce(false);
    EXPECT_GE(fixture.clock.lastIdle, 0);
    EXPECT_LE(fixture.clock.lastIdle, 66) << "the loop lay down after a frame that asked for more";
    framesOver(fixture, 300);
    EXPECT_EQ(glider->glideFrames, 0) << "the glide stopped half way";
    // Once the glide is over the loop rests again.
    EXPECT_EQ(framesOver(fixture, 1000), 0u);
}

// A widget hidden while it glides (the 3D view when the print side takes its place) no longer
// holds the fast rate: its request lasts only as long as it is drawn, and the loop rests.
TEST_F(sui_engine, aWidgetHiddenMidGlideNoLongerHoldsTheFastRate)
{
    auto screen = plainScreen(60, 60);
    auto glider = std::make_shared<GlidingWidget>();
    glider->width = 20;
    glider->height = 20;
    screen->addChild(glider);
    Engine& e = engine();
    framesOver(fixture, 500);  // the first layout and frames
    glider->glideFrames = 1000;
    e.requestRedraw();
    framesOver(fixture, 100);
    ASSERT_GT(glider->glideFrames, 0);
    glider->visibility = Collapsed;
    screen->invalidate();
    framesOver(fixture, 200);  // the frame that leaves it out
    const int draws = glider->draws;
    EXPECT_EQ(framesOver(fixture, 1000), 0u) << "a widget no longer drawn kept the loop drawing";
    EXPECT_EQ(glider->draws, draws);
}

// A paced step that brought nothing to show leaves the loop at rest until its next turn: the
// picture is looked at in the step's own turn, not in a second wake a frame period later. A step
// that changed what a widget shows gets its frame within a frame period.
TEST_F(sui_engine, aPacedStepWakesTheLoopOnceAndOnlyAChangeBringsAFrame)
{
    auto screen = plainScreen(60, 60);
    Engine& e = engine();
    framesOver(fixture, 500);  // the first layout and frames
    struct Case {
        const char* what;
        std::function<void()> work;
        bool framed;  // whether the next rest ends at the next frame
    };
    uint8_t shade = 0;
    const Case cases[] = {
        { "a step that changed nothing", [] {}, false },
        { "a step that recoloured the window", [&] { screen->backgroundColor = CIwColour { ++shade, 0, 0, 255 }; }, true },
    };
    for (const Case& c : cases) {
        int runs = 0;
        const int step = e.addTurnStep([&] { ++runs, c.work(); }, [] { return uint64_t { 1000 }; });
        e.step();  // the step's first turn comes at once
        fixture.clock.advance(1000);
        e.step();  // and its next when its pace has passed
        ASSERT_EQ(runs, 2) << c.what;
        const uint64_t framesBefore = e.framesDrawn;
        fixture.clock.lastIdle = 0;
        e.step();
        if (c.framed)
            EXPECT_LE(fixture.clock.lastIdle, 66) << c.what;
        else
            EXPECT_GE(fixture.clock.lastIdle, 990) << c.what;
        e.removeTurnStep(step);
        const uint64_t frames = e.framesDrawn - framesBefore + framesOver(fixture, 100);
        EXPECT_EQ(frames, c.framed ? 1u : 0u) << c.what;
        framesOver(fixture, 200);
    }
}

// The system clock, telling the test each time the loop lies down to rest and for how long it
// meant to. A rest is cut at 10 s, so a wake that never comes fails a test instead of hanging it.
class WatchedSystemClock : public Clock {
public:
    uint64_t now() override { return real.now(); }
    void delay(uint32_t ms) override { real.delay(ms); }
    bool idle(uint32_t ms) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++rests;
            lastRest = ms;
        }
        changed.notify_all();
        return real.idle(std::min<uint32_t>(ms, 10000));
    }
    // Waits until the loop rests with nothing due (a sleep with no end of its own).
    bool waitForEndlessRest()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [this] { return lastRest == kUntilWoken; });
    }

    SystemClock real;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t rests { 0 };
    uint32_t lastRest { 0 };
};

// Puts a clock in the engine for a scope; the fixture's hand-stepped one comes back after it.
class ClockInUse {
public:
    ClockInUse(Clock& clock, Clock& after) : after(after) { Engine::setClock(&clock); }
    ~ClockInUse() { Engine::setClock(&after); }
    ClockInUse(const ClockInUse&) = delete;
    ClockInUse& operator=(const ClockInUse&) = delete;

private:
    Clock& after;
};

// Runs the loop on the system clock until it has nothing left to draw.
bool settleOnTheSystemClock()
{
    for (int pass = 0; pass < 500; ++pass) {
        if (!engine().framePending())
            return true;
        engine().runOnce(false);
    }
    return false;
}

// The running application at rest: a timer half a second away costs the loop one sleep and the
// pass that fires it, not a turn every frame period meanwhile.
TEST_F(sui_engine, restingLoopMakesNoPassUntilATimerIsDue)
{
    auto screen = plainScreen(60, 60);
    auto w = std::make_shared<Widget>();
    screen->addChild(w);
    w->addListener(EventCode::Timer, onTimer, nullptr);
    WatchedSystemClock clock;
    ClockInUse inUse(clock, fixture.clock);
    ASSERT_TRUE(settleOnTheSystemClock());

    g_engineFired = 0;
    const uint64_t passesBefore = engine().passesMade;
    engine().addTimer(500, w.get(), new TimerEvent());
    while (g_engineFired == 0)
        engine().runOnce(false);
    // One pass when the timer comes due; the window system may bring a stray one.
    EXPECT_LE(engine().passesMade - passesBefore, 3u);
    EXPECT_LT(g_lateness, 5000u);
}

// A timer added by another thread while the loop sleeps with nothing due wakes it, and the loop
// fires the timer at its time rather than at the next input.
TEST_F(sui_engine, timerFromAnotherThreadFiresOnTimeWhileTheLoopRests)
{
    auto screen = plainScreen(60, 60);
    auto w = std::make_shared<Widget>();
    screen->addChild(w);
    w->addListener(EventCode::Timer, onTimer, nullptr);
    WatchedSystemClock clock;
    ClockInUse inUse(clock, fixture.clock);
    ASSERT_TRUE(settleOnTheSystemClock());

    g_engineFired = 0;
    g_lateness = 999999;
    {
        std::lock_guard<std::mutex> lock(clock.mutex);
        clock.lastRest = 0;
    }
    std::atomic<uint64_t> addedAt { 0 };
    std::atomic<bool> gaveUp { false };
    std::thread worker([&] {
        if (!clock.waitForEndlessRest()) {
            gaveUp = true;
            return;
        }
        addedAt = clock.now();
        engine().addTimer(200, w.get(), new TimerEvent());
    });
    const uint64_t passesBefore = engine().passesMade;
    while (g_engineFired == 0 && !gaveUp)
        engine().runOnce(false);
    const uint64_t firedAt = clock.now();
    worker.join();
    ASSERT_NE(addedAt.load(), 0u) << "the loop never rested with nothing due";
    EXPECT_GE(firedAt - addedAt, 200u) << "fired early";
    // Late by a whole rest would mean the wake was missed; the bound is loose for a loaded machine.
    EXPECT_LT(g_lateness, 5000u);
    // The rest before the timer, the wake, the rest until it is due and its pass; and one pass
    // more when the worker, held up on a crowded machine between queueing its wake and telling the
    // rest, tells it only once the loop has taken the wake and rests again. A loop that turned
    // while resting would make a pass or more for every frame period of the timer's 200 ms.
    EXPECT_LE(engine().passesMade - passesBefore, 5u);
}

TEST_F(sui_engine, uiFileScreenDrawsAndIsSavedAsScreenshot)
{
    auto screen = openWindow();
    engine().runOnce(true);
    std::string png = outputDir("sui_engine") + "/window.png";
    ASSERT_TRUE(screenshot(*screen, png));
    EXPECT_TRUE(std::filesystem::exists(png));
    // Window background, the accent bar and the white button on it.
    EXPECT_EQ(pixelAt(*screen, 2, 2) & 0xFFFFFF, 0xF7F5F4u);
    EXPECT_EQ(pixelAt(*screen, 100, 20) & 0xFFFFFF, 0xD67914u);
    EXPECT_EQ(pixelAt(*screen, 25, 25) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace

// Started without a resource folder, the engine finds images and fonts in the folder beside the
// program, not in whatever folder the program was started from.
TEST(sui_engine_resources, withoutAFolderImagesComeFromBesideTheProgram)
{
    const std::string named = resources::resourceFolder();
    resources::setResourceFolder("");
    {
        sui::testkit::EngineFixture fixture("");
        EXPECT_EQ(sui::engine().resDir, resources::programFolder() + "resources");
    }
    resources::setResourceFolder(named);
}
