// Keys belong to the window they were typed into: a file chosen in the real file chooser (GTK's)
// by typing its path and pressing Return brings a question (the model is larger than the bed),
// and that question waits for the user's own answer, with a window manager and without one.
// Without one nobody hands the chooser the keyboard: it must take it itself, or the typing
// reaches the main window and, once the chooser is gone, answers the question nobody saw.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;

constexpr const char* kChooserKeysChooserTitle = "Open File";

class ChooserKeys : public t3dtest::WithAndWithoutManager {};

TEST_P(ChooserKeys, theChoosersReturnNeverAnswersTheQuestionItBrings)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    app.setEnv("T3D_SCRIPTED_DIALOGS", "0");
    const std::string plate = t3dtest::writeBoxStl(app.scratch().file("plate.stl"), 200, 200, 4);
    ASSERT_FALSE(plate.empty());
    // Under a window manager xdotool's sizes include the frame, which the drawn-window wait reads:
    // the log says when the window is up.
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.mainWindow().w > 0; }, 30000, 100));
    app.waitForStillScreen();

    // Ctrl+O, then the path typed where the keyboard is, as a person types it.
    app.key("ctrl+o");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.window(kChooserKeysChooserTitle).w > 0; }, 60000, 100)) << app.logText();
    app.waitForStillScreen();
    app.makeCurrent();
    t3dtest::xdotool({ "key", "ctrl+l" });
    // The location field opens; typing waits until it is drawn.
    app.waitForStillScreen();
    t3dtest::xdotool({ "type", "--delay", "20", plate });
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_typed" + suffix()).empty());
    // The chooser reads the folder for its completion while the name is typed and drops a Return
    // that comes meanwhile: Return again while it stays open, never once it is gone. Each wait is
    // longer than the last, as a loaded machine may take many seconds to read the folder.
    for (int press = 0; press < 10 && app.window(kChooserKeysChooserTitle).w > 0; ++press) {
        t3dtest::xdotool({ "key", "Return" });
        t3dtest::waitUntil([&] { return app.window(kChooserKeysChooserTitle).w <= 0; }, 2000 * (press + 1), 100);
    }
    ASSERT_LE(app.window(kChooserKeysChooserTitle).w, 0) << "the chooser did not take the typed path";

    // The question comes in the main window and stays until it is answered.
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 60000)) << app.logText();
    t3dtest::LogWatch& log = app.logWatch();
    const int shown = log.indexOfPrefix("Alert shown:");
    EXPECT_NE(log.line(shown).find("Scale it down to fit?"), std::string::npos) << log.line(shown);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(app); }, 30000, 100)) << "no question over the main window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_question_waits" + suffix()).empty());
    log.poll();
    ASSERT_LT(log.indexOfPrefix("Alert answered", shown), 0) << "answered without the user:\n" << app.logText();

    // The user's own answer: Escape keeps the model as it is.
    app.key("Escape");
    ASSERT_TRUE(app.waitForLogPrefix("Alert answered:", 30000, shown)) << app.logText();
    EXPECT_LT(log.indexOfPrefix("Alert answered as by Escape", shown), 0) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !t3dtest::mainWindowDimmed(app); }, 30000, 100));
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_answered" + suffix()).empty());
    // The opened plate is unsaved work: a quit would ask about it, which is not this road.
    app.killHard();
}

INSTANTIATE_TEST_SUITE_P(e2e_chooserkeys, ChooserKeys, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
