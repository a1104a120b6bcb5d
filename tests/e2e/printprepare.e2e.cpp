// Entering print mode on the built application: the beds' models are gathered for the slicer on a
// worker while the window shows the progress and keeps drawing; Cancel leaves the scene in design
// mode with nothing sliced, and the next entry prepares and slices the bed.
#include <gtest/gtest.h>

#include "tests/app/BoxObj.h"
#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

// The Design button of the mode switch, from the main window's top-left corner.
constexpr e2etest::WindowPlace kDesignSwitch { 47, 52 };

// The window is dimmed behind a dialog: its light menu bar turns grey.
bool menuBarDimmed(const ScreenImage& shot, const WindowBox& w)
{
    return shot.count(w.x + 300, w.y + 2, w.x + 500, w.y + 20, [](const auto& p) { return p[0] + p[1] + p[2] > 650; }) < 200;
}

// The Design button is the selected mode: filled with the accent blue.
bool designSelected(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    const int x = w.x + kDesignSwitch.x, y = w.y + kDesignSwitch.y;
    return ScreenImage::grab().count(x - 20, y - 6, x + 20, y + 6, [](const auto& p) {
        return p[2] > 150 && p[0] < 60 && p[2] - p[1] > 50;
    }) > 200;
}

TEST(e2e_printprepare, preparingTheBedsShowsProgressAndCancelKeepsDesignMode)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    // However fast this machine gathers the bed, the work lasts long enough to be watched.
    app.setEnv("T3D_SLOW_WORK_MS", "15000");
    const std::string obj = app.scratch().write("box.obj", apptest::boxObj(20.0f));
    app.answerDialogs({ "ok:" + app.scratch().path() + "/kept.y3d" });
    ASSERT_TRUE(app.start({ obj })) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 30000, 100))
        << "the box is not on the bed\n" << app.logText();
    // The start-up file is read with its progress in the window (slowed as all long work here):
    // keys typed while that progress shows are not for what comes after it.
    ASSERT_TRUE(app.waitForLog("Dialog wait ended", 60000)) << app.logText();
    app.waitForStillScreen();

    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLogPrefix("Working: Preparing the print beds…", 30000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return menuBarDimmed(ScreenImage::grab(), app.mainWindow()); }, 20000, 100))
        << "no progress on the screen\n" << app.logText();
    EXPECT_FALSE(app.screenshot("printprepare_progress").empty());
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            app.key("Escape");
            return app.logText().find("Cancelled: Preparing the print beds…") != std::string::npos;
        },
        20000, 300))
        << app.logText();
    ASSERT_TRUE(app.waitForLog("Preparing the print beds was cancelled", 20000)) << app.logText();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !menuBarDimmed(ScreenImage::grab(), app.mainWindow()); }, 20000, 100))
        << "the progress stayed on the window";
    EXPECT_TRUE(t3dtest::waitUntil([&] { return designSelected(app); }, 20000, 100)) << "not back in design mode";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("printprepare_cancelled").empty());
    EXPECT_EQ(app.logText().find("Opening slicing bar"), std::string::npos) << "a cancelled bed was sliced";
    EXPECT_GT(e2etest::modelsOnScreen(app).pixels, 400) << "the box left the design view";

    // The next entry gathers the bed to its end and slices it.
    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLog("Opening slicing bar ...", 90000)) << app.logText();
    ASSERT_TRUE(app.waitForLog("Closing slicing bar ...", 180000)) << app.logText();
    EXPECT_EQ(e2etest::filesEndingWith(app.userFolder() + "/temp gcode files", ".stl.gcode").size(), 1u);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("printprepare_sliced").empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
