// The stretch dragged with the pointer through the 3D view, as a user does after drawing the line:
// the moving side follows the pointer, by the distance the pointer covers on screen and its way,
// whichever way the line runs, and the committed model grows by that distance along the plane's
// normal; a box stays a box standing on the bed.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/scene/CanvasTestSupport.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using canvastest::Host;
using canvastest::kHeight;
using canvastest::kWidth;

TEST(scene_stretchdrag, theMovingSideFollowsThePointerWhicheverWayTheLineRuns)
{
    struct Case {
        const char* name;
        bool lineUpTheScreen;  // else across it
    };
    const Case cases[] = { { "a line across the screen, dragged up", false }, { "a line up the screen, dragged right", true } };
    constexpr int kDrag = 92;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host { false };
        const int box = host.addBox({ 10, 10, 10 }, {}, true);
        // A click on empty space, then the box selected alone.
        host.press(20, 300);
        host.release(20, 300);
        SRscene& scene = host.scene();
        scene.models.models[size_t(box)].selected = 1;
        scene.editBoxSelectSelection(true);

        // The line across the box, released: the stretch starts.
        scene.setTool(SRscene::TOOL_STRETCH, false);
        const int cx = kWidth / 2 + 5, cy = kHeight / 2 + 10;
        const int from[2] = { c.lineUpTheScreen ? cx : 40, c.lineUpTheScreen ? 20 : cy };
        const int to[2] = { c.lineUpTheScreen ? cx : kWidth - 40, c.lineUpTheScreen ? kHeight - 20 : cy };
        host.press(from[0], from[1]);
        for (int i = 1; i <= 4; ++i)
            host.move(from[0] + (to[0] - from[0]) * i / 4, from[1] + (to[1] - from[1]) * i / 4);
        host.release(to[0], to[1]);
        ASSERT_EQ(scene.tool, SRscene::TOOL_STRETCHING);
        const CIwFVec3 n = scene.stretchGeometry.normal;

        // A drag of 92 px across the line, in steps.
        const int sx = kWidth / 2 + 40, sy = kHeight / 2 + 40;
        const int ex = c.lineUpTheScreen ? sx + kDrag : sx, ey = c.lineUpTheScreen ? sy : sy - kDrag;
        host.press(sx, sy);
        for (int i = 1; i <= 4; ++i)
            host.move(sx + (ex - sx) * i / 4, sy + (ey - sy) * i / 4);
        const float d = scene.stretchGeometry.distance;
        // The side that moves goes by d along the normal and, seen on the screen, covers the
        // pointer's way: at the camera's target one window pixel spans this many millimetres (the
        // box stands there), and up the screen is +y of the view, right +x.
        const float perPixel = scene.cameraDistance / SRscene::kReferenceDistance;
        const CIwFVec3 pointerWay =
            SRscene::inverseViewRotation(scene.viewMatrix, c.lineUpTheScreen ? CIwFVec3(1, 0, 0) : CIwFVec3(0, 1, 0));
        EXPECT_NEAR((n * d) * pointerWay, kDrag * perPixel, 0.2f * kDrag * perPixel) << "the move as the screen shows it";

        // The release commits: the box grows by the stretch along the normal, on each axis.
        host.release(ex, ey);
        ASSERT_EQ(scene.tool, SRscene::TOOL_SELECT);
        const bbox3d* result = nullptr;
        for (const SR3DsceneModel& m : scene.models.models)
            if (m.isShown())
                result = &m.box;
        ASSERT_NE(result, nullptr);
        const CIwFVec3 extent = result->max - result->min;
        EXPECT_NEAR(extent.x, 20.0f + std::fabs(d * n.x), 1e-3f);
        EXPECT_NEAR(extent.y, 20.0f + std::fabs(d * n.y), 1e-3f);
        EXPECT_NEAR(extent.z, 20.0f + std::fabs(d * n.z), 1e-3f);
    }
}

