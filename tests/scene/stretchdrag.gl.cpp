// The stretch dragged with the pointer through the 3D view, as a user does after drawing the line:
// the moving side follows the pointer, by the distance the pointer covers on screen and its way,
// whichever way the line runs, and the committed model grows by that distance along the plane's
// normal.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/scene/CanvasTestSupport.h"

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
        // At the camera's target one window pixel spans this many millimetres; the box stands there.
        const float perPixel = scene.cameraDistance / SRscene::kReferenceDistance;
        EXPECT_NEAR(std::fabs(d), kDrag * perPixel, 0.2f * kDrag * perPixel) << "the distance the pointer covered";
        // The side that moves goes by d along the normal, the way the pointer went (up the screen is
        // +y of the view, right +x).
        const CIwFVec3 pointerWay =
            SRscene::inverseViewRotation(scene.viewMatrix, c.lineUpTheScreen ? CIwFVec3(1, 0, 0) : CIwFVec3(0, 1, 0));
        EXPECT_GT((n * d) * pointerWay, 0.0f);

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

}  // namespace
