// The main window's size and place across restarts, on the built application under a private X
// server: the window is moved and resized as a window manager would, the application quits, and
// the next start shows the window where and as large as it was left. The restored window is
// saved as test-output/e2e/window_restored.png.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/AppSession.h"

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

}  // namespace
