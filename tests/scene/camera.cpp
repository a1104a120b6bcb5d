// The scene camera: view matrix, named views and their animation, zoom, fitting, panning and the
// drag planes that follow the view, on a clock stepped by hand.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/u3d.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

class scene_camera : public ::testing::Test {
protected:
    scenetest::ManualClock clock;
    scenetest::SceneRig rig;
    SRscene& scene = rig.scene;

    // Every corner of the box lands inside the view with a margin of a tenth of each side; the
    // box's projection spans at least `fill` of the view's smaller side.
    void expectFramed(const bbox3d& box, int width, int height, float fill)
    {
        scene.setSceneMatrix();
        float lo[2] = { 1e9f, 1e9f }, hi[2] = { -1e9f, -1e9f };
        for (int i = 0; i < 8; ++i) {
            const CIwFVec3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                  (i & 4) ? box.max.z : box.min.z);
            const CIwFVec2 p = u3d::point3Dto2D(corner, SRscene::kReferenceDistance, scene.viewMatrix, false);
            EXPECT_LE(std::fabs(p.x), 0.45f * float(width)) << "corner " << i;
            EXPECT_LE(std::fabs(p.y), 0.45f * float(height)) << "corner " << i;
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
        }
        const float span = std::max((hi[0] - lo[0]) / float(width), (hi[1] - lo[1]) / float(height));
        EXPECT_GE(span, fill) << "the view is not too far away";
    }

    // Runs the animation to its end, checking that it is still running halfway.
    void finish(uint64_t ms)
    {
        ASSERT_EQ(scene.tweenState, 1);
        clock.time += ms / 2;
        scene.tween();
        EXPECT_EQ(scene.tweenState, 1);
        clock.time += ms / 2 + 1;
        scene.tween();
        EXPECT_EQ(scene.tweenState, 0);
    }
};

TEST_F(scene_camera, viewMatrixPansThenTurnsThenBacksOff)
{
    scene.pitch = 0.0f;
    scene.yaw = kPi / 2;
    scene.pan = CIwFVec3(5, 0, 0);
    scene.cameraOffset = CIwFVec2(1, 2);
    scene.setSceneMatrix();
    // The point (−5, 0, 10) is panned to (0, 0, 10), turned a quarter about y to (−10, 0, 0)
    // and moved by the camera.
    const CIwFVec3 p = scene.viewMatrix.TransformVec({ -5, 0, 10 });
    EXPECT_NEAR(p.x, -9.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, -200.0f, 1e-4f);

    scene.yaw = 0.0f;
    scene.pitch = 0.8f;
    scene.pan = CIwFVec3();
    scene.roll = 1.0f;  // roll does not enter the view
    scene.setSceneMatrix();
    const CIwFVec3 up = scene.viewMatrix.RotateVec({ 0, 1, 0 });
    EXPECT_NEAR(up.y, std::cos(0.8f), 1e-6f);
    EXPECT_NEAR(up.z, std::sin(0.8f), 1e-6f);
}

TEST_F(scene_camera, frontViewFromYawSixTurnsTheShortWay)
{
    scene.yaw = 6.0f;
    scene.rotateScene(1, false);
    EXPECT_EQ(scene.viewCode, 1);
    EXPECT_FLOAT_EQ(scene.tweenTo.angles.y, kTwoPi);
    EXPECT_FLOAT_EQ(scene.tweenTo.angles.x, 0.0f);
    clock.time += 150;
    scene.tween();
    EXPECT_NEAR(scene.yaw, 6.0f + (kTwoPi - 6.0f) / 2, 1e-4f) << "halfway along 0.28 rad forward";
    clock.time += 151;
    scene.tween();
    EXPECT_EQ(scene.tweenState, 0);
    EXPECT_NEAR(scene.yaw, 0.0f, 1e-6f) << "wrapped into [0, 2π) at the end";
    EXPECT_EQ(scene.pitch, 0.0f);
}

TEST_F(scene_camera, bottomViewEndsAtPi)
{
    scene.rotateScene(6, false);
    EXPECT_FLOAT_EQ(scene.tweenTo.angles.y, -kPi);
    finish(300);
    EXPECT_NEAR(scene.yaw, kPi, 1e-5f);
    EXPECT_NEAR(scene.pitch, 3 * kPi / 2, 1e-5f);

    scene.yaw = 0.5f;
    scene.rotateScene(6, false);
    EXPECT_NEAR(scene.tweenTo.angles.y, kPi, 1e-5f) << "from a positive yaw the target is π directly";
}

