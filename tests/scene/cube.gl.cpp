// The orientation cube over the 3D view: its faces and arrows in the picking pass, a click that
// turns the view to a face in 300 ms, the arrows of an axis view, and drags that turn the view.
// The view with the cube is saved for a person to look at (<build>/test-output/scene/).
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/scene/CanvasTestSupport.h"

namespace {

using canvastest::Host;
using canvastest::kCubeSize;

class scene_cube : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.addBox({ 15, 15, 15 }, {}, false);
        host.frames(3);
        ASSERT_GT(host.cube->size.x, 0.0f);
        cx = int(host.cube->screenPos.x + host.cube->size.x / 2);
        cy = int(host.cube->screenPos.y + host.cube->size.y / 2);
    }
    // The id the picking pass finds at a window point.
    int idAt(int x, int y)
    {
        host.move(x, y);
        return host.scene().touchId;
    }
    void click(int x, int y)
    {
        host.press(x, y);
        host.release(x, y);
    }
    // Runs the view animation to its end.
    void settle() { host.frames(30); }

    Host host { true };
    int cx = 0;
    int cy = 0;
};

TEST(scene_cube_table, arrowIdsFollowTheAxisView)
{
    EXPECT_EQ(OrientationCube::arrowIds(1), (std::array<uint8_t, 4> { 12, 8, 11, 10 }));
    EXPECT_EQ(OrientationCube::arrowIds(5), (std::array<uint8_t, 4> { 7, 8, 9, 10 }));
    EXPECT_EQ(OrientationCube::arrowIds(6), (std::array<uint8_t, 4> { 7, 10, 9, 8 }));
    EXPECT_EQ(OrientationCube::arrowIds(0), (std::array<uint8_t, 4> { 0, 0, 0, 0 }));
}

TEST_F(scene_cube, clickOnAFaceTurnsTheViewToItIn300ms)
{
    std::filesystem::create_directories(sui::testkit::outputDir("scene"));
    ASSERT_TRUE(sui::testkit::screenshot(*host.screen, sui::testkit::outputDir("scene") + "/canvas_cube.png"));
    // The default view looks at the front from above: the cube's middle shows the front face.
    const int face = idAt(cx, cy + 10);
    ASSERT_EQ(face, 7) << "front";
    click(cx, cy + 10);
    EXPECT_NE(host.scene().tweenState, 0);
    EXPECT_EQ(host.scene().tweenEnd - host.scene().tweenStart, 300u);
    EXPECT_EQ(host.scene().viewCode, 1);
    settle();
    EXPECT_NEAR(host.scene().pitch, 0.0f, 1e-3f);
    EXPECT_NEAR(SRscene::wrapTurn(host.scene().yaw), 0.0f, 1e-3f);
    EXPECT_EQ(host.scene().dragPlaneView, 1) << "an axis view";
    ASSERT_TRUE(sui::testkit::screenshot(*host.screen, sui::testkit::outputDir("scene") + "/canvas_cube_front.png"));
    // In the front view the arrows show: the right one turns to the right, the top one to the top.
    const int right = idAt(cx + int(kCubeSize * 0.44), cy);
    EXPECT_EQ(right, 8);
    click(cx + int(kCubeSize * 0.44), cy);
    settle();
    EXPECT_EQ(host.scene().viewCode, 2);
    EXPECT_EQ(host.scene().dragPlaneView, 2);
    host.scene().rotateScene(5, false);
    settle();
    ASSERT_EQ(host.scene().dragPlaneView, 5) << "top";
    EXPECT_EQ(idAt(cx, cy + int(kCubeSize * 0.44)), 7) << "from the top, the bottom arrow leads to the front";
}

// A press that comes with the move to it, before any frame (a quick hand, or a touch, which has
// no hover at all), turns to the face under the press, not to the one the pointer left.
TEST_F(scene_cube, aPressThatComesWithItsMoveTurnsToTheFaceUnderIt)
{
    const int topY = cy - int(kCubeSize * 0.3);
    ASSERT_EQ(idAt(cx, topY), 11) << "the top face";
    ASSERT_EQ(idAt(cx, cy + 10), 7) << "the front face, where the pointer rests";
    sui::testkit::pushMotion(*host.screen, cx, topY);
    sui::testkit::pushButton(host.fixture, *host.screen, true, cx, topY, SDL_BUTTON_LEFT, 1);
    sui::testkit::pushButton(host.fixture, *host.screen, false, cx, topY, SDL_BUTTON_LEFT, 1);
    settle();
    EXPECT_EQ(host.scene().viewCode, 5) << "the top view";
    EXPECT_EQ(host.scene().dragPlaneView, 5);
}

TEST_F(scene_cube, aDragTurnsTheViewAndCancelsTheFace)
{
    const float yaw = host.scene().yaw;
    host.press(cx, cy + 10);
    host.move(cx + 25, cy + 10);
    host.move(cx + 50, cy + 10);
    host.release(cx + 50, cy + 10);
    EXPECT_NEAR(host.scene().yaw, yaw - 1.0f, 1e-4f) << "50 px turn the yaw by one radian";
    EXPECT_EQ(host.scene().tweenState, 0) << "the pressed face is forgotten";
    EXPECT_EQ(host.scene().viewCode, 0);
    // A right press does nothing.
    const float after = host.scene().yaw;
    host.press(cx, cy, SDL_BUTTON_RIGHT);
    host.move(cx + 40, cy);
    host.release(cx + 40, cy, SDL_BUTTON_RIGHT);
    EXPECT_EQ(host.scene().yaw, after);
    EXPECT_FALSE(host.cube->pressed);
}

TEST_F(scene_cube, aDoubleClickActsLikeARelease)
{
    host.press(cx, cy + 10, SDL_BUTTON_LEFT, 1);
    host.release(cx, cy + 10, SDL_BUTTON_LEFT, 1);
    settle();
    host.scene().rotateScene(3, false);
    settle();
    host.press(cx, cy, SDL_BUTTON_LEFT, 2);
    host.release(cx, cy, SDL_BUTTON_LEFT, 2);
    settle();
    EXPECT_EQ(host.scene().viewCode, 3) << "the back face under the pointer";
}

}  // namespace
