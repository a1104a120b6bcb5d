// The file chooser opens centred over the main window, as the application's own dialogs do, and
// fits on the screen: with a window manager and without one, where nobody else places it and it opened
// at the screen's top-left corner. The main window is first moved off the screen's centre, so
// that a chooser centred on the screen is told from one centred on the window. The chooser is
// saved as test-output/e2e/chooser_placed_{bare,openbox}.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/AppSession.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kPlacedChooserTitle = "Open File";
// The private X server's screen.
constexpr int kPlaceScreenW = 1024, kPlaceScreenH = 768;

class ChooserPlace : public t3dtest::WithAndWithoutManager {};

std::string placedWindowId(AppSession& app, const std::string& title)
{
    app.makeCurrent();
    std::string id = t3dtest::runTool({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });
    return id.substr(0, id.find('\n'));
}

TEST_P(ChooserPlace, theChooserOpensCentredOverTheMainWindow)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_DIALOGS", "0");
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    std::string main;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !(main = placedWindowId(app, AppSession::kTitle)).empty(); }, 20000, 100));
    t3dtest::xdotool({ "windowsize", main, "760", "560" });
    t3dtest::xdotool({ "windowmove", main, "250", "190" });
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const WindowBox now = app.mainWindow();
            return now.w > 0 && now.w <= 780 && now.x >= 240;
        },
        20000, 100))
        << "the main window did not move";
    app.waitForStillScreen();
    const WindowBox owner = app.mainWindow();

    app.key("ctrl+o");
    WindowBox chooser;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return (chooser = app.window(kPlacedChooserTitle)).w > 0; }, 60000, 100)) << app.logText();
    app.waitForStillScreen();
    chooser = app.window(kPlacedChooserTitle);
    EXPECT_FALSE(app.screenshot("chooser_placed" + suffix()).empty());
    // On the screen whole, its buttons within reach.
    EXPECT_LE(chooser.w, kPlaceScreenW);
    EXPECT_LE(chooser.h, kPlaceScreenH);
    // Centred over the main window, kept inside the screen. A window manager places the frame
    // where the chooser asked, and xdotool's place of a framed window is off by the frame again.
    const int wantX = std::clamp(owner.x + (owner.w - chooser.w) / 2, 0, std::max(0, kPlaceScreenW - chooser.w));
    const int wantY = std::clamp(owner.y + (owner.h - chooser.h) / 2, 0, std::max(0, kPlaceScreenH - chooser.h));
    EXPECT_LE(std::abs(chooser.x - wantX), 32) << "chooser at " << chooser.x << "," << chooser.y << " " << chooser.w << "x"
                                               << chooser.h << "; main window at " << owner.x << "," << owner.y << " "
                                               << owner.w << "x" << owner.h;
    EXPECT_LE(std::abs(chooser.y - wantY), 56) << "chooser at " << chooser.x << "," << chooser.y << "; wanted " << wantX
                                               << "," << wantY;

    // A quit request cancels the chooser and ends the run.
    EXPECT_EQ(app.quit(30000), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_chooserplace, ChooserPlace, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
