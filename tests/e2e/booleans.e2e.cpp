// Primitives and a boolean, on the built application under a private X server: a cube from the
// left tool bar's shapes, dragged aside, a cylinder beside it, both selected, the cube minus the
// cylinder from the boolean pop-out; undo brings the two solids back, redo the cut one, and each
// state reaches the scene file through File > Save. The cut solid's STL export, measured by
// admesh, is one closed part whose volume is the cube's less the cylinder's bite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/e2e/E2eScene.h"
#include "tests/support/Admesh.h"

namespace {

using t3dtest::AppSession;

// Waits until every progress dialog the application showed has ended its wait. The file is in
// place a moment before its progress dialog goes, and a key sent meanwhile is that dialog's. Work
// over before its wait began (a busy machine can hold the main thread that long) has no wait.
bool waitForProgressGone(AppSession& app)
{
    return t3dtest::waitUntil(
        [&] {
            t3dtest::LogWatch& log = app.logWatch();
            log.poll();
            int shown = 0, endedAtOnce = 0;
            for (size_t i = 0; i < log.size(); ++i) {
                const std::string& line = log.line(static_cast<int>(i));
                shown += line.rfind("Working: ", 0) == 0 ? 1 : 0;
                endedAtOnce += line.rfind("Work ended before its wait: ", 0) == 0 ? 1 : 0;
            }
            return log.count("Dialog wait ended") + endedAtOnce >= shown;
        },
        30000);
}

// A file written by the application, once it is in place and the application is back from
// the progress of writing it.
bool waitForWritten(AppSession& app, const std::string& path)
{
    return t3dtest::waitUntil([&] { return t3dtest::fileExists(path); }, 30000) && waitForProgressGone(app);
}

// File > Save of a scene that has its file: no question, the file is written again.
bool saveAgain(AppSession& app, const std::string& path)
{
    std::remove(path.c_str());
    app.key("ctrl+s");
    return waitForWritten(app, path);
}

// The area of a circle of radius r on the far side of the chord at distance d from its centre.
double circleSegment(double r, double d)
{
    if (d >= r)
        return 0.0;
    if (d <= -r)
        return M_PI * r * r;
    return r * r * std::acos(d / r) - d * std::sqrt(r * r - d * d);
}

TEST(e2e_booleans, primitivesCutByABooleanUndoneRedoneAndSaved)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string scenePath = app.scratch().path() + "/cut.y3d";
    const std::string stlPath = app.scratch().path() + "/cut.stl";
    app.answerDialogs({ "ok:" + scenePath, "ok:" + stlPath });
    ASSERT_TRUE(app.start()) << app.logText();