TEST_F(scene_camera, namedViewsTable)
{
    struct Case {
        unsigned short code;
        float pitch;
        float yaw;
    };
    const Case cases[] = {
        { 2, 0, kPi / 2 }, { 3, 0, kPi }, { 4, 0, 3 * kPi / 2 }, { 5, kPi / 2, 0 }, { 7, kPi / 4, 7 * kPi / 4 },
        { 8, kPi / 4, kPi / 4 }, { 9, kPi / 4, 5 * kPi / 4 }, { 10, kPi / 4, 3 * kPi / 4 }, { 11, kPi / 4, 0 },
    };
    for (const Case& c : cases) {
        scene.pitch = 0.8f;
        scene.yaw = 0.0f;
        scene.rotateScene(c.code, false);
        finish(300);
        EXPECT_NEAR(scene.pitch, c.pitch, 1e-5f) << c.code;
        EXPECT_NEAR(scene.yaw, c.yaw, 1e-5f) << c.code;
    }
    // An unknown code keeps the angles but is remembered.
    scene.pitch = 0.3f;
    scene.yaw = 0.2f;
    scene.rotateScene(42, false);
    finish(300);
    EXPECT_FLOAT_EQ(scene.pitch, 0.3f);
    EXPECT_FLOAT_EQ(scene.yaw, 0.2f);
    EXPECT_EQ(scene.viewCode, 42);
}

TEST_F(scene_camera, projectionSwitchesWhenTheTurnEnds)
{
    scene.rotateScene(5, true);
    clock.time += 100;
    scene.tween();
    EXPECT_FALSE(scene.orthographic);
    clock.time += 201;
    scene.tween();
    EXPECT_TRUE(scene.orthographic);
}

TEST_F(scene_camera, zoomStepsAndFactors)
{
    scene.zoom(0.5f, false, false);
    EXPECT_FLOAT_EQ(scene.cameraDistance, -400.0f);
    EXPECT_EQ(scene.zoomPercent, 50);
    scene.zoom(2.0f, false, false);
    EXPECT_FLOAT_EQ(scene.cameraDistance, -100.0f);
    EXPECT_EQ(scene.zoomPercent, 200);

    scene.cameraDistance = -200.0f;
    scene.zoom(-1000.0f, true, false);
    EXPECT_EQ(scene.cameraDistance, -800.0f);
    EXPECT_EQ(scene.zoomPercent, 0);
    scene.cameraDistance = -200.0f;
    scene.zoom(500.0f, true, false);
    EXPECT_EQ(scene.cameraDistance, -20.0f);

    // Absolute factors are not clamped, but one of zero has no distance.
    scene.zoom(20.0f, false, false);
    EXPECT_FLOAT_EQ(scene.cameraDistance, -10.0f);
    scene.zoom(0.0f, false, false);
    EXPECT_FLOAT_EQ(scene.cameraDistance, -10.0f);
    EXPECT_EQ(scene.zoomPercent, 2000);

    scene.cameraDistance = -200.0f;
    scene.zoom(-40.0f, true, true);
    EXPECT_EQ(scene.cameraDistance, -200.0f) << "animated zooms start from where the camera is";
    finish(100);
    EXPECT_FLOAT_EQ(scene.cameraDistance, -240.0f);
}

TEST_F(scene_camera, fitToViewOfAnEmptyScene)
{
    scene.setViewport(0, 0, 1000, 700);
    scene.pitch = 0.4f;
    scene.pan = CIwFVec3(3, 0, 4);
    scene.fitZoomToView();
    EXPECT_EQ(scene.zoomPercent, -1);
    EXPECT_NEAR(scene.fitDistance, -133021.5f, 0.1f);
    finish(300);
    EXPECT_NEAR(scene.cameraDistance, -190.03f, 0.01f);
    EXPECT_EQ(scene.pan, CIwFVec3());
    EXPECT_FLOAT_EQ(scene.pitch, 0.4f);
}

TEST_F(scene_camera, fitToViewFramesTallModels)
{
    scene.setViewport(0, 0, 800, 800);
    rig.addBox({ 5, 50, 5 });  // 100 tall
    scene.fitZoomToView();
    const float h = 100.0f * 2.4f;
    EXPECT_NEAR(scene.fitDistance, std::sqrt(h * h + 28800.0f) * -640.0f, 0.5f);
}

TEST_F(scene_camera, zoomToSelectionCentresTheSelection)
{
    scene.setViewport(0, 0, 800, 600);
    scene.zoomToSelection();
    EXPECT_EQ(scene.tweenState, 0) << "nothing selected: nothing happens";

    rig.addBox({ 3, 2, 6 }, { 30, 0, -10 });
    scene.editBoxSelectSelection(true);
    scene.zoomToSelection();
    finish(400);
    EXPECT_NEAR(scene.pan.x, -30.0f, 1e-4f);
    EXPECT_NEAR(scene.pan.y, -2.0f, 1e-4f);
    EXPECT_NEAR(scene.pan.z, 10.0f, 1e-4f);
    EXPECT_EQ(scene.zoomPercent, 0);
}

