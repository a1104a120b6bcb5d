// A second top-level window draws its first frame once it is on the screen, without any input:
// on a private X server, with a window manager and without one, the loop resting as it does in
// the application (in poll on the X connection), a window is opened as the preferences are (made
// shown at once) and as the print settings are (made hidden, laid out, shown later). Its own
// pixels, read from the X server, must become the window's colour while no pointer moves.
#include <X11/Xlib-xcb.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <vector>
#include <string>
#include <thread>

#include "graphics/SDLwindow.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/platform/WmUtils.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/StuckWait.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Xvfb.h"

using sui::engine;
using namespace sui::testkit;

namespace {

constexpr CIwColour kMainColour { 200, 40, 40, 255 };
constexpr CIwColour kSecondColour { 40, 180, 60, 255 };

Window xWindowOf(const sui::Screen& s)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!s.getWindow() || !SDL_GetWindowWMInfo(s.getWindow()->getSDLWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// The share of the window's own pixels, as the X server holds them, that have the colour.
double shareOfColour(Display* display, Window window, const CIwColour& colour)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return 0.0;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return 0.0;
    int matching = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const int r = static_cast<int>((p >> 16) & 0xff), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
            matching += std::abs(r - colour.r) < 8 && std::abs(g - colour.g) < 8 && std::abs(b - colour.b) < 8 ? 1 : 0;
        }
    const double share = static_cast<double>(matching) / (static_cast<double>(image->width) * image->height);
    XDestroyImage(image);
    return share;
}

// Whether the X server shows the window, asked on a connection of its own.
bool viewable(const sui::Screen& s)
{
    const Window window = xWindowOf(s);
    Display* display = XOpenDisplay(nullptr);
    if (!display || !window) {
        if (display)
            XCloseDisplay(display);
        return false;
    }
    XWindowAttributes attributes {};
    const bool shown = XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    XCloseDisplay(display);
    return shown;
}

