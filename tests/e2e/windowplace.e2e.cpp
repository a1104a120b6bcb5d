// The main window's size and place across restarts, on the built application under a private X
// server: the window is moved and resized as a window manager would, the application quits, and
// the next start shows the window where and as large as it was left. A window left larger than the
// display it comes back on is fitted to it, with a window manager and without one, and the import-as
// window of a design named at start-up stands over the fitted window. The restored windows are
// saved as test-output/e2e/window_restored*.png and window_fitted_*.png.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "tests/support/AppSession.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

// The X window id of the shown main window.
std::string mainWindowId()
{
    std::string id = t3dtest::runTool({ "xdotool", "search", "--onlyvisible", "--name", std::string("^") + AppSession::kTitle + "$" });
    const size_t end = id.find('\n');
    return end == std::string::npos ? id : id.substr(0, end);
}

// The main window's outer frame: the window itself with the window manager's frame around it,
// as that manager announces it; the window alone without one.
WindowBox mainWindowFrame(AppSession& app)
{
    const std::string id = mainWindowId();
    const WindowBox inner = app.windowBox(id);
    if (inner.w <= 0)
        return {};
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::string extents = t3dtest::runTool({ "xprop", "-id", id, "_NET_FRAME_EXTENTS" });
    const size_t equals = extents.find('=');
    if (equals != std::string::npos)
        std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
    return { inner.x - left, inner.y - top, inner.w + left + right, inner.h + top + bottom };
}

TEST(e2e_windowplace, theMainWindowComesBackWhereAndAsLargeAsItWasLeft)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    ASSERT_TRUE(app.start()) << app.logText();

    // Moved and resized from outside, as a window manager does for the user.
    const std::string id = mainWindowId();
    ASSERT_FALSE(id.empty());
    const WindowBox wanted { 60, 40, 900, 660 };  // inside the 1024 x 768 display
    t3dtest::xdotool({ "windowsize", id, std::to_string(wanted.w), std::to_string(wanted.h) });
    t3dtest::xdotool({ "windowmove", id, std::to_string(wanted.x), std::to_string(wanted.y) });
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const WindowBox now = app.mainWindow();
            return now.x == wanted.x && now.y == wanted.y && now.w == wanted.w && now.h == wanted.h;
        },
        20000, 100))
        << "the X server did not take the new place";
    app.waitForStillScreen();
    ASSERT_EQ(app.quit(), 0) << app.logText();

    // The settings hold the place; the next start shows the window there.
    const std::string settings = t3dtest::TempDir::read(app.userFolder() + "/settings.json");
    EXPECT_NE(settings.find("\"mainWindow\""), std::string::npos) << settings;
    ASSERT_TRUE(app.start({}, false)) << app.logText();
    ASSERT_TRUE(app.waitForLog("Main window shown", 90000)) << app.logText();
    const bool drawn = app.waitForDrawnWindow();
    app.screenshot("window_restored_start");
    EXPECT_TRUE(drawn) << "the restored window was not drawn whole";
    WindowBox restored;
    EXPECT_TRUE(t3dtest::waitUntil(
        [&] {
            restored = app.mainWindow();
            return restored.x == wanted.x && restored.y == wanted.y && restored.w == wanted.w && restored.h == wanted.h;
        },
        20000, 100))
        << "restored at " << restored.x << "," << restored.y << " " << restored.w << "x" << restored.h;
    app.waitForStillScreen();
    app.screenshot("window_restored");
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