// Zoom to the selection fits it whole with a margin, from any view, in a wide or a tall view, and
// still fills a good part of the view.
TEST_F(scene_camera, zoomToSelectionFitsTheSelectionWithAMargin)
{
    struct Case {
        int width, height;
        float pitch, yaw;
        CIwFVec3 half;
    };
    const Case cases[] = {
        { 1200, 600, 0.4f, 0.5f, { 10, 10, 10 } },  // wide view: the height limits
        { 500, 900, 0.4f, 0.5f, { 10, 10, 10 } },   // tall view: the width limits
        { 1000, 700, 0.0f, 0.0f, { 40, 5, 5 } },    // long and low, seen from the front
        { 1000, 700, 1.2f, 2.0f, { 5, 60, 5 } },    // tall, seen from above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 10000 + c.height);
        rig.scene.models.clearModels();
        scene.setViewport(0, 0, c.width, c.height);
        scene.pitch = c.pitch;
        scene.yaw = c.yaw;
        rig.addBox(c.half, { 20, 0, -15 });
        scene.editBoxSelectSelection(true);
        scene.zoomToSelection();
        finish(400);
        expectFramed(scene.models.models[0].box, c.width, c.height, 0.35f);
    }
}

// An opened or imported model is framed: a tall one is seen whole, a small one keeps the default
// distance; a framing asked for before the view has a size waits for it.
TEST_F(scene_camera, framingWhatArrivedShowsItWhole)
{
    scene.setViewport(0, 0, 0, 0);
    rig.addBox({ 20, 75, 20 });  // 150 tall, standing on the bed
    scene.frameModels(0);
    EXPECT_EQ(scene.tweenState, 0) << "no view size yet";
    scene.setViewport(0, 0, 1000, 640);
    expectFramed(scene.models.models[0].box, 1000, 640, 0.3f);

    const size_t first = scene.models.models.size();
    rig.addBox({ 3, 3, 3 }, { 10, 0, 0 });
    scene.frameModels(first);
    finish(300);
    EXPECT_FLOAT_EQ(scene.cameraDistance, SRscene::kDefaultDistance) << "a small model is not zoomed in on";
    expectFramed(scene.models.models[first].box, 1000, 640, 0.0f);
    EXPECT_NEAR(scene.pan.x, -10.0f, 1e-4f);
}

TEST_F(scene_camera, centraliseReturnsToTheDefaultDistance)
{
    scene.cameraDistance = -500.0f;
    scene.cameraOffset = CIwFVec2(4, 4);
    scene.pan = CIwFVec3(1, 2, 3);
    scene.zoomPercent = 50;
    scene.centraliseView();
    finish(300);
    EXPECT_EQ(scene.cameraDistance, -200.0f);
    EXPECT_EQ(scene.pan, CIwFVec3());
    EXPECT_EQ(scene.cameraOffset.x, 0.0f);
    EXPECT_EQ(scene.zoomPercent, 0);
}

TEST_F(scene_camera, panningFollowsThePointerAtAnyZoom)
{
    scene.pitch = 0.0f;
    scene.yaw = kPi / 2;
    scene.cameraDistance = -400.0f;
    scene.setSceneMatrix();
    scene.panScene(CIwFVec2(10, 0));
    // At half the reference scale 10 pixels are 5 units; screen right is scene −z after the quarter turn.
    EXPECT_NEAR(scene.pan.x, 0.0f, 1e-4f);
    EXPECT_NEAR(scene.pan.z, -5.0f, 1e-4f);
    // Redrawn, the origin has moved right on the screen by the pointer's 10 pixels.
    scene.setSceneMatrix();
    const CIwFVec2 s = u3d::point3Dto2D({ 0, 0, 0 }, SRscene::kReferenceDistance, scene.viewMatrix, false);
    EXPECT_NEAR(s.x, 10.0f, 1e-3f);
}

TEST_F(scene_camera, orthographicViewIsNeverNarrowerThanFourUnits)
{
    EXPECT_FLOAT_EQ(SRscene::orthographicScale(-20.0f, 100, 400), 0.02f);
    EXPECT_FLOAT_EQ(SRscene::orthographicScale(-1600.0f, 100, 400), 1.0f);
    EXPECT_FLOAT_EQ(SRscene::orthographicScale(-20.0f, 400, 50), 0.04f);
}