SDL_HitTestResult dragByTopRows(SDL_Window*, const SDL_Point* point, void*)
{
    return point && point->y < 20 ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

std::shared_ptr<sui::Screen> colouredScreen(float w, float h, const CIwColour& colour, bool hidden)
{
    auto s = std::make_shared<sui::Screen>();
    s->setWindowWidth(w, sui::Unit::Px);
    s->setWindowHeight(h, sui::Unit::Px);
    s->backgroundColor = colour;
    if (hidden)
        s->visibility = sui::Hidden;
    s->open();
    engine().addScreen(s);
    return s;
}

// A window as the application's dialog windows are: borderless, dragged by its top rows,
// centred over the main window it belongs to.
void makeDialogOf(sui::Screen& dialog, sui::Screen& main)
{
    dialog.setBorderless(true);
    dialog.setParentScreen(&main);
    dialog.alignment = sui::Center;
}

// Runs the application's loop, resting as it does, until the window's own pixels are mostly its
// colour or the budget is spent. Another thread looks at the X server and wakes the loop only to
// end it: the wake draws nothing by itself.
bool loopUntilPainted(const sui::Screen& s, const CIwColour& colour, int budgetMs, double* share)
{
    const Window window = xWindowOf(s);
    if (!window)
        return false;
    std::atomic<bool> painted { false };
    std::atomic<bool> over { false };
    std::thread watcher([&] {
        Display* display = XOpenDisplay(nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        while (display && std::chrono::steady_clock::now() < end) {
            *share = shareOfColour(display, window, colour);
            if (*share > 0.9) {
                painted = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (display)
            XCloseDisplay(display);
        over = true;
        engine().wakeFromOtherThread();
    });
    while (!over)
        engine().step();
    watcher.join();
    return painted;
}

struct Opening {
    const char* name;
    bool withWindowManager;
    bool builtHidden;  // made hidden and laid out first, shown later
    bool dialog;       // borderless, with a drag region, over the main window
    bool reopened;     // shown, closed, and opened again as a new native window
};

class sui_firstframe : public ::testing::TestWithParam<Opening> {};

TEST_P(sui_firstframe, aNewWindowIsDrawnOnceShownWithoutInput)
{
    const Opening& opening = GetParam();
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool") || !t3dtest::haveProgram("xprop")
        || (opening.withWindowManager && !t3dtest::haveProgram("openbox")))
        T3D_SKIP_WITHOUT_TOOL("Xvfb, xdotool, xprop or openbox missing");
    t3dtest::Xvfb server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    // The waits below end on budgets of their own, but the loop's step can block inside SDL (its
    // show waits until the window is mapped) or rest until an event that never comes.
    t3dtest::StuckWaitGuard stuck(120000, [&server] { server.end(); });
    std::unique_ptr<t3dtest::WindowManager> manager;
    if (opening.withWindowManager) {
        stuck.waitingFor("openbox to manage windows");
        manager = std::make_unique<t3dtest::WindowManager>();
        ASSERT_TRUE(manager->waitUntilRunning()) << "openbox did not start: " << manager->problem();
    }
    // The real window system and the real clock: the loop rests in poll as in the application.
    t3dtest::ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "x11");
    EngineFixture fixture(t3dtest::fixture("sui/screen"));
    sui::Engine::setClock(nullptr);

    stuck.waitingFor("the main window's first frame");
    auto main = colouredScreen(400, 300, kMainColour, false);
    main->show();
    double share = 0.0;
    ASSERT_TRUE(loopUntilPainted(*main, kMainColour, 20000, &share)) << "the main window was not drawn: " << share;

    auto second = std::make_shared<sui::Screen>();
    second->setWindowWidth(200, sui::Unit::Px);
    second->setWindowHeight(150, sui::Unit::Px);
    second->backgroundColor = kSecondColour;
    if (opening.dialog)
        makeDialogOf(*second, *main);
    auto openSecond = [&](bool hidden) {
        second->visibility = hidden ? sui::Hidden : sui::Visible;
        second->open();
        if (opening.dialog && second->getWindow())
            SDL_SetWindowHitTest(second->getWindow()->getSDLWindow(), &dragByTopRows, nullptr);
        engine().addScreen(second);
    };
    stuck.waitingFor("the second window's opening");
    if (opening.builtHidden) {
        openSecond(true);
        // Kept hidden through a few passes of the loop, as a window built at start-up is. On the
        // test's clock: with nothing to show, the real clock's pass would rest until input.
        sui::Engine::setClock(&fixture.clock);
        for (int i = 0; i < 5; ++i)
            engine().runOnce(true);
        sui::Engine::setClock(nullptr);
        second->visibility = sui::Visible;
    } else {
        openSecond(false);
        // Made, but not on the screen until its first layout has sized and placed it: shown at
        // once, it would flash unpainted where the window system first put it.
        EXPECT_FALSE(viewable(*second)) << "the window is on the screen before it was placed";
    }
    second->show();
    if (opening.reopened) {
        stuck.waitingFor("the first opening's frame, its close and the opening again");
        ASSERT_TRUE(loopUntilPainted(*second, kSecondColour, 10000, &share)) << "the first opening was not drawn: " << share;
        // Closed as a dialog window closes (the object stays for the next opening), then opened
        // again at once. The pass between them on the test's clock: with nothing to draw, the
        // real clock's pass rests until input, and the close's own events may all have been
        // read before it.
        second->close();
        sui::Engine::setClock(&fixture.clock);
        engine().runOnce(false);
        sui::Engine::setClock(nullptr);
        openSecond(false);
        second->show();
    }
    stuck.waitingFor("the new window's first frame");
    const bool painted = loopUntilPainted(*second, kSecondColour, 10000, &share);
    // A dialog comes up centred over the window it belongs to.
    if (opening.dialog && painted) {
        int mx = 0, my = 0, mw = 0, mh = 0, dx = 0, dy = 0, dw = 0, dh = 0;
        auto centred = [&] {
            SDL_GetWindowPosition(main->getWindow()->getSDLWindow(), &mx, &my);
            SDL_GetWindowSize(main->getWindow()->getSDLWindow(), &mw, &mh);
            SDL_GetWindowPosition(second->getWindow()->getSDLWindow(), &dx, &dy);
            SDL_GetWindowSize(second->getWindow()->getSDLWindow(), &dw, &dh);
            return std::abs(dx + dw / 2 - (mx + mw / 2)) <= 2 && std::abs(dy + dh / 2 - (my + mh / 2)) <= 2;
        };
        // On a crowded machine the window manager's placement and the loop's answer to it may
        // still be on their way when the first frame is on the screen: the loop runs until the
        // dialog sits over its window, or long enough that it never will.
        stuck.waitingFor("the dialog to sit over the main window");
        std::atomic<bool> settled { false };
        std::thread waker([&] {
            while (!settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                engine().wakeFromOtherThread();
            }
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!centred() && std::chrono::steady_clock::now() < end)
            engine().step();
        settled = true;
        waker.join();
        EXPECT_NEAR(dx + dw / 2, mx + mw / 2, 2) << "the dialog is not centred over the main window";
        EXPECT_NEAR(dy + dh / 2, my + mh / 2, 2) << "the dialog is not centred over the main window";
    }
    // The picture for a person to judge, drawn on the test's clock (a screenshot's pass must not rest).
    stuck.waitingFor("the screenshot");
    sui::Engine::setClock(&fixture.clock);
    sui::testkit::screenshot(*second, outputDir("sui_firstframe") + "/" + opening.name + ".png");
    EXPECT_TRUE(painted) << "the new window's own pixels are " << share * 100 << "% its colour";
    engine().removeScreen(second);
    engine().removeScreen(main);
}

INSTANTIATE_TEST_SUITE_P(Openings, sui_firstframe,
    ::testing::Values(Opening { "shown_no_wm", false, false, false, false }, Opening { "shown_openbox", true, false, false, false },
        Opening { "hidden_then_shown_no_wm", false, true, false, false },
        Opening { "hidden_then_shown_openbox", true, true, false, false },
        Opening { "dialog_no_wm", false, false, true, false }, Opening { "dialog_openbox", true, false, true, false },
        Opening { "dialog_reopened_no_wm", false, false, true, true },
        Opening { "dialog_reopened_openbox", true, false, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The Expose of a window just mapped can come in with a reply the GL library reads over the XCB
// side of SDL's connection during a frame's swap: read off the socket, but not into Xlib's queue.
// The loop's rest must see it waiting and not rest, or the window stays undrawn until the next
// input arrives.
TEST(sui_firstframe_rest, anEventTheGlLibraryReadInEndsTheRest)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    t3dtest::Xvfb server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    t3dtest::StuckWaitGuard stuck(120000, [&server] { server.end(); });
    t3dtest::ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "x11");
    EngineFixture fixture(t3dtest::fixture("sui/screen"));
    sui::Engine::setClock(nullptr);
    stuck.waitingFor("the main window's first frame");
    auto main = colouredScreen(300, 200, kMainColour, false);
    main->show();
    double share = 0.0;
    ASSERT_TRUE(loopUntilPainted(*main, kMainColour, 20000, &share)) << share;
    sui::Engine::setClock(&fixture.clock);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(main->getWindow()->getSDLWindow(), &info));
    Display* display = info.info.x11.display;
    const Window window = info.info.x11.window;
    // Nothing waits anywhere to begin with.
    XSync(display, False);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_EQ(XEventsQueued(display, QueuedAfterReading), 0);

    // Another client exposes the window; the server has queued the event to us before it answers
    // a request we make after.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XEvent expose {};
    expose.xexpose.type = Expose;
    expose.xexpose.window = window;
    expose.xexpose.width = 300;
    expose.xexpose.height = 200;
    XSendEvent(other, window, False, ExposureMask, &expose);
    XSync(other, False);
    XCloseDisplay(other);
    // A round trip on the XCB side, as the GL library makes when it swaps: the event comes in with
    // the reply and stays in XCB's queue.
    xcb_connection_t* xcb = XGetXCBConnection(display);
    free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    pollfd socket { ConnectionNumber(display), POLLIN, 0 };
    ASSERT_EQ(poll(&socket, 1, 0), 0) << "the event is off the socket";
    ASSERT_EQ(XEventsQueued(display, QueuedAlready), 0) << "and not in Xlib's queue";

    bool queued = false;
    EXPECT_EQ(sui::wmutils::XEventConnection(&queued), ConnectionNumber(display));
    EXPECT_TRUE(queued) << "the rest would wait for the next input";
    // The loop's own rest ends at once, and the pump brings the window's expose.
    stuck.waitingFor("the rest with an event waiting");
    sui::SystemClock clock;
    EXPECT_FALSE(clock.idle(10000)) << "the loop rested with an event waiting";
    SDL_PumpEvents();
    SDL_Event e;
    bool exposed = false;
    while (SDL_PollEvent(&e))
        exposed = exposed || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED);
    EXPECT_TRUE(exposed);
    engine().removeScreen(main);
}

// A window manager as openbox is while it starts: announced on the root window and taking the
// requests to map windows, it handles them only once a later event wakes its loop; from then on
// it maps each window at once. With `wakes` false its loop never runs.
class StartingWindowManager {
public:
    explicit StartingWindowManager(bool wakes) : wakes(wakes), display(XOpenDisplay(nullptr))
    {
        if (!display)
            return;
        const Window root = DefaultRootWindow(display);
        XSelectInput(display, root, SubstructureRedirectMask | PropertyChangeMask);
        support = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&support), 1);
        XSync(display, False);
        loop = std::thread([this] { run(); });
    }
    ~StartingWindowManager()
    {
        over = true;
        if (loop.joinable())
            loop.join();
        if (!display)
            return;
        // Given up at once, not when the server notices the connection gone: the next window
        // manager asks for the same root window's requests.
        const Window root = DefaultRootWindow(display);
        XSelectInput(display, root, NoEventMask);
        XDeleteProperty(display, root, check);
        XSync(display, False);
        XCloseDisplay(display);
    }
    StartingWindowManager(const StartingWindowManager&) = delete;
    StartingWindowManager& operator=(const StartingWindowManager&) = delete;

private:
    void run()
    {
        bool awake = false;
        std::vector<Window> held;
        while (!over) {
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == MapRequest)
                    held.push_back(e.xmaprequest.window);
                else if (e.type == PropertyNotify && e.xproperty.atom != check)
                    awake = wakes;
            }
            if (awake) {
                for (Window w : held)
                    manage(w);
                held.clear();
            }
            pollfd socket { ConnectionNumber(display), POLLIN, 0 };
            poll(&socket, 1, 20);
        }
    }
    void manage(Window w)
    {
        const Atom state = XInternAtom(display, "WM_STATE", False);
        const long normal[2] = { NormalState, None };
        XChangeProperty(display, w, state, state, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(normal), 2);
        XMapWindow(display, w);
        XFlush(display);
    }

    const bool wakes;
    Display* display;
    Window support { 0 };
    Atom check { 0 };
    std::atomic<bool> over { false };
    std::thread loop;
};

// A test's window manager counts as running once it manages the windows mapped after: one that
// has only announced itself may hold a window's map for good, and SDL's show, which waits for it,
// with it.
TEST(sui_firstframe_manager, aWindowManagerCountsAsRunningOnceItManagesWindows)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    t3dtest::Xvfb server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    {
        StartingWindowManager stuck(false);
        std::string problem;
        EXPECT_FALSE(t3dtest::xdisplay::waitForWindowManager(3000, problem)) << "a window manager that manages nothing";
        EXPECT_NE(problem.find("did not manage"), std::string::npos) << problem;
    }
    StartingWindowManager starting(true);
    std::string problem;
    ASSERT_TRUE(t3dtest::xdisplay::waitForWindowManager(30000, problem)) << problem;
    // A window mapped now comes up with no other event to wake the window manager.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XFlush(display);
    bool mapped = false;
    XEvent e;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !(mapped = XCheckTypedWindowEvent(display, window, MapNotify, &e)) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(display);
    EXPECT_TRUE(mapped) << "a window mapped after the window manager counted as running stayed unmapped";
}

}  // namespace
