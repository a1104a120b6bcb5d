// The desktop's file chooser opened over the toolkit's window wears the application's theme (its
// dark look while the windows are dark, its light one otherwise), and the window waits dimmed
// behind it, as behind every question of the application, until the chooser closes. On a private
// X server, with a window manager and without one, each in a process of its own (GTK keeps the
// display it first opened); the window's and the chooser's own pixels are read from the server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "graphics/SDLwindow.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/platform/NfdDialogs.h"
#include "sui/platform/NfdScript.h"
#include "sui/platform/nfd.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/AppSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ToolRun.h"
#include "tests/support/XDisplay.h"
#include "tests/support/Xvfb.h"

using sui::engine;

namespace {

constexpr CIwColour kWindowColour { 200, 140, 60, 255 };

// The window's colour under the dimming of a question.
CIwColour dimmed(const CIwColour& c)
{
    const CIwColour shade = sui::Screen::kQuestionDimming;
    auto channel = [&](uint8_t v) { return uint8_t((v * (255 - shade.a) + shade.r * shade.a + 127) / 255); };
    return { channel(c.r), channel(c.g), channel(c.b), 255 };
}

Window chooserXWindow(const sui::Screen& s)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!s.getWindow() || !SDL_GetWindowWMInfo(s.getWindow()->getSDLWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// What a rectangle of a window shows, as the server holds it: the share of its pixels in the
// colour, and its mean brightness (0 to 255).
struct Region {
    double share { 0.0 };
    double brightness { -1.0 };
};

Region readRegion(Display* display, Window window, int x, int y, int w, int h, const CIwColour& colour)
{
    Region region;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return region;
    w = std::min(w, attributes.width - x);
    h = std::min(h, attributes.height - y);
    if (w <= 0 || h <= 0)
        return region;
    XImage* image = XGetImage(display, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return region;
    double matching = 0, sum = 0;
    for (int j = 0; j < image->height; ++j)
        for (int i = 0; i < image->width; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
            matching += std::abs(r - colour.r) < 6 && std::abs(g - colour.g) < 6 && std::abs(b - colour.b) < 6 ? 1 : 0;
            sum += (r + g + b) / 3.0;
        }
    const double count = double(image->width) * image->height;
    region.share = matching / count;
    region.brightness = sum / count;
    XDestroyImage(image);
    return region;
}

// The window's top-left corner: the chooser is put centred over the window and smaller than it,
// so the corner stays in sight.
Region windowCorner(Display* display, Window window, const CIwColour& colour)
{
    return readRegion(display, window, 2, 2, 10, 10, colour);
}

// Runs the application's loop until the window's corner is in the colour or the budget is spent.
bool loopUntilCorner(const sui::Screen& s, const CIwColour& colour, int budgetMs, double* share)
{
    const Window window = chooserXWindow(s);
    std::atomic<bool> over { false };
    std::atomic<bool> painted { false };
    std::thread watcher([&] {
        Display* display = XOpenDisplay(nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        while (display && window && std::chrono::steady_clock::now() < end) {
            *share = windowCorner(display, window, colour).share;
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

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The mean brightness (0 to 255) of what the screen shows of a window, -1 when it shows none:
// the part of the chooser that lies on the screen (a window manager may leave its foot below it).
double shownBrightness(const std::string& window)
{
    const std::optional<t3dtest::xdisplay::Place> place = t3dtest::xdisplay::windowPlace(window);
    const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
    if (!place || shot.empty())
        return -1.0;
    const int left = std::max(0, place->x), top = std::max(0, place->y);
    const int right = std::min(shot.width, place->x + place->w), bottom = std::min(shot.height, place->y + place->h);
    if (right <= left || bottom <= top)
        return -1.0;
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const auto p = shot.at(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return sum / (double(right - left) * double(bottom - top));
}

// What the chooser's user saw while it was open.
struct ChooserSeen {
    bool found { false };
    double chooserBrightness { -1.0 };
    double dimmedShare { 0.0 };
};

class sui_chooserlook : public ::testing::TestWithParam<bool> {};

TEST_P(sui_chooserlook, theChooserWearsTheThemeAndTheWindowWaitsDimmedBehindIt)
{
    const bool withManager = GetParam();
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool") || !t3dtest::haveProgram("xprop")
        || (withManager && !t3dtest::haveProgram("openbox")))
        T3D_SKIP_WITHOUT_TOOL("Xvfb, xdotool, xprop or openbox missing");
    t3dtest::IsolatedHome home;
    t3dtest::Xvfb server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    std::unique_ptr<t3dtest::WindowManager> manager;
    if (withManager) {
        manager = std::make_unique<t3dtest::WindowManager>();
        ASSERT_TRUE(manager->waitUntilRunning()) << "openbox did not start: " << manager->problem();
    }
    t3dtest::ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "x11");
    env.unset("T3D_SCRIPTED_DIALOGS");
    env.unset("GTK_THEME");
    sui::nfd::NfdScript::setScripted(false);
    sui::testkit::EngineFixture fixture(t3dtest::fixture("sui/screen"));
    sui::Engine::setClock(nullptr);
    t3dtest::TempDir dir;

    auto main = std::make_shared<sui::Screen>();
    main->setWindowWidth(1000, sui::Unit::Px);
    main->setWindowHeight(720, sui::Unit::Px);
    main->backgroundColor = kWindowColour;
    main->open();
    engine().addScreen(main);
    engine().setCurrentScreen(main);
    main->show();
    double share = 0.0;
    ASSERT_TRUE(loopUntilCorner(*main, kWindowColour, 20000, &share)) << "the window was not drawn: " << share;
    const Window mainWindow = chooserXWindow(*main);

    sui::nfd::DialogRequest open;
    open.kind = sui::nfd::DialogKind::Open;
    const std::string title = sui::nfd::dialogTitle(open);
    const std::string suffix = withManager ? "_openbox" : "_bare";
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        engine().darkTheme = dark;
        std::atomic<bool> answered { false };
        ChooserSeen seen;
        // The chooser's user: waits for it, looks at it and at the window behind, saves the
        // screen, then answers Escape. A chooser that never answers ends with the display.
        std::thread user([&] {
            Display* display = XOpenDisplay(nullptr);
            // The chooser's window, looked for anew at each try: a window manager may show a
            // window of that title a moment before its content is there to read.
            std::string chooser;
            auto findChooser = [&] {
                chooser = firstLine(t3dtest::runTool({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" }));
                return !chooser.empty();
            };
            seen.found = t3dtest::waitUntil([&] { return answered || findChooser(); }, 60000, 100) && !chooser.empty();
            if (seen.found && display) {
                // GTK draws the chooser shortly after it is mapped; its look settles once drawn.
                t3dtest::waitUntil(
                    [&] {
                        if (!findChooser())
                            return false;
                        seen.chooserBrightness = shownBrightness(chooser);
                        return dark ? seen.chooserBrightness > 5 && seen.chooserBrightness < 90 : seen.chooserBrightness > 170;
                    },
                    10000, 100);
                t3dtest::waitUntil(
                    [&] {
                        seen.dimmedShare = windowCorner(display, mainWindow, dimmed(kWindowColour)).share;
                        return seen.dimmedShare > 0.9;
                    },
                    10000, 100);
                t3dtest::screenshotDisplay(sui::testkit::outputDir("sui_chooserlook") + "/chooser_" + (dark ? "dark" : "light")
                                           + suffix + ".png");
                for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
                    t3dtest::runProgram({ "xdotool", "windowfocus", chooser });
                    t3dtest::runProgram({ "xdotool", "key", "Escape" });
                    t3dtest::waitUntil([&] { return answered.load(); }, 1000, 50);
                }
            }
            if (display)
                XCloseDisplay(display);
            if (!t3dtest::waitUntil([&] { return answered.load(); }, 15000, 100))
                server.end();
        });
        char* out = nullptr;
        const nfdresult_t result = NFD_OpenDialog(nullptr, dir.path().c_str(), &out);
        answered = true;
        user.join();
        free(out);
        ASSERT_TRUE(seen.found) << "no chooser titled \"" << title << "\" came up";
        EXPECT_EQ(result, NFD_CANCEL);
        if (dark)
            EXPECT_LT(seen.chooserBrightness, 90) << "the chooser is light while the windows are dark";
        else
            EXPECT_GT(seen.chooserBrightness, 170) << "the chooser is dark while the windows are light";
        EXPECT_GT(seen.dimmedShare, 0.9) << "the window behind the chooser is not dimmed";
        // Closed, the chooser leaves the window as it was.
        EXPECT_TRUE(loopUntilCorner(*main, kWindowColour, 10000, &share)) << "the window stays dimmed: " << share;
    }
    engine().darkTheme = false;
    engine().removeScreen(main);
}

INSTANTIATE_TEST_SUITE_P(sui_chooserlook, sui_chooserlook, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
