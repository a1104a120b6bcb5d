// Pointer gestures on a scene, driven as the 3D view drives them (press, moves, release) with the
// picking result set by hand: selection clicks, model drags with Alt copies and grid snapping,
// handle drags, orbiting, and one undo step per gesture.
#include <gtest/gtest.h>

#include "tests/scene/SceneTestSupport.h"

namespace {

class scene_gestures : public ::testing::Test {
protected:
    scene_gestures()
    {
        first = rig.addBox({ 5, 5, 5 }, { -20, 0, 0 }, false);
        second = rig.addBox({ 5, 5, 5 }, { 20, 0, 0 }, false);
        scene.setSceneMatrix();
    }

    // A press on what the picking pass found (0 nothing, 1..255 a handle, 256 + i model i).
    int press(int id)
    {
        scene.touchId = id;
        return scene.touchStart();
    }
    // A move by `delta` of the touch point.
    void move(CIwFVec3 delta, bool alt = false)
    {
        scene.touchPoint += delta;
        if (!scene.dragEditControls(delta))
            scene.dragSelected(delta, alt);
    }
    CIwFVec3 position(int i) const { return scene.models.models[size_t(i)].modelMatrix.t; }
    bool selected(int i) const { return scene.models.models[size_t(i)].selected != 0; }

