// A road recorded and played back, on the built application under a private X server. A first run
// started with "-D autotest" adds a cube from the left tool bar, drags it aside and adds a cylinder;
// the UI action recorder writes those clicks and the model lists they produced. A fresh start in a
// new home then replays the recording click by click at its recorded places (the drag, which the
// recorder keeps only as a release on the 3D view, is scripted again with the same raw
// coordinates), records as well, and must record the same lines. Both runs save their scene: the
// models stand in the same places.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/e2e/E2eScene.h"
#include "tests/support/ActionReplay.h"

namespace {

using t3dtest::AppSession;

// The gestures on the 3D view both runs make, in order: a click on the cube, then a drag of it.
struct ViewGesture {
    int fromX, fromY, toX, toY;
    bool isClick() const { return fromX == toX && fromY == toY; }
};

void perform(AppSession& app, const ViewGesture& g)
{
    if (g.isClick())
        app.click(g.fromX, g.fromY);
    else
        app.drag(g.fromX, g.fromY, g.toX, g.toY, 10);
    app.waitForStillScreen();
}

std::string recorderFolder(const AppSession& app) { return app.documentsFolder() + "/Y3D_Autotest"; }

size_t recordedLines(const AppSession& app)
{
    const std::string file = t3dtest::newestActionFile(recorderFolder(app));
    return file.empty() ? 0 : t3dtest::parseActions(t3dtest::TempDir::read(file)).size();
}

// A gesture of the recording run, then the wait for its line, so that each gesture's line is
// written before the next gesture starts.
void performRecorded(AppSession& app, const ViewGesture& g)
{
    const size_t before = recordedLines(app);
    perform(app, g);
    t3dtest::waitUntil([&] { return recordedLines(app) > before; }, 30000, 50);
}

bool saveAs(AppSession& app, const std::string& path)
{
    app.key("ctrl+shift+s");
    return t3dtest::waitUntil([&] { return t3dtest::fileExists(path); }, 30000);
}

TEST(e2e_replay, aRecordedRoadReplaysToTheSameScene)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");

    // The recording.
    std::string recording;
    std::vector<ViewGesture> gestures;
    e2etest::SavedScene recorded;
    {
        AppSession app("e2e");
        ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
        app.seedFirstStartAnswers();
        const std::string scenePath = app.scratch().file("recorded.y3d");
        app.answerDialogs({ "ok:" + scenePath });
        ASSERT_TRUE(app.start({ "-D", "autotest" })) << app.logText();

        ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << "no cube appeared\n" << app.logText();
        const e2etest::BlueSpot cube = e2etest::modelsOnScreen(app);
        const int x = static_cast<int>(cube.grabX), y = static_cast<int>(cube.grabY);
        gestures = { { x, y, x, y }, { x, y, x + 65, y } };
        for (const ViewGesture& g : gestures)
            performRecorded(app, g);
        ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).x > cube.x + 20; }, 20000, 100))
            << "the cube was not dragged";
        ASSERT_TRUE(e2etest::addShape(app, e2etest::kCylinderInPopOut, 300)) << "no cylinder appeared\n" << app.logText();
        EXPECT_FALSE(app.screenshot("replay_recorded").empty());
        ASSERT_TRUE(saveAs(app, scenePath)) << app.logText();
        EXPECT_EQ(app.quit(), 0) << app.logText();

        const std::string file = t3dtest::newestActionFile(recorderFolder(app));
        ASSERT_FALSE(file.empty()) << "the run with -D autotest recorded nothing";
        recording = t3dtest::TempDir::read(file);
        recorded = e2etest::readScene(scenePath);
    }
    ASSERT_EQ(recorded.boxes.size(), 2u) << recording;
    const std::vector<t3dtest::RecordedAction> actions = t3dtest::parseActions(recording);
    // What the recorder must have written for this road: both tool bar clicks of each shape, the
    // model lists, and the two releases on the 3D view.
    ASSERT_EQ(actions.size(), 8u) << recording;
    EXPECT_EQ(actions[1].widget, "cubeButton") << recording;
    EXPECT_EQ(actions[2].line, "(1) Object found (1 meshes, 0 groups, 0 texts)") << recording;
    EXPECT_EQ(actions[3].widget, t3dtest::ActionReplayer::kViewWidget) << recording;
    EXPECT_EQ(actions[7].line, "(2) Object found (2 meshes, 0 groups, 0 texts)") << recording;

    // The replay, in a new home: a fresh start that records too, so each step is checked.
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string scenePath = app.scratch().file("replayed.y3d");
    app.answerDialogs({ "ok:" + scenePath });
    ASSERT_TRUE(app.start({ "-D", "autotest" })) << app.logText();
    t3dtest::ActionReplayer replay(actions, recorderFolder(app), 20000, [&] { app.waitForStillScreen(); });
    size_t gesture = 0;
    while (!replay.done()) {
        ASSERT_TRUE(replay.playToViewGesture()) << replay.failure() << "\n" << app.logText();
        if (replay.atViewGesture()) {
            ASSERT_LT(gesture, gestures.size()) << "the recording holds more gestures than the road made";
            perform(app, gestures[gesture++]);
            ASSERT_TRUE(replay.takeScriptedGesture()) << replay.failure();
        }
    }
    EXPECT_EQ(gesture, gestures.size());
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("replay_replayed").empty());
    ASSERT_TRUE(saveAs(app, scenePath)) << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();

    // The replayed run recorded the recording's lines, no more.
    EXPECT_EQ(replay.liveActions().size(), actions.size());
    // The same scene: two solids, each exactly where the recording left its counterpart. The
    // cylinder came from clicks alone; the cube's place comes from a raw drag, whose motion a
    // loaded machine may deliver in fewer steps or between other frames, but which ends where its
    // button was released in both runs.
    const e2etest::SavedScene replayed = e2etest::readScene(scenePath);
    EXPECT_TRUE(replayed.errors.empty());
    ASSERT_EQ(replayed.boxes.size(), recorded.boxes.size());
    EXPECT_EQ(replayed.meshModels, recorded.meshModels);
    for (size_t i = 0; i < recorded.boxes.size(); ++i) {
        SCOPED_TRACE("model " + std::to_string(i));
        EXPECT_NEAR(replayed.boxes[i].min.x, recorded.boxes[i].min.x, 0.01f);
        EXPECT_NEAR(replayed.boxes[i].max.x, recorded.boxes[i].max.x, 0.01f);
        EXPECT_NEAR(replayed.boxes[i].min.y, recorded.boxes[i].min.y, 0.01f);
        EXPECT_NEAR(replayed.boxes[i].max.y, recorded.boxes[i].max.y, 0.01f);
        EXPECT_NEAR(replayed.boxes[i].min.z, recorded.boxes[i].min.z, 0.01f);
        EXPECT_NEAR(replayed.boxes[i].max.z, recorded.boxes[i].max.z, 0.01f);
    }
    // The cube really moved in both runs: its box is off the bed's centre, where the cylinder is.
    for (const e2etest::SavedScene& scene : { std::cref(recorded), std::cref(replayed) }) {
        const bbox3d& cube = scene.boxes[0];
        EXPECT_GT(std::fabs(cube.min.x + cube.max.x) / 2, 5.0f);
    }
}

}  // namespace
