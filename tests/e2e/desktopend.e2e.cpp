// The desktop ends the application (SIGTERM at logout or shutdown, SIGHUP when the session goes):
// every scene the user changed is kept for recovery without a question, the run and its printer
// agent are gone within three seconds, and the next start offers the kept designs with words that
// say the system ended the run. What the user never had in a tab (a file named on the command
// line whose question was still waiting) is not offered, and an error of the next start's own
// file is told in the main window, before the recovery offer. With a window manager and without.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::Clock;
using e2etest::Ending;
using e2etest::endBySignal;
using e2etest::kDesktopPatienceMs;

constexpr const char* kCubeObj =
    "v 0 0 0\nv 20 0 0\nv 20 20 0\nv 0 20 0\nv 0 0 20\nv 20 0 20\nv 20 20 20\nv 0 20 20\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";


class DesktopEnd : public t3dtest::WithAndWithoutManager {};

TEST_P(DesktopEnd, everyChangedSceneIsKeptTheRunEndsAtOnceAndTheNextStartSaysTheSystemEndedIt)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string first = app.scratch().write("first.obj", kCubeObj);
    const std::string second = app.scratch().write("second.obj", kCubeObj);
    app.answerDialogs({ "ok:" + second });
    ASSERT_TRUE(app.start({ first }, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 60000, 100))
        << "the first model is not on the screen\n" << app.logText();
    app.waitForStillScreen();
    // A second changed tab: the other model, opened from the File menu's shortcut.
    app.key("ctrl+o");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.logText().find("second.obj") != std::string::npos; }, 30000, 100))
        << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("desktopend_two_tabs") + suffix()).empty());
    ASSERT_TRUE(app.agentListening()) << "no printer agent to end";

    // Logout: no question, every changed scene kept, the run and the agent gone at once.
    t3dtest::LogWatch& log = app.logWatch();
    log.poll();
    const int before = static_cast<int>(log.size());
    const Ending ending = endBySignal(app, SIGTERM);
    EXPECT_EQ(ending.status, 0) << "the run did not end by itself within " << kDesktopPatienceMs << " ms\n" << app.logText();
    RecordProperty("endAfterSignalMs", std::to_string(ending.ms));
    log.poll();
    EXPECT_LT(log.indexOfPrefix("Alert shown:", before), 0) << "a question was asked\n" << app.logText();
    EXPECT_GE(log.indexOfPrefix("Quit without asking: \"", before), 0) << app.logText();
    EXPECT_EQ(e2etest::filesEndingWith(app.userFolder() + "/autosaves", ".y3d").size(), 2u) << app.logText();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !app.agentListening(); }, 10000, 100)) << "the printer agent stayed";

    // The next start offers both, saying what happened.
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Recovered designs offered with", 60000)) << app.logText();
    t3dtest::LogWatch& next = app.logWatch();
    ASSERT_TRUE(app.waitForLogPrefix("Recovered design offered: second.y3d", 30000)) << app.logText();
    EXPECT_GE(next.index("Recovered designs offered with \"vRecoveredIntroSystemEnd\""), 0) << app.logText();
    EXPECT_GE(next.indexOfPrefix("Recovered design offered: first.y3d"), 0) << app.logText();
    EXPECT_GT(app.waitForPaintedWindow("Recovered designs").w, 0) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("desktopend_offered") + suffix()).empty());

    // The user leaves the offer unanswered and quits with Ctrl+Q: that session ended normally,
    // and the next start says so of the designs an earlier session kept.
    app.key("ctrl+q");
    EXPECT_EQ(t3dtest::waitForExit(app.process(), 60000), 0) << app.logText();
    app.running();
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Recovered designs offered with", 60000)) << app.logText();
    EXPECT_GE(app.logWatch().index("Recovered designs offered with \"vRecoveredIntroEarlier\""), 0) << app.logText();
    EXPECT_GT(app.waitForPaintedWindow("Recovered designs").w, 0) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("desktopend_offered_after_quit") + suffix()).empty());
    // SIGHUP (the session went) ends it the same way.
    EXPECT_EQ(endBySignal(app, SIGHUP).status, 0) << app.logText();
}