    scenetest::SceneRig rig;
    SRscene& scene = rig.scene;
    int first = 0;
    int second = 0;
};

TEST_F(scene_gestures, clickSelectsToggleWithShiftAndEmptySpaceClears)
{
    scene.onRelease(press(256 + first), true);
    EXPECT_TRUE(selected(first));
    EXPECT_FALSE(selected(second));
    EXPECT_EQ(scene.editBox.selectedCount, 1u);

    scene.shiftHeld = true;
    scene.onRelease(press(256 + second), true);
    EXPECT_TRUE(selected(first));
    EXPECT_TRUE(selected(second));
    EXPECT_TRUE(rig.screen.alignToolsEnabled);
    scene.onRelease(press(256 + first), true);
    EXPECT_FALSE(selected(first));
    scene.shiftHeld = false;

    scene.onRelease(press(0), true);
    EXPECT_FALSE(selected(first));
    EXPECT_FALSE(selected(second));
    EXPECT_TRUE(scene.undoHistory.records.empty()) << "clicks log nothing";
}

TEST_F(scene_gestures, supportToolClickAddsAPillar)
{
    scene.tool = SRscene::TOOL_SUPPORT;
    scene.newSupport.start = CIwFVec3(1, 2, 3);
    scene.onRelease(press(256 + first), true);
    ASSERT_EQ(scene.supports.size(), 1u);
    EXPECT_EQ(scene.supports[0].start, CIwFVec3(1, 2, 3));
    EXPECT_FALSE(selected(first));
}

TEST_F(scene_gestures, staticControlClickKeepsTheSelection)
{
    scene.models.models[size_t(second)].selected = 1;
    // Align buttons need two models: with one the click changes nothing.
    for (int id : { 26, 34 }) {
        scene.onRelease(press(id), true);
        EXPECT_TRUE(selected(second)) << id;
        EXPECT_FALSE(selected(first)) << id;
    }
    // A mirror arrow selects its copy; the click does not clear or reselect.
    for (int id : { 20, 25 }) {
        const size_t count = scene.models.models.size();
        scene.onRelease(press(id), true);
        ASSERT_EQ(scene.models.models.size(), count + 1) << id;
        EXPECT_TRUE(selected(int(count))) << id;
        EXPECT_EQ(scene.models.getSelectedCount(), 1u) << id;
        EXPECT_FALSE(selected(first)) << id;
    }
}

TEST_F(scene_gestures, aClickOnAHandleOfTheSelectionKeepsIt)
{
    struct Case {
        int id;
        bool keeps;
    };
    const Case cases[] = {
        { 1, true },    // a corner's scale handle
        { 5, true },    // the height handle on the top face
        { 6, true },    // the lift arrow
        { 13, true },   // a rotation arc
        { 16, true },   // a side's scale handle
        { 19, true },
        { 0, false },   // empty space
        { 256 + 1, false },  // the other model: it alone is selected
    };
    for (const Case& c : cases) {
        scene.models.clearSelections();
        scene.models.models[size_t(first)].selected = 1;
        scene.editBoxSelectSelection(true);
        scene.onRelease(press(c.id), true);
        EXPECT_EQ(selected(first), c.keeps) << "touch id " << c.id;
    }
    EXPECT_TRUE(scene.undoHistory.records.empty()) << "clicks log nothing";
}

TEST_F(scene_gestures, aDragMovesTheTouchedModelAsOneUndoStep)
{
    // A fresh scene takes no model with the very first move: the release arms it.
    scene.onRelease(-1, true);
    scene.models.models[size_t(first)].selected = 1;
    const int id = press(256 + first);
    EXPECT_EQ(id, first);
    for (int i = 0; i < 5; ++i)
        move({ 2, 0, 1 });
    EXPECT_EQ(position(first), CIwFVec3(-10, 0, 5));
    EXPECT_EQ(position(second), CIwFVec3(20, 0, 0));
    scene.onRelease(id, false);
    ASSERT_EQ(scene.undoHistory.records.size(), 1u);
    scene.undoHistory.undo(scene.models, 0, &rig.pool);
    EXPECT_EQ(position(first), CIwFVec3(-20, 0, 0));
}

TEST_F(scene_gestures, theFirstDragOfANewSceneMovesTheModel)
{
    scene.models.models[size_t(first)].selected = 1;
    press(256 + first);
    move({ 3, 0, 0 });
    EXPECT_EQ(position(first), CIwFVec3(-17, 0, 0));
    scene.onRelease(first, false);
    EXPECT_TRUE(selected(first)) << "the dragged model stays selected";
    ASSERT_EQ(scene.undoHistory.records.size(), 1u) << "the drag is one undo step";
}

TEST_F(scene_gestures, altDragMakesOneCopyAndOneUndo)
{
    scene.onRelease(-1, true);
    scene.models.models[size_t(first)].selected = 1;
    const int id = press(256 + first);
    for (int i = 0; i < 4; ++i)
        move({ 0, 0, 5 }, true);
    ASSERT_EQ(scene.models.models.size(), 3u) << "one copy for the whole gesture";
    EXPECT_EQ(position(first), CIwFVec3(-20, 0, 0)) << "the original stays";
    EXPECT_EQ(position(2), CIwFVec3(-20, 0, 20));
    EXPECT_TRUE(selected(2));
    EXPECT_EQ(rig.screen.calls.back(), "notifyObjectsListChange");
    scene.onRelease(id, false);
    ASSERT_EQ(scene.undoHistory.records.size(), 1u);
    scene.undoHistory.undo(scene.models, 0, &rig.pool);
    EXPECT_TRUE(scene.models.models[2].deleted);
    EXPECT_EQ(position(first), CIwFVec3(-20, 0, 0));
}

TEST_F(scene_gestures, gridSnappedDragMovesInWholeSteps)
{
    rig.grid.snap = true;
    scene.onRelease(-1, true);
    scene.models.models[size_t(first)].selected = 1;
    scene.editBoxSelectSelection(true);
    const int id = press(256 + first);
    // Steps of 2 on a grid of 5 from the box centre at x = −20: the accumulated −18 stays on −20,
    // −16 and −14 snap to −15, −12 and −10 to −10.
    const float expected[] = { -20, -15, -15, -10, -10 };
    for (float x : expected) {
        move({ 2, 0, 0 });
        EXPECT_EQ(position(first).x, x);
    }
    scene.onRelease(id, false);
    EXPECT_EQ(scene.undoHistory.records.size(), 1u);
}

TEST_F(scene_gestures, handleDragTakesTheHandleThenScales)
{
    scene.models.models[size_t(first)].selected = 1;
    scene.models.models[size_t(second)].selected = 1;
    scene.editBoxSelectSelection(true);
    press(17);
    move({ 1, 0, 0 });
    EXPECT_EQ(scene.editHandle, 17);
    // The move's own pointer moves the drag point on the handle's plane, and the side with it.
    scene.pointer = CIwFVec2(30, 0);
    scene.touchId = 5;  // hovering another handle changes nothing until the release
    move({ 1, 0, 0 });
    EXPECT_EQ(scene.editHandle, 17);
    const float moved = scene.editBox.dragPoint.x - scene.editBox.lastDragPoint.x;
    EXPECT_GT(moved, 1.0f);
    const bbox3d box = scene.models.getBBoxSelection();
    EXPECT_NEAR(box.max.x - box.min.x, 50.0f + moved, 1e-3f);
    scene.onRelease(-1, false);
    EXPECT_EQ(scene.editHandle, 0);
    EXPECT_EQ(scene.editBox.dragHandle, 0u);
    EXPECT_EQ(scene.undoHistory.records.size(), 1u);
}

// A drag that changes nothing, of a handle or of a model, is no undo step: undoing after it takes
// back the drag before it once, not twice.
TEST_F(scene_gestures, aDragThatChangesNothingIsNoUndoStep)
{
    scene.models.models[size_t(first)].selected = 1;
    scene.models.models[size_t(second)].selected = 1;
    scene.editBoxSelectSelection(true);
    auto width = [&] {
        const bbox3d box = scene.models.getBBoxSelection();
        return box.max.x - box.min.x;
    };
    // A side drag that widens the selection.
    press(17);
    move({ 1, 0, 0 });
    scene.pointer = CIwFVec2(30, 0);
    move({ 1, 0, 0 });
    scene.onRelease(-1, false);
    const float widened = width();
    ASSERT_GT(widened, 50.0f);
    ASSERT_EQ(scene.undoHistory.records.size(), 1u);
    struct Case {
        const char* name;
        int id;
    };
    const Case cases[] = { { "the side square held still", 17 }, { "a model held still", 256 + first } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(c.id);
        move({ 0, 0, 0 });
        move({ 0, 0, 0 });
        scene.onRelease(c.id >= 256 ? c.id - 256 : -1, false);
        EXPECT_FLOAT_EQ(width(), widened);
        EXPECT_EQ(scene.undoHistory.records.size(), 1u);
    }
    scene.undo();
    EXPECT_NEAR(width(), 50.0f, 1e-3f) << "one undo takes the side drag back";
    scene.undo();
    EXPECT_NEAR(width(), 50.0f, 1e-3f) << "and there is nothing more to take back";
}

TEST_F(scene_gestures, aDragTooFarFromTheViewEndsIt)
{
    scene.onRelease(-1, true);
    scene.models.models[size_t(first)].selected = 1;
    press(256 + first);
    move({ 100, 0, 0 });
    move({ 900, 0, 0 });
    EXPECT_EQ(position(first), CIwFVec3(80, 0, 0));
    EXPECT_FALSE(scene.draggingModels);
    EXPECT_EQ(scene.undoHistory.records.size(), 1u) << "the drag so far is kept";
    move({ 5, 0, 0 });
    EXPECT_EQ(position(first), CIwFVec3(80, 0, 0));
}

TEST_F(scene_gestures, orbitWrapsTheAngles)
{
    scene.yaw = 0.1f;
    scene.pitch = 6.2f;
    scene.dragRotate(CIwFVec2(0.3f, -0.2f));
    EXPECT_NEAR(scene.yaw, 6.2831853f - 0.2f, 1e-5f);
    EXPECT_NEAR(scene.pitch, 6.4f - 6.2831853f, 1e-5f);
    EXPECT_TRUE(scene.rotatingView);
    scene.onRelease(-1, true);
    EXPECT_FALSE(scene.rotatingView);
}

TEST_F(scene_gestures, keyboardMovesAreOneUndoStepEach)
{
    scene.models.models[size_t(second)].selected = 1;
    EXPECT_TRUE(scene.translateUndoSelections({ 1, 0, 0 }, {}, 500));
    EXPECT_TRUE(scene.translateUndoSelections({ 0, 0, 1 }, {}, 500));
    EXPECT_FALSE(scene.translateUndoSelections({ 1000, 0, 0 }, {}, 500));
    EXPECT_EQ(scene.undoHistory.records.size(), 2u);
    EXPECT_EQ(position(second), CIwFVec3(21, 0, 1));
}

TEST_F(scene_gestures, pointerOnTheViewsPlane)
{
    // Front view, nothing under the pointer: the vertical x/y plane through the origin.
    scene.pitch = 0.0f;
    scene.yaw = 0.0f;
    scene.setSceneMatrix();
    scene.touchId = 0;
    scene.pointer = CIwFVec2(40, 20);
    scene.getTouchPoint({}, false);
    EXPECT_EQ(scene.dragPlaneView, 1);
    EXPECT_NEAR(scene.touchPoint.x, 10.0f, 1e-3f);
    EXPECT_NEAR(scene.touchPoint.y, 5.0f, 1e-3f);
    EXPECT_NEAR(scene.touchPoint.z, 0.0f, 1e-3f);
    EXPECT_EQ(scene.dropPoint, scene.touchPoint);
}

}  // namespace