// A framed window is placed by its frame: the place saved must be the one restored, or the window
// creeps down by the height of its title bar on every start.
TEST(e2e_windowplace, underAWindowManagerTheWindowStaysWhereItWasLeft)
{
    if (!AppSession::toolsPresent() || !t3dtest::haveProgram("openbox") || !t3dtest::haveProgram("xprop"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb, xdotool, openbox or xprop missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.makeCurrent();
    t3dtest::WindowManager manager;
    ASSERT_TRUE(manager.waitUntilRunning()) << "openbox did not start: " << manager.problem();
    app.seedFirstStartAnswers();
    // xdotool's sizes of a framed window are off by the frame, which the drawn-window wait reads.
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    std::string id;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !(id = mainWindowId()).empty(); }, 20000, 100)) << "no window shown";
    const WindowBox first = app.mainWindow();
    // A place where the whole frame is on the display: one that is not is fitted to it at start.
    t3dtest::xdotool({ "windowmove", id, "40", "30" });
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const WindowBox now = app.mainWindow();
            return now.x != first.x || now.y != first.y;
        },
        20000, 100))
        << "the window manager did not move the window";
    app.waitForStillScreen();
    const WindowBox left = app.mainWindow();
    ASSERT_EQ(app.quit(), 0) << app.logText();

    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
        WindowBox restored;
        EXPECT_TRUE(t3dtest::waitUntil(
            [&] {
                restored = app.mainWindow();
                return restored.x == left.x && restored.y == left.y;
            },
            20000, 100))
            << "start " << run + 2 << ": left at " << left.x << "," << left.y << ", restored at " << restored.x << ","
            << restored.y;
        app.waitForStillScreen();
        if (run == 1)
            app.screenshot("window_restored_framed");
        ASSERT_EQ(app.quit(), 0) << app.logText();
    }
}

// A window left at 1600 x 1000 on a larger screen, started again on the 1024 x 768 display: it
// opens as large as the display has room for and wholly on it, frame included.
class WindowFit : public t3dtest::WithAndWithoutManager {};

TEST_P(WindowFit, aWindowLeftLargerThanTheDisplayOpensFittedToIt)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    t3dtest::writeTextFile(app.userFolder() + "/settings.json",
                           "{\"libraryPanel\":{\"expanded\":false},"
                           "\"mainWindow\":{\"x\":200,\"y\":100,\"width\":1600,\"height\":1000,\"maximized\":false}}");
    // Under a window manager xdotool's sizes include the frame, which the drawn-window wait reads:
    // the log says when the window is up.
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    WindowBox frame;
    // With a window manager the frame comes after the window is shown, and the window is fitted
    // again once its frame is known.
    const bool fitted = t3dtest::waitUntil(
        [&] {
            frame = mainWindowFrame(app);
            return frame.w > 0 && frame.x >= 0 && frame.y >= 0 && frame.x + frame.w <= 1024 && frame.y + frame.h <= 768
                && (!GetParam() || frame.h > app.windowBox(mainWindowId()).h);
        },
        30000, 100);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("window_fitted" + suffix()).empty());
    EXPECT_TRUE(fitted) << "the frame is at " << frame.x << "," << frame.y << " " << frame.w << " x " << frame.h
                        << " on a 1024 x 768 display\n" << app.logText();
    // As large as the display allows: it was larger in both directions.
    EXPECT_EQ(frame.w, 1024);
    EXPECT_EQ(frame.h, 768);
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

// A design named on the command line opens its import-as window over the main window once that is
// drawn; with a window manager the window is fitted again after that, once its frame is known. The
// import-as window follows it and stands centred over the fitted window.
TEST_P(WindowFit, theImportWindowOfAStartFileStandsOverTheFittedWindow)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    t3dtest::writeTextFile(app.userFolder() + "/settings.json",
                           "{\"libraryPanel\":{\"expanded\":false},"
                           "\"mainWindow\":{\"x\":200,\"y\":100,\"width\":1600,\"height\":1000,\"maximized\":false}}");
    const std::string design = app.scratch().write(
        "square.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'><rect width='30' height='30'/></svg>");
    ASSERT_TRUE(app.start({ design }, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_GT(app.waitForPaintedWindow("Import as").w, 0) << "the import-as window did not open\n" << app.logText();
    // The places of the windows' drawings, which a frame does not move.
    WindowBox main, wizard;
    const bool over = t3dtest::waitUntil(
        [&] {
            main = app.windowBox(mainWindowId());
            wizard = app.windowBox(app.windowId("Import as"));
            return main.w > 0 && wizard.w > 0 && std::abs(wizard.centreX() - main.centreX()) <= 2
                && std::abs(wizard.centreY() - main.centreY()) <= 2;
        },
        30000, 100);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("window_fitted_import" + suffix()).empty());
    EXPECT_TRUE(over) << "the import-as window at " << wizard.x << "," << wizard.y << " " << wizard.w << "x" << wizard.h
                      << " is not centred over the main window at " << main.x << "," << main.y << " " << main.w << "x"
                      << main.h << "\n" << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_windowplace, WindowFit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
