// Modal alerts answered from the script: no test may open a blocking dialog.
#include <thread>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "tests/support/TestEnvironment.h"

using gfx::AlertButton;
using gfx::AlertKind;
using gfx::AlertSink;

namespace {

const std::vector<AlertButton> kSaveButtons = {
    { 1, "Cancel", false, true },
    { 2, "Save", true, false },
};

}  // namespace

TEST(graphics_alert_sink, scriptedAnswersInOrderThenDefaultButton)
{
    gfx::ScopedAlertScript script;
    AlertSink::pushAnswer(1);
    AlertSink::pushAnswer(7);
    EXPECT_EQ(AlertSink::show(AlertKind::Warning, "Unsaved", "Save changes?", kSaveButtons), 1);
    EXPECT_EQ(AlertSink::show(AlertKind::Warning, "Unsaved", "Save changes?", kSaveButtons), 7);
    EXPECT_EQ(AlertSink::show(AlertKind::Warning, "Unsaved", "Save changes?", kSaveButtons), 2);
    EXPECT_EQ(AlertSink::show(AlertKind::Error, "Load image error", "broken"), 0);  // the lone OK

    const std::vector<gfx::AlertRecord> records = AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].kind, AlertKind::Error);
    EXPECT_EQ(records[3].title, "Load image error");
    EXPECT_EQ(records[3].message, "broken");
    EXPECT_EQ(records[0].answer, 1);
    EXPECT_TRUE(AlertSink::takeRecords().empty());
}

TEST(graphics_alert_sink, scopeRestoresModeAndForgetsTheScript)
{
    const bool before = AlertSink::isScripted();
    {
        gfx::ScopedAlertScript script;
        EXPECT_TRUE(AlertSink::isScripted());
        AlertSink::pushAnswer(5);
    }
    EXPECT_EQ(AlertSink::isScripted(), before);
    gfx::ScopedAlertScript again;
    EXPECT_EQ(AlertSink::show(AlertKind::Information, "t", "m", kSaveButtons), 2);
}

TEST(graphics_alert_sink, alertsOffTheMainThreadNeverOpenABox)
{
    // Not scripted: only the thread decides. Under a real display a box would hang this test.
    AlertSink::setScripted(false);
    AlertSink::reset();
    AlertSink::pushAnswer(1);
    int answer = -2;
    std::thread worker([&] { answer = AlertSink::show(AlertKind::Information, "From a worker", "m", kSaveButtons); });
    worker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(AlertSink::takeRecords().size(), 1u);
}

// The presenter the UI registers shows every alert of the main thread, with the lone "OK" made
// for a caller that gave no buttons; the script still wins, and with no display the alert is
// answered from the script rather than waiting for a user who cannot see it.
TEST(graphics_alert_sink, aRegisteredPresenterShowsMainThreadAlerts)
{
    t3dtest::ScopedEnv env;
    env.set("DISPLAY", ":99");
    env.set("SDL_VIDEODRIVER", "x11");
    env.unset("T3D_SCRIPTED_ALERTS");
    AlertSink::setScripted(false);
    AlertSink::reset();
    std::vector<gfx::AlertRequest> shown;
    AlertSink::setPresenter([&](const gfx::AlertRequest& r) {
        shown.push_back(r);
        return r.buttons.back().id;
    });
    EXPECT_TRUE(AlertSink::hasPresenter());
    EXPECT_EQ(AlertSink::show(AlertKind::Warning, "Unsaved", "Save changes?", kSaveButtons), 2);
    EXPECT_EQ(AlertSink::show(AlertKind::Error, "Load image error", "broken"), 0);
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[1].buttons.size(), 1u);
    EXPECT_EQ(shown[1].buttons[0].text, "OK");
    EXPECT_TRUE(shown[1].buttons[0].returnDefault && shown[1].buttons[0].escapeDefault);
    EXPECT_TRUE(AlertSink::takeRecords().empty()) << "nothing went to the script";

    {
        gfx::ScopedAlertScript script;
        AlertSink::pushAnswer(1);
        EXPECT_EQ(AlertSink::show(AlertKind::Warning, "Unsaved", "Save changes?", kSaveButtons), 1);
    }
    env.set("SDL_VIDEODRIVER", "offscreen");
    EXPECT_EQ(AlertSink::show(AlertKind::Warning, "Unsaved", "Save changes?", kSaveButtons), 2);
    EXPECT_EQ(AlertSink::takeRecords().size(), 1u) << "no display: the script answered";
    EXPECT_EQ(shown.size(), 2u);

    // A presenter that cannot show the alert answers -1, which the caller sees.
    env.set("SDL_VIDEODRIVER", "x11");
    AlertSink::setPresenter([](const gfx::AlertRequest&) { return -1; });
    EXPECT_EQ(AlertSink::show(AlertKind::Information, "t", "m", kSaveButtons), -1);
    AlertSink::setPresenter({});
    EXPECT_FALSE(AlertSink::hasPresenter());
}