TEST_F(scene_camera, drawingStyleTogglesKeepOneStyleShown)
{
    scene.toggleSolid();
    EXPECT_TRUE(scene.solidShown);
    EXPECT_FALSE(scene.wireframeShown);
    scene.toggleWireframe();
    EXPECT_FALSE(scene.solidShown);
    EXPECT_TRUE(scene.wireframeShown);
    scene.toggleSolid();
    EXPECT_TRUE(scene.solidShown);
    EXPECT_TRUE(scene.wireframeShown);
    scene.toggleWireframe();
    EXPECT_TRUE(scene.solidShown);
    EXPECT_FALSE(scene.wireframeShown);
}

TEST_F(scene_camera, dragPlaneFollowsTheView)
{
    struct Case {
        float pitch;
        float yaw;
        int touchId;
        int view;
        CIwFVec3 normalAxis;  // the axis the normal lies along
    };
    const Case cases[] = {
        { 0.8f, 0, 0, 0, { 0, 1, 0 } },          // default: horizontal
        { 0, 0, 0, 1, { 0, 0, 1 } },             // front: vertical x/y
        { 0, kPi / 2, 0, 2, { 1, 0, 0 } },       // right: vertical y/z
        { 0, kPi, 0, 3, { 0, 0, 1 } },
        { 0, 3 * kPi / 2, 0, 4, { 1, 0, 0 } },
        { kPi / 2, 0, 0, 5, { 0, 1, 0 } },       // top
        { 3 * kPi / 2, kPi, 0, 6, { 0, 1, 0 } }, // bottom
        { 0.1f, 0, 0, 0, { 0, 0, 1 } },          // nearly level: vertical facing the nearer side
        { 0.1f, kPi / 2, 0, 0, { 1, 0, 0 } },
        { 0.8f, 0.3f, 5, 0, { 0, 0, 1 } },       // the height handle drags vertically
        { 0.8f, 2.0f, 6, 0, { 1, 0, 0 } },
        // Level but turned off the axes: a vertical plane rather than no plane at all.
        { 0, 0.3f, 0, 0, { 0, 0, 1 } },
        { 0, 1.2f, 0, 0, { 1, 0, 0 } },
    };
    for (const Case& c : cases) {
        scene.touchId = c.touchId;
        scene.choosePlane({ c.pitch, c.yaw, 0 });
        EXPECT_EQ(scene.dragPlaneView, c.view) << c.pitch << ", " << c.yaw;
        EXPECT_NEAR(std::fabs(scene.dragPlaneNormal * c.normalAxis), 1.0f, 1e-6f) << c.pitch << ", " << c.yaw;
        EXPECT_NEAR(scene.dragPlaneNormal.GetLength(), 1.0f, 1e-6f);
    }
}

TEST_F(scene_camera, viewRelativeDirections)
{
    const CIwFVec3 right(1, 0, 0);
    scene.yaw = 0.0f;
    EXPECT_EQ(scene.closestAngle(right), right);
    scene.yaw = kPi / 2 + 0.1f;
    const CIwFVec3 turned = scene.closestAngle(right);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);

    const CIwFVec3 move(1, 2, 3);
    scene.pitch = 0.1f;
    scene.yaw = 0.0f;
    EXPECT_EQ(scene.closestPlane(move), CIwFVec3(1, 2, 0));
    scene.yaw = kPi / 2;
    EXPECT_EQ(scene.closestPlane(move), CIwFVec3(0, 2, 3));
    scene.pitch = kPi / 2;
    EXPECT_EQ(scene.closestPlane(move), CIwFVec3(1, 0, 3));
}

TEST_F(scene_camera, grabHeightFromThePointer)
{
    scene.pitch = 0.0f;
    scene.setSceneMatrix();
    bbox3d box;
    box.update(CIwFVec3(-5, 0, -5));
    box.update(CIwFVec3(5, 20, 5));
    // Seen level at distance 200 (less the box's near half), the box spans 80 pixels; a pointer
    // at 3/4 of its height grabs it 15 units up.
    const CIwFVec2 bottom = u3d::point3Dto2D({ 0, 0, 0 }, -800, scene.viewMatrix, false);
    const CIwFVec2 top = u3d::point3Dto2D({ 0, 20, 0 }, -800, scene.viewMatrix, false);
    scene.pointer = CIwFVec2(0, bottom.y + (top.y - bottom.y) * 0.75f);
    scene.calcDragBase(box);
    EXPECT_NEAR(scene.dragBase.y, 15.0f, 1e-3f);

    // Seen from straight above the box has no height on screen: grabbed at almost 0.
    scene.pitch = kPi / 2;
    scene.setSceneMatrix();
    scene.pointer = CIwFVec2(0, 30);
    scene.calcDragBase(box);
    EXPECT_LT(std::fabs(scene.dragBase.y), 0.1f);
}

}  // namespace
