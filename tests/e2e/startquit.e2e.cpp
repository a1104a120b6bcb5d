// A model larger than the bed named on the command line: the question it brings is asked in the
// main window once that is drawn, never alone on an empty screen before it, and a quit request
// (SIGTERM, as the desktop sends at logout) while the question waits ends the run at once, with
// a window manager and without one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;

class StartQuit : public t3dtest::WithAndWithoutManager {};

TEST_P(StartQuit, theStartFilesQuestionComesInTheDrawnWindowAndAQuitEndsTheRun)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string cube = t3dtest::writeBoxStl(app.scratch().file("tower.stl"), 400, 400, 400);
    ASSERT_FALSE(cube.empty());
    ASSERT_TRUE(app.start({ cube }, false));

    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 90000)) << app.logText();
    t3dtest::LogWatch& log = app.logWatch();
    const int shown = log.indexOfPrefix("Alert shown:");
    EXPECT_NE(log.line(shown).find("Scale it down to fit?"), std::string::npos) << log.line(shown);
    const int firstFrame = log.indexOfPrefix("Main window first frame");
    EXPECT_GE(firstFrame, 0) << app.logText();
    EXPECT_LT(firstFrame, shown) << "asked before the main window was drawn:\n" << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(app); }, 30000, 100)) << "no question over the main window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("startfile_question") + suffix()).empty());

    // The quit request ends the question and the run; the unanswered question changed nothing
    // the user did not choose.
    EXPECT_EQ(app.quit(15000), 0) << "the run did not end on SIGTERM\n" << app.logText();
    log.poll();
    EXPECT_GE(log.indexOfPrefix("Alert answered as by Escape", shown), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_startquit, StartQuit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
