// The desktop ends the application while a model of a million triangles is in play: the run ends in
// order (never by the last resort it keeps for a step that takes too long) while the question
// whether to scale such a model down to the bed waits, and when a recovered design that big is
// still being copied beside a small changed one, the small one is kept and the log and the next
// start say of each design only what was done. With a window manager and without.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace desktopendbig {

using t3dtest::AppSession;
using t3dtest::Clock;
using e2etest::Ending;
using e2etest::endBySignal;
using e2etest::kDesktopPatienceMs;

// 6 faces x 289 x 289 squares x 2 triangles: just over a million.
constexpr unsigned kMillionDivisions = 289;
// What the run logs when its end had to be forced.
constexpr const char* kLastResort = "The end asked for by signal";


class DesktopEndBig : public t3dtest::WithAndWithoutManager {
protected:
    // A session past its first-start questions that shows its questions in the window, and the
    // file of a million-triangle box too large for the bed.
    std::string millionTriangleBox()
    {
        AppSession& app = *session;
        app.seedFirstStartAnswers();
        app.setEnv("T3D_SCRIPTED_ALERTS", "0");
        return t3dtest::writeFineBoxStl(app.scratch().file("million400.stl"), 400, 400, 400, kMillionDivisions);
    }
};

// SIGTERM and SIGHUP alike, while the scaling question of a million-triangle model waits.
TEST_P(DesktopEndBig, theScalingQuestionOfAMillionTrianglesHoldsNoEndUp)
{
    AppSession& app = *session;
    const std::string big = millionTriangleBox();
    ASSERT_FALSE(big.empty());
    for (const int signal : { SIGTERM, SIGHUP }) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        // Opened from the File menu into the empty design of the start, as a user does.
        app.answerDialogs({ "ok:" + big });
        ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
        ASSERT_TRUE(app.waitForLogPrefix("Main window first frame", 60000)) << app.logText();
        app.waitForStillScreen();
        app.key("ctrl+o");
        ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 120000)) << app.logText();
        app.waitForStillScreen();
        EXPECT_FALSE(app.screenshot(std::string("desktopendbig_question") + suffix()).empty());
        const Ending ending = endBySignal(app, signal);
        EXPECT_EQ(ending.status, 0) << "the run did not end by itself within " << kDesktopPatienceMs << " ms\n"
                                    << app.logText();
        RecordProperty(signal == SIGTERM ? "endAfterSigtermMs" : "endAfterSighupMs", std::to_string(ending.ms));
        t3dtest::LogWatch& log = app.logWatch();
        log.poll();
        EXPECT_LT(log.indexOfPrefix(kLastResort), 0) << "the end was forced: a step held it up\n" << app.logText();
        EXPECT_GE(log.indexOfPrefix("The file's models are not added: the run ends"), 0) << app.logText();
        EXPECT_TRUE(e2etest::filesEndingWith(app.userFolder() + "/autosaves", ".y3d").empty())
            << "the unread model was kept as a design\n" << app.logText();
    }
}

// Yes to the question: it goes at once and the model of a million triangles is made with the
// progress shown, then stands on the screen.
TEST_P(DesktopEndBig, aYesToTheScalingQuestionShowsTheWorkNotTheQuestion)
{
    AppSession& app = *session;
    const std::string big = millionTriangleBox();
    ASSERT_FALSE(big.empty());
    ASSERT_TRUE(app.start({ big }, false)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 120000)) << app.logText();
    app.waitForStillScreen();
    app.key("Return");
    ASSERT_TRUE(app.waitForLogPrefix("Working: Placing the model", 60000)) << app.logText();
    t3dtest::LogWatch& log = app.logWatch();
    log.poll();
    EXPECT_LT(log.indexOfPrefix("Alert answered"), log.indexOfPrefix("Working: Placing the model")) << app.logText();
    // The question's blue Yes button leaves the middle of the window while the model is made.
    const auto questionShown = [&] {
        const t3dtest::WindowBox main = app.mainWindow();
        const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
        const int cx = main.x + main.w / 2, cy = main.y + main.h / 2;
        return shot.count(cx - 220, cy - 120, cx + 220, cy + 120,
                          [](const auto& p) { return p[2] > 150 && p[0] < 60 && p[1] > 70 && p[1] < 150; })
            > 300;
    };
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !questionShown(); }, 60000, 20)) << "the question stayed";
    EXPECT_FALSE(app.screenshot(std::string("desktopendbig_placing") + suffix()).empty());
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 120000, 100))
        << "the model is not on the screen\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("desktopendbig_placed") + suffix()).empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_desktopendbig, DesktopEndBig, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace desktopendbig
