// The design stays on the screen while the file chooser is open: the application's loop goes on
// behind the chooser, so the part of the main window the chooser uncovers is drawn again at once,
// and a quit request (SIGTERM, as the desktop sends at logout) is heard while the chooser waits.
// Walked with a window manager and without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;

constexpr const char* kChooserTitle = "Open File";

class ChooserDraw : public t3dtest::WithAndWithoutManager {};

std::string chooserId(AppSession& app)
{
    app.makeCurrent();
    std::string id = t3dtest::runTool({ "xdotool", "search", "--onlyvisible", "--name", std::string("^") + kChooserTitle + "$" });
    id = id.substr(0, id.find('\n'));
    return id;
}

bool chooserOpen(AppSession& app) { return app.window(kChooserTitle).w > 0; }

// The models' blue under the dimming a question lays over the window, which the window wears
// while the chooser is open.
bool dimmedModelBlue(const t3dtest::ScreenImage::Rgb& p)
{
    return p[2] > 106 && p[0] < 69 && p[1] > 56 && p[1] < 119 && p[2] - p[1] > 25;
}

// How much of the design the window shows behind the open chooser.
int designBehindChooser(AppSession& app)
{
    const t3dtest::WindowBox area = e2etest::bedArea(app.mainWindow());
    return t3dtest::ScreenImage::grab().count(area.x, area.y, area.x + area.w, area.y + area.h, dimmedModelBlue);
}

TEST_P(ChooserDraw, theDesignStaysDrawnBehindTheChooserAndQuitIsHeard)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    app.setEnv("T3D_SCRIPTED_DIALOGS", "0");
    const std::string box = t3dtest::writeBoxStl(app.scratch().file("box.stl"), 60, 60, 60);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(app.start({ box }, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 60000, 100)) << app.logText();
    app.waitForStillScreen();
    const e2etest::BlueSpot before = e2etest::modelsOnScreen(app);

    // The chooser is laid over the design, then moved off it: what it uncovers must be the design
    // again, not the window's empty clear colour.
    app.key("ctrl+o");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return chooserOpen(app); }, 60000, 100)) << app.logText();
    const std::string chooser = chooserId(app);
    ASSERT_FALSE(chooser.empty());
    const int overX = std::max(0, static_cast<int>(before.x) - 150), overY = std::max(0, static_cast<int>(before.y) - 150);
    t3dtest::xdotool({ "windowmove", chooser, std::to_string(overX), std::to_string(overY) });
    const bool covered = t3dtest::waitUntil(
        [&] { return e2etest::modelsOnScreen(app).pixels + designBehindChooser(app) < before.pixels / 4; }, 20000, 100);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_over_design" + suffix()).empty());
    const t3dtest::WindowBox placed = app.window(kChooserTitle);
    ASSERT_TRUE(covered) << "the chooser did not cover the design: " << e2etest::modelsOnScreen(app).pixels << " of "
                         << before.pixels << " blue pixels around (" << before.x << ", " << before.y << ") (" << designBehindChooser(app)
                         << " dimmed); the chooser at ("
                         << placed.x << ", " << placed.y << ") " << placed.w << "x" << placed.h << ", asked for (" << overX
                         << ", " << overY << ")\n" << app.logText();
    const t3dtest::WindowBox main = app.mainWindow();
    t3dtest::xdotool({ "windowmove", chooser, std::to_string(main.x + main.w - 60), std::to_string(main.y + main.h - 60) });
    // The selection's handles and the view's own redraws move a few pixels; an undrawn window
    // keeps what the chooser left (nothing of the design).
    const bool redrawn = t3dtest::waitUntil([&] { return designBehindChooser(app) > before.pixels / 2; }, 20000, 100);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_moved_off_design" + suffix()).empty());
    ASSERT_TRUE(redrawn) << "the uncovered design was not drawn again, dimmed: " << designBehindChooser(app) << " of "
                         << before.pixels << " blue pixels\n" << app.logText();
    ASSERT_TRUE(chooserOpen(app));

    // Escape answers the chooser; the design is still there, no longer dimmed.
    app.makeCurrent();
    t3dtest::xdotool({ "windowfocus", "--sync", chooser });
    t3dtest::xdotool({ "key", "Escape" });
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !chooserOpen(app); }, 20000, 100)) << "Escape did not close the chooser";
    // The chooser's window can go before the application has heard that it was answered: the
    // dimming goes, and the design is drawn bright, once the loop takes the answer.
    EXPECT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > before.pixels / 2; }, 20000, 100))
        << e2etest::modelsOnScreen(app).pixels << " of " << before.pixels << " blue pixels after the chooser closed";

    // A quit request while the chooser waits cancels the chooser and ends the run (the design
    // read from its file has no unsaved change to ask about).
    app.key("ctrl+o");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return chooserOpen(app); }, 60000, 100)) << app.logText();
    EXPECT_EQ(app.quit(30000), 0) << "the run did not end on SIGTERM while the chooser was open\n" << app.logText();
    t3dtest::LogWatch& log = app.logWatch();
    log.poll();
    EXPECT_GE(log.index("The file chooser was cancelled by a quit request"), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_chooserdraw, ChooserDraw, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