    // A cube from the shapes pop-out, dragged some two thirds of its width to the right: its left
    // face then stands inside the cylinder's disc, and the bite leaves it in one piece.
    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << "no cube appeared\n" << app.logText();
    const e2etest::BlueSpot cube = e2etest::modelsOnScreen(app);
    const int cubeX = static_cast<int>(cube.grabX), cubeY = static_cast<int>(cube.grabY);
    app.click(cubeX, cubeY);
    app.drag(cubeX, cubeY, cubeX + 65, cubeY, 10);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).x > cube.x + 20; }, 20000, 100))
        << "the cube was not dragged";
    app.waitForStillScreen();

    // A cylinder at the bed's centre, overlapping the cube's left part.
    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCylinderInPopOut, 300)) << "no cylinder appeared\n" << app.logText();
    EXPECT_FALSE(app.screenshot("booleans_two_solids").empty());

    // Both selected; the cube minus the cylinder.
    app.key("ctrl+a");
    ASSERT_TRUE(e2etest::openPopOut(app, e2etest::kBooleanButton, e2etest::kDifferenceInPopOut))
        << "the boolean pop-out did not open";
    EXPECT_FALSE(app.screenshot("booleans_popout").empty());
    e2etest::clickInWindow(app, e2etest::kDifferenceInPopOut);
    ASSERT_TRUE(app.waitForLog("*************** BOOLEAN CONVERSION COMPLETE *******************", 120000)) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("booleans_cut").empty());

    // File > Save to disk asks for the name once.
    app.key("ctrl+shift+s");
    ASSERT_TRUE(waitForWritten(app, scenePath)) << app.logText();
    const e2etest::SavedScene cut = e2etest::readScene(scenePath);
    EXPECT_TRUE(cut.errors.empty());
    ASSERT_EQ(cut.boxes.size(), 1u) << "the boolean leaves one solid";

    // Undo: the cube and the cylinder again.
    app.key("ctrl+z");
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("booleans_undone").empty());
    ASSERT_TRUE(saveAgain(app, scenePath)) << app.logText();
    const e2etest::SavedScene undone = e2etest::readScene(scenePath);
    ASSERT_EQ(undone.boxes.size(), 2u) << "undo brings both solids back";

    // Redo: the cut solid, as it was.
    app.key("ctrl+shift+z");
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("booleans_redone").empty());
    ASSERT_TRUE(saveAgain(app, scenePath)) << app.logText();
    const e2etest::SavedScene redone = e2etest::readScene(scenePath);
    ASSERT_EQ(redone.boxes.size(), 1u);
    EXPECT_NEAR(redone.boxes[0].min.x, cut.boxes[0].min.x, 1e-3f);
    EXPECT_NEAR(redone.boxes[0].max.x, cut.boxes[0].max.x, 1e-3f);
    EXPECT_NEAR(redone.boxes[0].max.y, cut.boxes[0].max.y, 1e-3f);

    // The cut solid exported as STL for admesh.
    app.key("ctrl+shift+s");
    ASSERT_TRUE(waitForWritten(app, stlPath)) << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();

    // Which solid is which, from the undone scene: the cube is the box 20 wide and deep, the
    // cylinder the one centred on the bed.
    const bbox3d& a = undone.boxes[0];
    const bbox3d& b = undone.boxes[1];
    const bool aIsCube = std::fabs((a.min.x + a.max.x) / 2) > std::fabs((b.min.x + b.max.x) / 2);
    const bbox3d& cubeBox = aIsCube ? a : b;
    const bbox3d& cylinderBox = aIsCube ? b : a;
    EXPECT_NEAR(cubeBox.max.x - cubeBox.min.x, 20.0f, 0.01f);
    const double radius = (cylinderBox.max.x - cylinderBox.min.x) / 2;
    const double cylinderCentre = (cylinderBox.min.x + cylinderBox.max.x) / 2;
    ASSERT_LT(cubeBox.min.x, cylinderBox.max.x - 2.0f) << "the dragged cube still overlaps the cylinder";
    // A cube face left of the disc's centre line would be cut into slivers at its corners.
    ASSERT_GT(cubeBox.min.x, cylinderCentre + 0.5) << "the cube was not dragged far enough for one piece";
    // The cut solid is the cube's box; the bite is the part of the cylinder's disc inside the
    // cube's x range (the disc lies within the cube's depth), over the common height.
    EXPECT_NEAR(cut.boxes[0].min.x, cubeBox.min.x, 0.01f);
    EXPECT_NEAR(cut.boxes[0].max.x, cubeBox.max.x, 0.01f);
    const double height = std::min(cubeBox.max.y, cylinderBox.max.y) - std::max(cubeBox.min.y, cylinderBox.min.y);
    const double bite = height * circleSegment(radius, cubeBox.min.x - cylinderCentre);
    const double expected = 20.0 * 20.0 * 20.0 - bite;

    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh missing");
    const t3dtest::AdmeshReport report = t3dtest::admeshReport(stlPath);
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.parts, 1) << report.text;
    EXPECT_EQ(report.facetsAdded, 0) << report.text;
    EXPECT_EQ(report.edgesFixed, 0) << report.text;
    EXPECT_EQ(report.backwardsEdges, 0) << report.text;
    // The cylinder is a polygon of many sides, a little smaller than its circle.
    EXPECT_NEAR(report.volume, expected, expected * 0.02) << report.text;
    EXPECT_LT(report.volume, 8000.0 - 100.0) << report.text;
}

}  // namespace
