// Help > "Check for updates…" on the built application under a private X server, as a user
// reaches it: the update window's first opening of the run shows its caption, its message and its
// button, not a blank rectangle. No update server is configured, so the check ends at once with
// the no-connection message.
#include <gtest/gtest.h>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kUpdateWindowUpdateTitle = "Software update";
// The Help title of the menu bar, and its "Check for updates…" item, from the main window's
// top-left corner.
constexpr e2etest::WindowPlace kUpdateWindowHelpMenu { 235, 14 };
constexpr e2etest::WindowPlace kUpdateWindowCheckForUpdates { 290, 139 };

TEST(e2e_updatewindow, theFirstOpeningFromTheHelpMenuIsDrawn)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    ASSERT_TRUE(app.start()) << app.logText();

    e2etest::clickInWindow(app, kUpdateWindowHelpMenu);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("update_help_menu").empty());
    e2etest::clickInWindow(app, kUpdateWindowCheckForUpdates);
    const WindowBox window = app.waitForPaintedWindow(kUpdateWindowUpdateTitle);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("update_first_opening").empty());
    ASSERT_GT(window.w, 0) << "no update window came\n" << app.logText();
    // The window has the size of its content: a caption, a line of message and a button row.
    EXPECT_GE(window.w, 300);
    EXPECT_GE(window.h, 120);
    // The window's own white (the light theme's dialog colour, which the bed behind it never is)
    // covers most of it, with the caption, the message and the OK button as dark marks. A window
    // that was not drawn shows black or what lay behind it.
    const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
    const int area = window.w * window.h;
    const int white = shot.count(window.x, window.y, window.x + window.w, window.y + window.h,
                                 [](const auto& p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; });
    const int marks = shot.count(window.x, window.y, window.x + window.w, window.y + window.h,
                                 [](const auto& p) { return p[0] + p[1] + p[2] < 300; });
    EXPECT_GT(white, area / 2) << "the update window is not painted";
    EXPECT_GT(marks, 300) << "the update window shows no text";
    EXPECT_LT(marks, area / 4) << "the update window is not painted";
}

}  // namespace