TEST_P(DesktopEnd, whatTheUserNeverHadInATabIsNotOffered)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    // A model larger than the bed named on the command line: its question waits when the desktop
    // ends the run.
    const std::string big = t3dtest::writeBoxStl(app.scratch().file("big400.stl"), 400, 400, 400);
    ASSERT_FALSE(big.empty());
    ASSERT_TRUE(app.start({ big }, false)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 90000)) << app.logText();
    const Ending ending = endBySignal(app, SIGTERM);
    EXPECT_EQ(ending.status, 0) << "the run did not end by itself within " << kDesktopPatienceMs << " ms\n" << app.logText();
    EXPECT_TRUE(e2etest::filesEndingWith(app.userFolder() + "/autosaves", ".y3d").empty())
        << "the unread model was kept as a design\n" << app.logText();

    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Main window first frame", 60000)) << app.logText();
    app.waitForStillScreen();
    EXPECT_LT(app.logWatch().indexOfPrefix("Recovered design offered:"), 0) << app.logText();
    EXPECT_LE(app.window("Recovered designs").w, 0) << "a recovery window was shown";
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

TEST_P(DesktopEnd, aDamagedStartFilesErrorIsToldInTheMainWindowBeforeTheRecoveryOffer)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    // A design an earlier run that crashed left, and a damaged model kit named on the command line.
    t3dtest::writeTextFile(app.userFolder() + "/autosaves/202612131200001-Left behind.y3d", "y3d");
    const std::string damaged = app.scratch().write("damaged.y3z", "this is no zip archive at all");
    ASSERT_TRUE(app.start({ damaged }, false)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 90000)) << app.logText();
    t3dtest::LogWatch& log = app.logWatch();
    log.poll();
    const int shown = log.indexOfPrefix("Alert shown:");
    EXPECT_NE(log.line(shown).find("damaged.y3z"), std::string::npos) << log.line(shown);
    EXPECT_LT(log.indexOfPrefix("Recovered design offered:"), 0) << "offered before the file's error\n" << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(app); }, 30000, 100))
        << "the error is not over the main window";
    EXPECT_LE(app.window("Recovered designs").w, 0) << "the error shares the screen with the recovery window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("desktopend_damaged_file") + suffix()).empty());

    // Once the error is answered, the recovery offer comes, for a run that ended unexpectedly.
    app.key("Return");
    ASSERT_TRUE(app.waitForLogPrefix("Recovered design offered: Left behind", 30000)) << app.logText();
    log.poll();
    EXPECT_GE(log.index("Recovered designs offered with \"vRecoveredIntro\""), 0) << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

// The offer of recovered designs comes over the main window, wherever that stands, not at the
// display's centre. A window manager places the main window after it was asked for, on a busy
// machine after the offer was first laid out: the offer follows it there.
TEST_P(DesktopEnd, theRecoveryOfferComesOverTheMainWindow)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    t3dtest::writeTextFile(app.userFolder() + "/settings.json",
                           R"({"libraryPanel":{"expanded":false},"mainWindow":{"x":0,"y":0,"width":700,"height":560,"maximized":false}})");
    t3dtest::writeTextFile(app.userFolder() + "/autosaves/202612131200001-Left behind.y3d", "y3d");
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    t3dtest::WindowBox offer;
    ASSERT_GT((offer = app.waitForPaintedWindow("Recovered designs")).w, 0) << app.logText();
    t3dtest::WindowBox main;
    const bool over = t3dtest::waitUntil([&] {
        offer = app.window("Recovered designs");
        main = app.mainWindow();
        return offer.w > 0 && main.w > 0 && std::abs(offer.centreX() - main.centreX()) <= 40
            && std::abs(offer.centreY() - main.centreY()) <= 40;
    }, 30000, 100);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("desktopend_offer_place") + suffix()).empty());
    EXPECT_TRUE(over) << "the offer at " << offer.x << "," << offer.y << " " << offer.w << "x" << offer.h
                      << " is not over the main window at " << main.x << "," << main.y << " " << main.w << "x" << main.h
                      << "\n" << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_desktopend, DesktopEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
