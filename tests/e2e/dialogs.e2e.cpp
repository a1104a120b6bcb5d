// Questions and long work on the built application under a private X server without a window
// manager: an alert is a dialog inside the main window with every button in view, answered by a
// key; a quit request while it is up ends the run cleanly; a slow drawing made a cookie cutter
// shows its progress while the window goes on drawing, and Cancel leaves the scene as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

constexpr const char* kDialogsWizardTitle = "Import as";
constexpr e2etest::WindowPlace kDialogsFileMenu { 26, 14 };
constexpr e2etest::WindowPlace kDialogsOpenInFileMenu { 57, 74 };
// The cookie-cutter tile, the second of the import-as window's kinds, from its top-left corner.
constexpr e2etest::WindowPlace kDialogsCookieCutterTile { 241, 161 };
// A small drawing with far-flung coordinates whose cookie cutter takes long to make.
constexpr const char* kSlowDrawing = "shapes/slow-cookie-cutter.svg";

// A dialog is up: the window behind it is dimmed (its light menu bar turns grey) and the dialog's
// panel, of the theme's dialog white, sits across the window's middle column (in its middle, or
// above or below the models it leaves in sight).
bool windowDimmed(const ScreenImage& shot, const WindowBox& w)
{
    const int lightBar = shot.count(w.x + 300, w.y + 2, w.x + 500, w.y + 20, [](const auto& p) { return p[0] + p[1] + p[2] > 650; });
    return lightBar < 200;
}

bool dialogDrawn(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    if (w.w <= 0)
        return false;
    const ScreenImage shot = ScreenImage::grab();
    const int cx = w.x + w.w / 2;
    return windowDimmed(shot, w)
        && shot.count(cx - 60, w.y, cx + 60, w.y + w.h, [](const auto& p) { return p[0] + p[1] + p[2] > 740; }) > 2000;
}

bool noDialog(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    return w.w > 0 && !windowDimmed(ScreenImage::grab(), w);
}

bool sameImage(const ScreenImage& a, const ScreenImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

// Opens a file through File > Open (the chooser answers with it).
void openThroughTheMenu(AppSession& app)
{
    e2etest::clickInWindow(app, kDialogsFileMenu);
    app.waitForStillScreen();
    e2etest::clickInWindow(app, kDialogsOpenInFileMenu);
}

TEST(e2e_dialogs, anAlertIsInTheWindowAnsweredByEnterAndAQuitRequestEndsTheRun)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string unknown = app.scratch().file("notes.xyz");
    app.scratch().write("notes.xyz", "not a model");
    app.answerDialogs({ "ok:" + unknown, "ok:" + unknown });
    ASSERT_TRUE(app.start()) << app.logText();

    // An unknown file type: the alert says so inside the main window, whose buttons are all on
    // screen without a window manager, and Enter answers it.
    openThroughTheMenu(app);
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 30000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return dialogDrawn(app); }, 20000, 100)) << "no dialog on the screen";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("dialogs_alert_in_window").empty());
    app.key("Return");
    ASSERT_TRUE(app.waitForLog("Alert answered: 0", 20000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return noDialog(app); }, 20000, 100)) << "the dialog stayed on the window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("dialogs_alert_answered").empty());

    // Again, and this time the session ends while it is up.
    openThroughTheMenu(app);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return dialogDrawn(app); }, 20000, 100)) << "no second dialog";
    const auto asked = std::chrono::steady_clock::now();
    const int status = app.quit(30000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_EQ(status, 0) << app.logText();
    RecordProperty("quitWithAlertMs", std::to_string(took.count()));
}

TEST(e2e_dialogs, aSlowCookieCutterShowsProgressKeepsDrawingAndCancelLeavesTheScene)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    // However fast this machine makes the cutter, the work lasts long enough to be watched.
    app.setEnv("T3D_SLOW_WORK_MS", "20000");
    const std::string drawing = t3dtest::TempDir::read(t3dtest::fixture(kSlowDrawing));
    ASSERT_FALSE(drawing.empty()) << "the fixture " << kSlowDrawing << " cannot be read";
    const std::string svg = app.scratch().file("slow.svg");
    app.scratch().write("slow.svg", drawing);
    app.answerDialogs({ "ok:" + svg });
    ASSERT_TRUE(app.start()) << app.logText();
    const e2etest::BlueSpot before = e2etest::modelsOnScreen(app);

    openThroughTheMenu(app);
    WindowBox wizard;
    ASSERT_GT((wizard = app.waitForPaintedWindow(kDialogsWizardTitle)).w, 0) << "no import-as window\n" << app.logText();
    app.waitForStillScreen();
    app.click(wizard.x + kDialogsCookieCutterTile.x, wizard.y + kDialogsCookieCutterTile.y);

    // The progress shows over the main window and the window keeps drawing (the bar moves).
    ASSERT_TRUE(app.waitForLogPrefix("Working:", 30000)) << app.logText();
    EXPECT_FALSE(app.screenshot("dialogs_progress_first").empty());
    ASSERT_TRUE(t3dtest::waitUntil([&] { return dialogDrawn(app); }, 20000, 100)) << "no progress on the screen\n" << app.logText();
    EXPECT_FALSE(app.screenshot("dialogs_progress").empty());
    const ScreenImage first = ScreenImage::grab();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !sameImage(ScreenImage::grab(), first); }, 20000, 100))
        << "the window stood still while the work ran";
    EXPECT_EQ(app.window(kDialogsWizardTitle).w, -1) << "the import-as window closed before the work";

    // Cancel (Escape, once it is offered) ends the wait at once; nothing joins the scene.
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            app.key("Escape");
            return app.logText().find("Cancelled:") != std::string::npos;
        },
        20000, 300))
        << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return noDialog(app); }, 20000, 100)) << "the progress stayed on the window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("dialogs_cancelled").empty());
    EXPECT_LE(e2etest::modelsOnScreen(app).pixels, before.pixels + 50) << "a cancelled product reached the scene";
    EXPECT_EQ(app.quit(60000), 0) << app.logText();
}

}  // namespace

// A quit request that comes while the question whether to save is up ends the run at once; the
// unsaved scene is kept as an autosave, which the next start offers for recovery.
TEST(e2e_dialogs, aQuitRequestDuringTheSaveQuestionEndsTheRunAndKeepsTheScene)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string cube = app.scratch().write("cube.obj",
        "v 0 0 0\nv 20 0 0\nv 20 20 0\nv 0 20 0\nv 0 0 20\nv 20 0 20\nv 20 20 20\nv 0 20 20\n"
        "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n");
    ASSERT_TRUE(app.start({ cube })) << app.logText();
    ASSERT_TRUE(app.waitForDrawnWindow()) << app.logText();
    app.waitForStillScreen();

    // Quit asks whether to save the opened model's scene; the session ends while it waits.
    app.key("ctrl+q");
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 30000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return dialogDrawn(app); }, 20000, 100)) << "no save question on the screen";
    EXPECT_FALSE(app.screenshot("dialogs_save_question").empty());
    EXPECT_EQ(app.quit(30000), 0) << app.logText();

    const std::string log = app.logText();
    const std::string marker = "Quit without asking: \"";
    const size_t at = log.find(marker);
    ASSERT_NE(at, std::string::npos) << "the unsaved scene was not kept\n" << log;
    const size_t end = log.find('"', at + marker.size());
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(t3dtest::fileExists(log.substr(at + marker.size(), end - at - marker.size())))
        << "the kept autosave is not on disk\n" << log;
}
