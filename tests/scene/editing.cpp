// Edit operations on a scene's selection: mirrored copies (also through the edit box's mirror
// arrows), align (also through the align buttons), flip, duplicate, rotate, drop, centre, delete,
// group, ungroup, colours and select all, each with the undo step it writes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/SceneTestSupport.h"

namespace {

// Applies edit operations to a scene built from boxes and checks, after each, where the models
// ended up, which are selected or deleted, and what the undo history holds. The boxes are given by
// half extents and a position, with the bottom of the box at the position's height. An undone or
// deleted model stays in the list with a flag, so the tests keep addressing models by index. That
// lasts until a new step drops an undone one, together with the models the undone step had made. A
// step can also stay open in the history's working record, and then undo and later operations have
// to deal with it first.
class scene_editing : public ::testing::Test {
protected:
    const SR3DsceneModel& model(int i) const { return scene.models.models[size_t(i)]; }
    CIwFVec3 boxCentre(int i) const { return model(i).box.centre(); }
    // Both flags are needed, so that a selected flag left on a deleted model does not pass for a
    // live selection.
    bool selected(int i) const { return model(i).selected && !model(i).deleted; }
    size_t steps() const { return scene.undoHistory.records.size(); }
    // Needs at least one committed step, because back() on an empty vector is undefined. An open
    // step in the working record does not count.
    int lastType() const { return scene.undoHistory.records.back().type; }
    // Copies only the translation of each model, deleted ones included, so a later edit cannot
    // change the snapshot. Rotation and mirroring do not show in it.
    std::vector<CIwFVec3> positions() const
    {
        std::vector<CIwFVec3> out;
        for (const SR3DsceneModel& m : scene.models.models)
            out.push_back(m.modelMatrix.t);
        return out;
    }
    void expectPositions(const std::vector<CIwFVec3>& expected) const
    {
        // The sizes must match before the loops index both lists. A failed assertion returns from
        // this helper only; the calling test carries on.
        ASSERT_EQ(scene.models.models.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(scene.models.models[i].modelMatrix.t[a], expected[i][a], 1e-4f) << "model " << i;
    }
    int notifications() const
    {
        int n = 0;
        for (const std::string& call : rig.screen.calls)
            n += call == "notifyObjectsListChange" ? 1 : 0;
        return n;
    }

    scenetest::SceneRig rig;
    // Bound to the rig's scene, so it must stay declared after the rig: members are initialised in
    // the order of their declaration.
    SRscene& scene = rig.scene;
};

TEST_F(scene_editing, mirrorCopyLandsBesideTheSelectionMirroredAndUndoesInOneStep)
{
    // A selection 20 wide (x 20 .. 40) of two different boxes, so the mirroring shows.
    rig.addBox({ 2, 5, 2 }, { 22, 0, 0 });
    rig.addBox({ 3, 5, 3 }, { 37, 0, 0 });
    // With side -1 each centre c goes to 2 * 30 - c - 20, so 22 lands at 18 and 37 at 3. A copy
    // that was only moved would have its centres at 2 and 17.
    scene.mirrorX(-1);
    ASSERT_EQ(scene.models.models.size(), 4u);
    EXPECT_FALSE(selected(0));
    EXPECT_FALSE(selected(1));
    EXPECT_TRUE(selected(2));
    EXPECT_TRUE(selected(3));
    // Mirrored about x = 30, then moved 20 to the left.
    EXPECT_NEAR(boxCentre(2).x, 2 * 30 - 22 - 20, 1e-4f);
    EXPECT_NEAR(boxCentre(3).x, 2 * 30 - 37 - 20, 1e-4f);
    EXPECT_FLOAT_EQ(model(2).modelMatrix.m[0][0], -1.0f) << "a mirror image, not a moved copy";
    // The first copy is centred at 18 with a half width of 2, so it ends at 20, exactly where the
    // originals start.
    EXPECT_NEAR(model(2).box.max.x, 20.0f, 1e-4f) << "the copies end where the selection began";
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(lastType(), undoredo::CREATE);
    // The step is closed at once, unlike the one duplicate() leaves open for a drag.
    EXPECT_FALSE(scene.undoHistory.working.started);
    // One notification covers both copies; it is not sent once per model.
    EXPECT_EQ(notifications(), 1);

    scene.undo();
    // Undo marks the copies as deleted and leaves them in the list, which is why indices 2 and 3
    // can still be read here.
    EXPECT_TRUE(model(2).deleted);
    EXPECT_TRUE(model(3).deleted);
    EXPECT_FALSE(model(0).deleted);
    EXPECT_FALSE(model(1).deleted);
}

TEST_F(scene_editing, mirrorArrowsCopyOntoTheirSide)
{
    struct Case {
        int id;
        int axis;
        float side;
    };
    // The X and Z pairs start with the negative side, but the Y pair starts with the positive one:
    // 24 copies upwards and 25 downwards.
    const Case cases[] = { { 20, 0, -1 }, { 21, 0, 1 }, { 22, 2, -1 }, { 23, 2, 1 }, { 24, 1, 1 }, { 25, 1, -1 } };
    for (const Case& c : cases) {
        scenetest::SceneRig fresh;
        const int original = fresh.addBox({ 4, 3, 2 }, { 10, 0, -6 });
        // A copy of the box, not a reference: adding the mirrored model can move the vector's
        // storage.
        const bbox3d before = fresh.scene.models.models[size_t(original)].box;
        fresh.scene.touchId = c.id;
        EXPECT_TRUE(fresh.scene.checkStaticEditControls()) << c.id;
        ASSERT_EQ(fresh.scene.models.models.size(), 2u) << c.id;
        const bbox3d& copy = fresh.scene.models.models[1].box;
        const float extent = before.max[c.axis] - before.min[c.axis];
        for (int a = 0; a < 3; ++a) {
            // A single box mirrored about its own centre covers the same space, so only the shift
            // remains. The original spans x 6 to 14, and id 21 moves its copy by the extent of 8
            // to 14 to 22. On the other two axes the shift is 0.
            const float shift = a == c.axis ? c.side * extent : 0.0f;
            EXPECT_NEAR(copy.min[a], before.min[a] + shift, 1e-4f) << "id " << c.id << " axis " << a;
            EXPECT_NEAR(copy.max[a], before.max[a] + shift, 1e-4f) << "id " << c.id << " axis " << a;
        }
        EXPECT_EQ(fresh.scene.undoHistory.records.size(), 1u);
    }
}

TEST_F(scene_editing, mirrorCopyRefusedFarFromTheOriginStaysOnTopAndIsRecorded)
{
    rig.addBox({ 5, 5, 5 }, { 495, 0, 0 });
    // The box is 10 wide, so the copy would have to move from 495 to 505. Only that move is
    // refused; the copy itself is still made and gets its undo step.
    scene.mirrorX(1);
    ASSERT_EQ(scene.models.models.size(), 2u);
    EXPECT_NEAR(boxCentre(1).x, 495.0f, 1e-4f) << "a centre at 505 is beyond the range";
    EXPECT_EQ(steps(), 1u);
    scene.undo();
    EXPECT_TRUE(model(1).deleted);
}

TEST_F(scene_editing, mirrorOfNothingDoesNothing)
{
    // The last argument leaves the box unselected, so there is a model in the scene but nothing to
    // mirror.
    rig.addBox({ 5, 5, 5 }, {}, false);
    scene.mirrorY(1);
    // The general form is called directly as well, since the empty selection has to be caught
    // there too and not just in the calls for one axis.
    scene.mirror({ 10, 0, 0 }, { -1, 1, 1 }, {});
    EXPECT_EQ(scene.models.models.size(), 1u);
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(scene.undoHistory.working.started);
}

TEST_F(scene_editing, alignCentresMeetAndUndoRedoRepeatTheMove)
{
    // Heights 10, 20 and 30 standing on the bed.
    rig.addBox({ 2, 5, 2 }, { -20, 0, 0 });
    rig.addBox({ 2, 10, 2 }, { 0, 0, 0 });
    rig.addBox({ 2, 15, 2 }, { 20, 0, 0 });
    const std::vector<CIwFVec3> before = positions();
    // Mode 1 aligns centres. The selection spans y 0 to 30, so the common centre is 15: the first
    // box rises by 10 from 5, the second by 5 from 10, and the tallest stays where it is.
    scene.alignY(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(boxCentre(i).y, 15.0f, 1e-4f) << i;
    const std::vector<CIwFVec3> aligned = positions();
    EXPECT_EQ(steps(), 1u);
    // Alignment is recorded under the same type as dropping to the bed, so the type alone does not
    // tell a redo which movement to repeat.
    EXPECT_EQ(lastType(), undoredo::FLOOR);

    scene.undo();
    expectPositions(before);
    // Redo repeats the alignment; it does not drop the models to the bed.
    scene.redo();
    expectPositions(aligned);
}

TEST_F(scene_editing, alignButtonsMoveAlongTheirAxisOnly)
{
    struct Case {
        int id;
        int axis;
        int mode;
    };
    // The ids run in threes per axis, as 26 + 3 * axis + mode, with mode 0 for the lower edge, 1
    // for the centre and 2 for the upper edge. Id 33 is therefore axis 2, mode 1.
    const Case cases[] = { { 26, 0, 0 }, { 27, 0, 1 }, { 28, 0, 2 }, { 29, 1, 0 }, { 30, 1, 1 },
                           { 31, 1, 2 }, { 32, 2, 0 }, { 33, 2, 1 }, { 34, 2, 2 } };
    for (const Case& c : cases) {
        scenetest::SceneRig fresh;
        fresh.addBox({ 2, 2, 2 }, { -10, 0, -5 });
        fresh.addBox({ 4, 4, 4 }, { 12, 3, 8 });
        // Taken before the button acts, because the models are aligned to the box the selection
        // had at that moment. Here it spans x -12 to 16, so id 27 brings both centres to x = 2.
        const bbox3d all = fresh.scene.models.getBBoxSelection();
        const CIwFVec3 other0 = fresh.scene.models.models[0].box.centre();
        fresh.scene.touchId = c.id;
        EXPECT_TRUE(fresh.scene.checkStaticEditControls()) << c.id;
        for (int i = 0; i < 2; ++i) {
            const bbox3d& b = fresh.scene.models.models[size_t(i)].box;
            // This is the remaining distance between the model's edge or centre and that of the
            // earlier selection box, so an aligned model gives 0 in every mode.
            const float expected = c.mode == 0   ? b.min[c.axis] - all.min[c.axis]
                                   : c.mode == 2 ? b.max[c.axis] - all.max[c.axis]
                                                 : b.centre()[c.axis] - all.centre()[c.axis];
            EXPECT_NEAR(expected, 0.0f, 1e-4f) << "id " << c.id << " model " << i;
        }
        // The next axis in the cycle X, Y, Z stands for those that must not move; for Z the
        // remainder wraps it round to X.
        const int otherAxis = (c.axis + 1) % 3;
        EXPECT_FLOAT_EQ(fresh.scene.models.models[0].box.centre()[otherAxis], other0[otherAxis]) << c.id;
    }
}

TEST_F(scene_editing, alignNeedsTwoModelsAndAnUnknownModeOnlyRecords)
{
    rig.addBox({ 2, 2, 2 }, { -10, 0, 0 });
    rig.addBox({ 4, 4, 4 }, { 10, 0, 0 }, false);
    scene.alignX(0);
    EXPECT_EQ(steps(), 0u) << "one selected model: nothing happens";

    // Selected directly on the model, so that the next call gets past the two-model limit and
    // reaches the handling of the mode.
    scene.models.models[1].selected = 1;
    const std::vector<CIwFVec3> before = positions();
    // Mode 3 lies outside 0 to 2. No model moves, yet a step is still written, so undo then has a
    // step that changes no position.
    scene.alignX(3);
    expectPositions(before);
    ASSERT_EQ(steps(), 1u);
    EXPECT_STREQ(undoredo::typeName(lastType()), "ur_floor");
}

TEST_F(scene_editing, staticControlsOutsideTheirRangeChangeNothing)
{
    rig.addBox({ 2, 2, 2 }, { -10, 0, 0 });
    rig.addBox({ 4, 4, 4 }, { 10, 0, 0 });
    // The handled ids are 20 to 34, and 19 and 35 are the nearest values on either side. The
    // return value tells the caller that no control took the touch.
    for (int id : { 0, 19, 35, 256 }) {
        scene.touchId = id;
        EXPECT_FALSE(scene.checkStaticEditControls()) << id;
    }
    EXPECT_EQ(scene.models.models.size(), 2u);
    EXPECT_EQ(steps(), 0u);

    // A click released on an align button aligns and keeps the selection.
    scene.touchId = 26;
    scene.onRelease(-1, true);
    EXPECT_NEAR(model(1).box.min.x, model(0).box.min.x, 1e-4f);
    EXPECT_TRUE(selected(0));
    EXPECT_TRUE(selected(1));
}

TEST_F(scene_editing, flipMirrorsInPlaceAndSetsTheEditBoxDiagonal)
{
    // Placed away from the origin on purpose: a flip about x = 0 would carry the centre from 40 to
    // -40, while a flip about the model's own centre leaves it at 40.
    const int box = rig.addBox({ 3, 2, 1 }, { 40, 0, 0 });
    const CIwFMat before = model(box).modelMatrix;
    scene.flipX();
    EXPECT_FLOAT_EQ(model(box).modelMatrix.m[0][0], -1.0f);
    EXPECT_NEAR(boxCentre(box).x, 40.0f, 1e-4f) << "one model flips about itself";
    // The edit box carries the flip as a sign on its own diagonal. Only the flipped axis changes,
    // so the Y entry stays 1.
    EXPECT_FLOAT_EQ(scene.editBox.matrix.m[0][0], -1.0f);
    EXPECT_FLOAT_EQ(scene.editBox.matrix.m[1][1], 1.0f);
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(lastType(), undoredo::TRANSFORM);
    scene.undo();
    // Undo has to give back the very same matrix here, with no tolerance for rounding.
    EXPECT_EQ(model(box).modelMatrix, before);

    scene.flipZ();
    EXPECT_FLOAT_EQ(model(box).modelMatrix.m[2][2], -1.0f);
    EXPECT_FLOAT_EQ(scene.editBox.matrix.m[2][2], -1.0f);

    scene.models.clearSelections();
    const size_t count = steps();
    scene.flipY();
    EXPECT_EQ(steps(), count) << "nothing selected, nothing recorded";
}

TEST_F(scene_editing, duplicateStaysOpenForTheDragThatPlacesIt)
{
    rig.addBox({ 2, 2, 2 }, { 0, 0, 0 });
    // The copy exists and is selected straight away, but its step stays in the working record.
    // Until the drag ends, the list of committed steps is still empty.
    scene.duplicate({ 10, 0, 10 });
    ASSERT_EQ(scene.models.models.size(), 2u);
    EXPECT_TRUE(selected(1));
    EXPECT_FALSE(selected(0));
    EXPECT_EQ(model(1).modelMatrix.t, CIwFVec3(10, 0, 10));
    EXPECT_EQ(steps(), 0u);
    EXPECT_TRUE(scene.undoHistory.working.started);
    // The placing drag and its release: one step for copy and move.
    scene.models.translateSelections({ 5, 0, 0 }, {}, 500);
    // The move has to be given to the models and to the open step alike, and logUndo() then
    // commits both as one CREATE. The single undo below therefore removes the copy wherever it was
    // dragged.
    scene.undoHistory.working.accumTranslate({ 5, 0, 0 }, scene.models);
    scene.undoHistory.logUndo(scene.models);
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(lastType(), undoredo::CREATE);
    scene.undo();
    EXPECT_TRUE(model(1).deleted);

    // Selected by hand, so the next copy has its source whatever the undo left selected.
    scene.models.models[0].selected = 1;
    scene.duplicateUndo({ 0, 0, 20 });
    // The undone step is replaced by the new one, so the count stays at 1 instead of growing to 2.
    EXPECT_EQ(steps(), 1u) << "committed at once (the undone step was dropped)";
    EXPECT_FALSE(scene.undoHistory.working.started);
}

TEST_F(scene_editing, anOpenDuplicateBecomesItsOwnStepBeforeTheNextCopy)
{
    rig.addBox({ 2, 2, 2 }, { 0, 0, 0 });
    scene.duplicate({ 10, 0, 0 });
    // The open duplicate must be committed before the mirror starts its own step. If the two
    // shared one, a single undo would take away both copies.
    scene.mirrorX(1);
    ASSERT_EQ(scene.models.models.size(), 3u);
    ASSERT_EQ(steps(), 2u);
    scene.undo();
    EXPECT_TRUE(model(2).deleted) << "the mirror copy goes first";
    EXPECT_FALSE(model(1).deleted);
    scene.undo();
    EXPECT_TRUE(model(1).deleted);
    EXPECT_FALSE(model(0).deleted);
}

TEST_F(scene_editing, anOpenDuplicateIsUndoneFirstAndSurvivesTheNextOperation)
{
    rig.addBox({ 2, 2, 2 }, { 0, 0, 0 });
    scene.duplicate({ 10, 0, 0 });
    // Nothing is committed yet, so undo has to take the open step into account; looking at the
    // recorded steps alone would find none.
    scene.undo();
    EXPECT_TRUE(model(1).deleted) << "undo takes back the copy just made";
    EXPECT_FALSE(model(0).deleted);

    scene.models.models[0].selected = 1;
    scene.duplicate({ 10, 0, 0 });
    // The flip first commits the duplicate, then records itself, which makes two steps: CREATE and
    // TRANSFORM.
    scene.flipX();
    // The new steps dropped the undone one, and with it the first copy.
    ASSERT_EQ(steps(), 2u);
    // The first copy has left the list for good, so index 1 now means the second copy. Had it
    // stayed, there would be three models.
    ASSERT_EQ(scene.models.models.size(), 2u);
    scene.undo();
    // The first undo takes back only the flip, leaving the copy in place unmirrored. The second
    // removes the copy.
    EXPECT_FLOAT_EQ(model(1).modelMatrix.m[0][0], 1.0f);
    EXPECT_FALSE(model(1).deleted);
    scene.undo();
    EXPECT_TRUE(model(1).deleted);
    EXPECT_FALSE(model(0).deleted);
}

TEST_F(scene_editing, rotateFloorAndCentreAreOneStepEach)
{
    // The long side lies along X, so a quarter turn shows in the extents. The box hangs 6 above
    // the bed, so the drop has a distance to cover.
    const int box = rig.addBox({ 10, 2, 2 }, { 40, 6, 0 });
    const CIwFMat start = model(box).modelMatrix;
    // Turning about Y by a quarter swaps the extents of 20 in X and 4 in Z, hence the 20 expected
    // along Z.
    scene.rotateSelectionsY(float(M_PI / 2), boxCentre(box));
    EXPECT_NEAR(model(box).box.max.z - model(box).box.min.z, 20.0f, 1e-3f);
    EXPECT_EQ(lastType(), undoredo::ROTATE_Y);
    scene.undo();
    // Compared with a small tolerance, unlike the flip: the cosine of a quarter turn in float is
    // not exactly 0.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(model(box).modelMatrix.m[r][c], start.m[r][c], 1e-5f);

    scene.floorSelections();
    EXPECT_NEAR(model(box).box.min.y, 0.0f, 1e-4f);
    EXPECT_EQ(lastType(), undoredo::FLOOR);
    scene.undo();
    EXPECT_NEAR(model(box).box.min.y, 6.0f, 1e-4f);
    scene.redo();
    EXPECT_NEAR(model(box).box.min.y, 0.0f, 1e-4f);

    // Standing on the bed at x = 40: centred at x = 0 and still on the bed.
    scene.centreSelections();
    EXPECT_NEAR(boxCentre(box).x, 0.0f, 1e-4f);
    EXPECT_NEAR(boxCentre(box).z, 0.0f, 1e-4f);
    EXPECT_NEAR(model(box).box.min.y, 0.0f, 1e-4f);
    // Centring shares its type with dropping and aligning. A redo that only dropped the model
    // would leave it at x = 40, which the last check of this test would show.
    EXPECT_EQ(lastType(), undoredo::FLOOR);
    EXPECT_EQ(scene.editBox.selectedCount, 1u);
    scene.undo();
    EXPECT_NEAR(boxCentre(box).x, 40.0f, 1e-4f);
    scene.redo();
    EXPECT_NEAR(boxCentre(box).x, 0.0f, 1e-4f) << "redo centres again";
}

TEST_F(scene_editing, centreOfSeveralModelsCentresTheirBox)
{
    rig.addBox({ 2, 2, 2 }, { 30, 0, 10 });
    rig.addBox({ 2, 2, 2 }, { 50, 0, 30 });
    // The common box spans x 28 to 52 and z 8 to 32, with its centre at (40, 20). Both models move
    // by the same offset and end at x = -10 and 10; centring each by itself would stack them.
    scene.centreSelections();
    const bbox3d all = scene.models.getBBoxSelection();
    EXPECT_NEAR(all.centre().x, 0.0f, 1e-4f);
    EXPECT_NEAR(all.centre().z, 0.0f, 1e-4f);
    EXPECT_NEAR(boxCentre(1).x - boxCentre(0).x, 20.0f, 1e-4f) << "they move together";
}

TEST_F(scene_editing, deleteCopiesIntoTheClipboardAndUndoes)
{
    rig.addBox({ 2, 2, 2 }, { -10, 0, 0 });
    rig.addBox({ 2, 2, 2 }, { 10, 0, 0 }, false);
    std::vector<SR3DsceneModel> clipboard;
    // Only the selected model is copied into the given list. The copy is independent of the undo
    // step, which brings the original back by clearing its deleted flag.
    scene.deleteSelections(&clipboard);
    EXPECT_TRUE(model(0).deleted);
    EXPECT_FALSE(model(1).deleted);
    EXPECT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(lastType(), undoredo::DELETE);
    EXPECT_EQ(notifications(), 1);
    scene.undo();
    EXPECT_FALSE(model(0).deleted);
    EXPECT_TRUE(selected(0));
}

TEST_F(scene_editing, undoOfGroupBringsTheMembersBackSelected)
{
    rig.addBox({ 2, 2, 2 }, { -10, 0, 0 });
    rig.addBox({ 2, 2, 2 }, { 10, 0, 0 });
    // The group is appended as a third model, and the two members stay in the list marked as
    // deleted. Undo and redo swap which of the two sides is live.
    scene.group();
    ASSERT_EQ(scene.models.models.size(), 3u);
    EXPECT_TRUE(model(2).isGroup());
    EXPECT_TRUE(selected(2));
    EXPECT_EQ(scene.editBox.selectedCount, 1u);
    EXPECT_EQ(lastType(), undoredo::GROUP);

    scene.undo();
    EXPECT_TRUE(model(2).deleted);
    EXPECT_TRUE(selected(0));
    EXPECT_TRUE(selected(1));
    EXPECT_EQ(scene.editBox.selectedCount, 2u) << "the edit box fits the members";
    EXPECT_TRUE(rig.screen.alignToolsEnabled);
    scene.redo();
    EXPECT_TRUE(selected(2));
    EXPECT_TRUE(model(0).deleted);

    // Ungrouped: the members come back as models of their own; undo restores the group.
    scene.ungroup();
    // Ungrouping does not revive models 0 and 1. It appends two new ones at 3 and 4, which makes
    // five entries, and each keeps the place its member had.
    ASSERT_EQ(scene.models.models.size(), 5u);
    EXPECT_TRUE(model(2).deleted);
    EXPECT_TRUE(selected(3));
    EXPECT_TRUE(selected(4));
    EXPECT_NEAR(boxCentre(3).x, -10.0f, 1e-4f);
    EXPECT_EQ(lastType(), undoredo::UNGROUP);
    scene.undo();
    EXPECT_TRUE(selected(2));
    EXPECT_TRUE(model(3).deleted);
    EXPECT_TRUE(model(4).deleted);
}

TEST_F(scene_editing, groupOfOneAndUngroupOfPlainModelsRecordNothing)
{
    rig.addBox({ 2, 2, 2 }, { -10, 0, 0 });
    // A group needs at least two models and ungrouping needs a group, so both calls must leave
    // without starting a step.
    scene.group();
    scene.ungroup();
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(scene.models.models.size(), 1u);
    // A later model is not claimed by a step of the group that was never made.
    rig.addBox({ 2, 2, 2 }, { 10, 0, 0 });
    // The history is empty, so both calls have to be harmless. A step left open by group() could
    // otherwise take the box just added for its own and delete it.
    scene.undo();
    scene.redo();
    EXPECT_FALSE(model(0).deleted);
    EXPECT_FALSE(model(1).deleted);
}

TEST_F(scene_editing, coloursChangeUndoAndComeBackAfterAPreview)
{
    rig.addBox({ 2, 2, 2 }, { -10, 0, 0 });
    rig.addBox({ 2, 2, 2 }, { 10, 0, 0 });
    scene.models.models[0].material.ambient = 0xff112233;
    scene.models.models[1].material.ambient = 0xff445566;

    // Saves the present colours, so that the preview can be taken back without going through the
    // undo history.
    scene.pushSelectedColours();
    // The two selected models get different colours, the first one its own. The change is not
    // recorded.
    scene.changeSelectedColour2();
    EXPECT_EQ(model(0).material.ambient, 0xff40ff40u);
    EXPECT_EQ(model(1).material.ambient, 0xff4040ffu);
    scene.popSelectedColours();
    EXPECT_EQ(model(0).material.ambient, 0xff112233u);
    EXPECT_EQ(model(1).material.ambient, 0xff445566u);
    EXPECT_EQ(steps(), 0u) << "the preview records nothing";

    scene.changeSelectedColour(0xff0000ff);
    EXPECT_EQ(model(0).material.ambient, 0xff0000ffu);
    EXPECT_EQ(lastType(), undoredo::MATERIAL);
    // The expected material is a default one with only the ambient colour set; the step keeps this
    // one new material for the whole selection.
    EXPECT_EQ(scene.undoHistory.records.back().newMaterial, [] {
        SR3Dmaterial m;
        m.ambient = 0xff0000ff;
        return m;
    }());
    // Although the new colour is shared, each model must get back its own earlier colour, so the
    // step has to remember them separately.
    scene.undo();
    EXPECT_EQ(model(0).material.ambient, 0xff112233u);
    EXPECT_EQ(model(1).material.ambient, 0xff445566u);
    scene.redo();
    EXPECT_EQ(model(1).material.ambient, 0xff0000ffu);
}

TEST_F(scene_editing, selectAllCountsVisibleModelsAndOffersAlignTools)
{
    rig.addBox({ 2, 2, 2 }, { -10, 0, 0 }, false);
    rig.addBox({ 2, 2, 2 }, { 10, 0, 0 }, false);
    rig.addBox({ 2, 2, 2 }, { 30, 0, 0 }, false);
    scene.models.models[2].visible = 0;
    // Three models exist but the hidden one is passed over, so two are counted. That is enough for
    // the align tools, which are withdrawn again once nothing is selected.
    scene.selectAll(true);
    EXPECT_EQ(scene.editBox.selectedCount, 2u);
    EXPECT_TRUE(rig.screen.alignToolsEnabled);
    EXPECT_FALSE(model(2).selected);
    scene.selectAll(false);
    EXPECT_EQ(scene.editBox.selectedCount, 0u);
    EXPECT_FALSE(rig.screen.alignToolsEnabled);
    EXPECT_EQ(steps(), 0u);
}

}  // namespace
