// A file named on the command line that cannot be read: the main window comes first and the report
// is shown in it once it is drawn, so the time the user takes to answer is not start-up time; the
// answer leaves the application running with an empty scene.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

// The window behind a dialog is dimmed: its light menu bar turns grey.
bool windowDimmed(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    if (w.w <= 0)
        return false;
    const ScreenImage shot = ScreenImage::grab();
    return shot.count(w.x + 300, w.y + 2, w.x + 500, w.y + 20, [](const auto& p) { return p[0] + p[1] + p[2] > 650; }) < 200;
}

// The position of the first log line that starts with `prefix`, or npos.
size_t lineAt(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find("\n" + prefix);
    return at == std::string::npos ? (log.rfind(prefix, 0) == 0 ? 0 : std::string::npos) : at + 1;
}

TEST(e2e_startfile, aStartFileThatCannotBeReadIsReportedInTheDrawnMainWindow)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string empty = app.scratch().write("empty.stl", "");
    ASSERT_TRUE(app.start({ empty }, false));

    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 90000)) << app.logText();
    std::string log = app.logText();
    const size_t alert = lineAt(log, "Alert shown:");
    EXPECT_NE(log.find("empty.stl could not be read", alert), std::string::npos) << log;
    EXPECT_LT(lineAt(log, "Start-up took "), alert) << log;
    EXPECT_LT(lineAt(log, "Main window first frame"), alert) << log;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return windowDimmed(app); }, 30000, 100)) << "no dialog over the main window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("startfile_report_in_window").empty());

    app.key("Return");
    ASSERT_TRUE(app.waitForLog("Alert answered: 0", 30000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.mainWindow().w > 0 && !windowDimmed(app); }, 30000, 100))
        << "the dialog stayed\n" << app.logText();
    EXPECT_TRUE(app.waitForDrawnWindow());
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("startfile_answered").empty());
    EXPECT_TRUE(app.running()) << app.logText();
    EXPECT_EQ(app.quit(30000), 0) << app.logText();
}

}  // namespace