// A box of edge 20 stretched as a user does it: a line drawn across its middle, then a drag across
// the line. Whatever the view, the box grows along one of its own edges and stays a box standing
// on its whole base: in a view from above the far side slides along the bed, in a view from the
// front the top rises. admesh reads the exported solid.
TEST(scene_stretchdrag, aBoxStretchedAcrossALineStaysABoxOnItsWholeBase)
{
    ASSERT_TRUE(t3dtest::haveProgram("admesh"));
    struct Case {
        const char* name;
        float pitch;
        int boxUp;             // window pixels from the window's middle up to the box's middle
        bool lineUpTheScreen;  // else across it
        int grows;             // the scene axis the box grows along: 0 x, 1 y (up), 2 z
    };
    // From the front the camera's target is on the bed, 40 px below the middle of the box.
    const Case cases[] = {
        { "the opening view, a line across the screen, dragged up", 0.8f, 0, false, 2 },
        { "the opening view, a line up the screen, dragged right", 0.8f, 0, true, 0 },
        { "a view from the front, a line across the screen, dragged up", 0.0f, 40, false, 1 },
    };
    constexpr int kDrag = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host { false };
        SRscene& scene = host.scene();
        scene.pitch = c.pitch;
        scene.yaw = 0.0f;
        host.frames(2);
        const int box = host.addBox({ 10, 10, 10 }, {}, true);
        host.press(20, 300);
        host.release(20, 300);
        scene.models.models[size_t(box)].selected = 1;
        scene.editBoxSelectSelection(true);

        // The line across the middle of the box as the window shows it.
        scene.setTool(SRscene::TOOL_STRETCH, false);
        const int cx = kWidth / 2, cy = kHeight / 2 - c.boxUp;
        const int from[2] = { c.lineUpTheScreen ? cx : 40, c.lineUpTheScreen ? 20 : cy };
        const int to[2] = { c.lineUpTheScreen ? cx : kWidth - 40, c.lineUpTheScreen ? kHeight - 20 : cy };
        host.press(from[0], from[1]);
        for (int i = 1; i <= 4; ++i)
            host.move(from[0] + (to[0] - from[0]) * i / 4, from[1] + (to[1] - from[1]) * i / 4);
        host.release(to[0], to[1]);
        ASSERT_EQ(scene.tool, SRscene::TOOL_STRETCHING);

        // A drag across the line, in steps.
        const int sx = cx + 30, sy = cy + 30;
        const int ex = c.lineUpTheScreen ? sx + kDrag : sx, ey = c.lineUpTheScreen ? sy : sy - kDrag;
        host.press(sx, sy);
        for (int i = 1; i <= 4; ++i)
            host.move(sx + (ex - sx) * i / 4, sy + (ey - sy) * i / 4);
        const float d = scene.stretchGeometry.distance;
        ASSERT_GT(std::fabs(d), 5.0f) << "the drag across the line stretches";
        // The moving side goes straight along the edge the box grows by.
        const CIwFVec3 way = scene.stretchGeometry.offset * (1.0f / std::fabs(d));
        const float along[3] = { way.x, way.y, way.z };
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(std::fabs(along[axis]), axis == c.grows ? 1.0f : 0.0f, 1e-3f) << "axis " << axis;
        host.frames(2);
        const std::string shot = sui::testkit::outputDir("scene") + "/stretch_square_" +
                                 std::to_string(&c - cases) + ".png";
        EXPECT_TRUE(sui::testkit::screenshot(*host.screen, shot));

        host.release(ex, ey);
        ASSERT_EQ(scene.tool, SRscene::TOOL_SELECT);
        EXPECT_EQ(scene.undoHistory.cursor, 1) << "one undo step";
        host.frames(2);
        EXPECT_TRUE(sui::testkit::screenshot(*host.screen, sui::testkit::outputDir("scene") + "/stretch_square_" +
                                                             std::to_string(&c - cases) + "_done.png"));

        // The solid as written out, in the printer's axes (z up): one closed part that fills the box
        // of 20 by 20 by 20 + |d| it stands in, from the bed up.
        t3dtest::TempDir dir;
        const std::string stl = dir.file("stretched.stl");
        ASSERT_TRUE(scene.exportSTL(stl, false));
        const t3dtest::AdmeshReport r = t3dtest::admeshReport(stl);
        ASSERT_TRUE(r.ran) << r.text;
        EXPECT_EQ(r.parts, 1) << r.text;
        EXPECT_EQ(r.disconnected, 0) << r.text;
        EXPECT_EQ(r.facetsAdded, 0) << r.text;
        const double size[3] = { t3dtest::admeshStatistic(r.text, "Max X") - t3dtest::admeshStatistic(r.text, "Min X"),
                                 t3dtest::admeshStatistic(r.text, "Max Y") - t3dtest::admeshStatistic(r.text, "Min Y"),
                                 t3dtest::admeshStatistic(r.text, "Max Z") - t3dtest::admeshStatistic(r.text, "Min Z") };
        // The scene's up (y) is the file's z; its depth (z) the file's y.
        const int fileAxis = c.grows == 0 ? 0 : c.grows == 1 ? 2 : 1;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(size[axis], axis == fileAxis ? 20.0 + std::fabs(d) : 20.0, 0.01) << "file axis " << axis;
        EXPECT_NEAR(t3dtest::admeshStatistic(r.text, "Min Z"), 0.0, 0.001) << "on the bed";
        EXPECT_NEAR(std::fabs(r.volume), size[0] * size[1] * size[2], 0.01 * size[0] * size[1] * size[2])
            << "the solid fills its box: square, its whole base on the bed";
    }
}

}  // namespace
