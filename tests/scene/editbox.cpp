// Handle drags of the edit box turned into moves, scalings and rotations of the selection, without
// a display: the drawing pass's drag points are set by hand.
#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/scene/SceneTestSupport.h"

namespace {

// Radians in one degree, pi / 180.
constexpr float kDegree = 0.017453292f;

// Each test gets a fresh rig. A drag is played by calling step, which stands in for the drawing
// pass and the pointer, and the result is read from the selection's bounds.
class scene_editbox : public ::testing::Test {
protected:
    // Must stay the first member: scene and box are references into it, and members are
    // initialised in the order they are declared.
    scenetest::SceneRig rig;
    SRscene& scene = rig.scene;
    editBox3D& box = scene.editBox;
    CIwFMat view;
    float pointerX = 0;

    // One pointer step of handle h whose drag point moved by `move` in the box frame.
    void step(uint32_t h, CIwFVec3 move, float grid = 0, bool shift = false)
    {
        // The old point is saved before the new one is set, because the step is the difference
        // between the two.
        box.lastDragPoint = box.dragPoint;
        box.dragPoint += move;
        // The pointer goes one pixel further each time, since controls ignores a step whose
        // pointer has not moved. How far it goes does not set the size of the step.
        box.pointer = CIwFVec2(pointerX += 1, 0);
        box.controls(h, view, &rig.pool, scene.models, scene.undoHistory, grid, shift);
        scene.refreshEditBoxFrame();
    }

    // Several models selected, so the box frame is the scene's.
    void selectTwoBoxes(CIwFVec3 half = { 5, 5, 5 })
    {
        // The sizes are half extents and the boxes stand on y = 0. With the default 5 the pair
        // spans x from -25 to 25, y from 0 to 10 and z from -5 to 5.
        rig.addBox(half, { -20, 0, 0 });
        rig.addBox(half, { 20, 0, 0 });
        box.setBox(scene.models, true);
    }

    // Size of the box around the whole selection in scene coordinates, 50 x 10 x 10 for the
    // default pair.
    CIwFVec3 selectionExtent()
    {
        const bbox3d b = scene.models.getBBoxSelection();
        return b.max - b.min;
    }
};

TEST_F(scene_editbox, fitsOneModelInItsOwnFrame)
{
    const int i = rig.addBox({ 5, 2, 3 }, { 10, 0, 0 });
    // Twice the x size separates the two boxes below: the mesh box stays 10 wide, the scaled one
    // is 20.
    scene.models.models[size_t(i)].Scale(CIwFVec3(2, 1, 1));
    box.setBox(scene.models, false);
    EXPECT_EQ(box.modelIndex, i);
    EXPECT_TRUE(box.singleModel);
    EXPECT_EQ(box.selectedCount, 1u);
    EXPECT_EQ(box.box.max - box.box.min, CIwFVec3(10, 4, 6)) << "the mesh box, unscaled";
    EXPECT_EQ(box.scaledBox.max - box.scaledBox.min, CIwFVec3(20, 4, 6));
    EXPECT_EQ(box.getSelectionDimensions(scene.models), CIwFVec3(20, 4, 6));
    EXPECT_EQ(box.getSelectionScales(scene.models), CIwFVec3(2, 1, 1));
}

TEST_F(scene_editbox, fitsSeveralModelsInSceneCoordinates)
{
    selectTwoBoxes();
    EXPECT_EQ(box.modelIndex, -1);
    EXPECT_FALSE(box.singleModel);
    EXPECT_EQ(box.selectedCount, 2u);
    EXPECT_EQ(box.box.min, CIwFVec3(-25, 0, -5));
    EXPECT_EQ(box.box.max, CIwFVec3(25, 10, 5));
    EXPECT_EQ(box.centre, CIwFVec3(0, 5, 0));
    // Several models share no frame of their own, so the box uses the scene's axes and its matrix
    // is the identity.
    EXPECT_EQ(box.matrix, CIwFMat());
}

TEST_F(scene_editbox, samePixelIsNoStep)
{
    selectTwoBoxes();
    // Equal pointers are what makes this no step, although the drag point is set. controls is
    // called directly because the step helper would move the pointer.
    box.pointer = box.lastPointer = CIwFVec2(3, 4);
    box.dragPoint = CIwFVec3(10, 0, 0);
    box.controls(editBox3D::SIDE_MAX_X, view, &rig.pool, scene.models, scene.undoHistory, 0, false);
    EXPECT_EQ(selectionExtent(), CIwFVec3(50, 10, 10));
}

TEST_F(scene_editbox, sideHandleScalesInWholeGridSteps)
{
    selectTwoBoxes();
    // Moves of 2, 2, 2 on a grid of 5: accumulated 2 (snapped 0), 4 (5), 6 (still 5).
    const float expected[] = { 50, 55, 55 };
    // The raw moves are summed and the sum is snapped, and each step applies the change in the
    // snapped sum: 0, then 5, then 0. Snapping each move of 2 by itself would give 0 each time and
    // the box would not grow.
    for (float width : expected) {
        step(editBox3D::SIDE_MAX_X, { 2, 0, 0 }, 5.0f);
        EXPECT_FLOAT_EQ(selectionExtent().x, width);
        EXPECT_FLOAT_EQ(selectionExtent().y, 10.0f);
        // Fits the box to the new size before the next step scales it.
        box.setBox(scene.models, false);
    }
    // The min-x side pivots on the max-x side.
    EXPECT_FLOAT_EQ(scene.models.getBBoxSelection().min.x, -25.0f);
}

TEST_F(scene_editbox, aNewHandleDragSnapsAfreshToTheGrid)
{
    selectTwoBoxes();
    // beginDrag below is given scene.viewMatrix, so the matrix is set up first.
    scene.setSceneMatrix();
    // 3 on a grid of 5 snaps to one step; the 2 short of it belong to that drag alone.
    step(editBox3D::SIDE_MAX_X, { 3, 0, 0 }, 5.0f);
    EXPECT_FLOAT_EQ(selectionExtent().x, 55.0f);
    box.endDrag();
    box.setBox(scene.models, false);
    // A drag back by 1 is less than half a step: nothing changes.
    box.beginDrag(editBox3D::SIDE_MAX_X, CIwFVec2(), scene.models.getBBoxSelection(), 0.5f, scene.models,
                  scene.viewMatrix, scene.pan, false);
    // Gives the new drag a known starting point, so the step below is exactly -1.
    box.dragPoint = CIwFVec3();
    step(editBox3D::SIDE_MAX_X, { -1, 0, 0 }, 5.0f);
    // Had the first drag's sum been kept, 3 - 1 = 2 would snap to 0 and take the width back from
    // 55 to 50.
    EXPECT_FLOAT_EQ(selectionExtent().x, 55.0f);
}

TEST_F(scene_editbox, scalingStopsAtOneUnitAndResumes)
{
    rig.addBox({ 2, 5, 5 });
    box.setBox(scene.models, false);
    // 4 → 2 → 1.5 → (0.5 refused) → 1.5 stays → back out to 3.5.
    step(editBox3D::SIDE_MAX_X, { -2, 0, 0 });
    box.setBox(scene.models, false);
    EXPECT_FLOAT_EQ(rig.extent(0).x, 2.0f);
    step(editBox3D::SIDE_MAX_X, { -0.5f, 0, 0 });
    box.setBox(scene.models, false);
    EXPECT_FLOAT_EQ(rig.extent(0).x, 1.5f);
    step(editBox3D::SIDE_MAX_X, { -1, 0, 0 });
    box.setBox(scene.models, false);
    EXPECT_FLOAT_EQ(rig.extent(0).x, 1.5f) << "a step that leaves one unit or less is dropped whole";
    // The refused step leaves no debt: 1.5 + 2 = 3.5. If the dropped -1 still counted, the result
    // would be 2.5.
    step(editBox3D::SIDE_MAX_X, { 2, 0, 0 });
    EXPECT_FLOAT_EQ(rig.extent(0).x, 3.5f);
}

TEST_F(scene_editbox, thinSelectionScalesAlongItsOtherAxes)
{
    // Half a unit thick: only the axes a handle changes are checked against the floor.
    rig.addBox({ 5, 0.25f, 5 });
    box.setBox(scene.models, false);
    // The y size of 0.5 is already under the one-unit floor, but this handle changes x alone, so
    // the step from 10 to 15 goes through.
    step(editBox3D::SIDE_MAX_X, { 5, 0, 0 });
    EXPECT_FLOAT_EQ(rig.extent(0).x, 15.0f);
    EXPECT_FLOAT_EQ(rig.extent(0).y, 0.5f);
    EXPECT_FLOAT_EQ(rig.extent(0).z, 10.0f);
}

TEST_F(scene_editbox, cornerKeepsProportionsUnlessShifted)
{
    rig.addBox({ 5, 5, 10 });
    box.setBox(scene.models, false);
    // Taken per axis, the drag would ask for 13 / 10 = 1.3 in x and 24 / 20 = 1.2 in z. Without
    // Shift one common factor is used for all three axes, so the ratios to the old sizes 10, 10
    // and 20 must agree.
    step(editBox3D::SCALE_MAX_MAX, { 3, 0, 4 });
    const CIwFVec3 e = rig.extent(0);
    EXPECT_NEAR(e.x / 10.0f, e.y / 10.0f, 1e-5f);
    EXPECT_NEAR(e.x / 10.0f, e.z / 20.0f, 1e-5f);
    EXPECT_GT(e.x, 10.0f);

    box.setBox(scene.models, false);
    const CIwFVec3 before = rig.extent(0);
    step(editBox3D::SCALE_MAX_MAX, { 2, 0, 2 }, 0, true);
    const CIwFVec3 after = rig.extent(0);
    EXPECT_FLOAT_EQ(after.y, before.y) << "Shift scales the footprint only";
    EXPECT_GT(after.x, before.x);
    EXPECT_GT(after.z, before.z);
}

TEST_F(scene_editbox, liftArrowMovesInSceneY)
{
    selectTwoBoxes();
    step(editBox3D::LIFT, { 0, 7, 0 });
    EXPECT_FLOAT_EQ(scene.models.getBBoxSelection().min.y, 7.0f);
    // Until it is logged, the drag is held in the history's working record, whose type tells what
    // undo has to reverse.
    EXPECT_EQ(scene.undoHistory.working.type, undoredo::TRANSLATE);
}

TEST_F(scene_editbox, rotationSnapsDownToWholeSteps)
{
    struct Case {
        float degrees;
        bool shift;
        float turned;  // degrees
    };
    // Steps are 1 degree, or 15 with Shift, and snapping goes towards minus infinity, not towards
    // zero. So 14 with Shift gives 0, while -0.1 gives -1, or -15 with Shift.
    const Case cases[] = {
        { 0.9f, false, 0 }, { 1.0f, false, 1 }, { -0.1f, false, -1 }, { 14.0f, true, 0 }, { 15.0f, true, 15 },
        { -0.1f, true, -15 }, { 2.5f, false, 2 },
    };
    for (const Case& c : cases) {
        // The turn adds up over a drag, so the angle and the matrix are both reset before each
        // case.
        box.endDrag();
        box.matrix.SetIdentity();
        box.rotateY(c.degrees * kDegree, scene.models, -1, scene.undoHistory, c.shift);
        EXPECT_NEAR(box.rotAngle / kDegree, c.turned, 1e-3f) << c.degrees << (c.shift ? " with Shift" : "");
        // Reads the angle back out of the matrix, which has to agree with rotAngle. No models are
        // needed for this.
        EXPECT_NEAR(std::atan2(box.matrix.m[0][2], box.matrix.m[0][0]) / kDegree, c.turned, 1e-3f);
    }
}

TEST_F(scene_editbox, rotationTurnsEachSelectedModel)
{
    selectTwoBoxes({ 5, 5, 10 });
    // 91 degrees with Shift: six 15-degree steps.
    box.rotateY(91.0f * kDegree, scene.models, -1, scene.undoHistory, true);
    EXPECT_NEAR(box.rotAngle, 1.5707964f, 1e-5f);
    // Each 10 x 20 footprint turns in place: 20 x 10.
    const CIwFVec3 e = selectionExtent();
    // The centres stay at x = -20 and 20 and each box is now 20 wide, so the pair spans -30 to 30.
    // Turning the pair about its common centre would give 20 x 50 instead.
    EXPECT_NEAR(e.x, 60.0f, 1e-3f);
    EXPECT_NEAR(e.z, 10.0f, 1e-3f);
    EXPECT_EQ(scene.undoHistory.working.type, undoredo::ROTATE_Y);
}

TEST_F(scene_editbox, idsWithoutDragDoNothing)
{
    selectTwoBoxes();
    // Handle ids that controls must accept without changing the selection.
    const uint32_t ids[] = { 7, 9, 12, 20, 25, 26, 30, 34, 40, 255 };
    for (uint32_t id : ids) {
        step(id, { 3, 3, 3 });
        EXPECT_EQ(selectionExtent(), CIwFVec3(50, 10, 10)) << id;
        // The position is checked as well, because a plain move would leave the size as it was.
        EXPECT_EQ(scene.models.getBBoxSelection().min, CIwFVec3(-25, 0, -5)) << id;
    }
}

TEST_F(scene_editbox, wholeDragIsOneUndoStep)
{
    selectTwoBoxes();
    // Four steps of 2.5 add 10 to the width of 50, and all of them go into the same working
    // record.
    for (int i = 0; i < 4; ++i)
        step(editBox3D::SIDE_MAX_X, { 2.5f, 0, 0 });
    EXPECT_FLOAT_EQ(selectionExtent().x, 60.0f);
    // Turns the working record into one finished undo record; without it there would be nothing
    // for undo to take back.
    scene.undoHistory.logUndo(scene.models);
    box.endDrag();
    ASSERT_EQ(scene.undoHistory.records.size(), 1u);
    scene.undoHistory.undo(scene.models, 0, &rig.pool);
    EXPECT_NEAR(selectionExtent().x, 50.0f, 1e-3f);
    EXPECT_EQ(box.dragHandle, 0u);
}

TEST_F(scene_editbox, memberGridSnappingUsesItsOwnStep)
{
    box.gridStep = 5;
    // The sum of the moves runs 2, 4, 6, -1 and snaps to 0, 5, 5, 0. Each call returns the change
    // from the snapped sum before it: 0, 5, 0, -5. The calls therefore depend on their order.
    EXPECT_EQ(box.gridSnapping({ 2, 0, 0 }), CIwFVec3(0, 0, 0));
    EXPECT_EQ(box.gridSnapping({ 2, 0, 0 }), CIwFVec3(5, 0, 0));
    EXPECT_EQ(box.gridSnapping({ 2, 0, 0 }), CIwFVec3(0, 0, 0));
    EXPECT_EQ(box.gridSnapping({ -7, 0, 0 }), CIwFVec3(-5, 0, 0));
}

TEST_F(scene_editbox, cursorKindFollowsHandleAndViewTurn)
{
    struct Case {
        uint32_t handle;
        float yaw;
        int kind;
    };
    const float quarter = 1.5707964f;
    // Kinds 0 to 3 follow the view: a quarter turn either way moves them on by two, so 1 becomes 3
    // and 2 becomes 0. A yaw of 6.2 is nearly a full turn and changes nothing. Handles 6 and 15
    // keep their kind when the view turns, and ids without a drag get kind 4, the same as no
    // handle.
    const Case cases[] = {
        { 0, 0, 4 },   { 1, 0, 1 },   { 4, 0, 1 },   { 2, 0, 3 },   { 3, 0, 3 },   { 16, 0, 2 },
        { 17, 0, 2 },  { 18, 0, 0 },  { 19, 0, 0 },  { 5, 0, 0 },   { 6, 1, 0 },   { 13, 0, 5 },
        { 15, 2, 5 },  { 7, 0, 4 },   { 12, 0, 4 },  { 20, 0, 4 },  { 16, quarter, 0 }, { 18, quarter, 2 },
        { 1, quarter, 3 }, { 1, 6.2f, 1 }, { 16, -quarter, 0 },
    };
    for (const Case& c : cases) {
        box.dragHandle = c.handle;
        EXPECT_EQ(box.getEditBoxCursor({ 0, c.yaw, 0 }), c.kind) << "handle " << c.handle << " yaw " << c.yaw;
    }
}

// The result can be divided by: zero, values too small to be normal floats, infinity and NaN are
// replaced by FLT_MIN. Usable values pass unchanged, FLT_MIN itself included, and the size is what
// counts, so -3 keeps its sign.
TEST(scene_editbox_guard, ebnotZerofKeepsOnlyUsableDivisors)
{
    EXPECT_EQ(ebnotZerof(2.5f), 2.5f);
    EXPECT_EQ(ebnotZerof(-3.0f), -3.0f);
    EXPECT_EQ(ebnotZerof(FLT_MIN), FLT_MIN);
    EXPECT_EQ(ebnotZerof(0.0f), FLT_MIN);
    EXPECT_EQ(ebnotZerof(FLT_MIN / 4), FLT_MIN);
    EXPECT_EQ(ebnotZerof(std::numeric_limits<float>::infinity()), FLT_MIN);
    EXPECT_EQ(ebnotZerof(std::numeric_limits<float>::quiet_NaN()), FLT_MIN);
}

}  // namespace
