/*
 * Tests what a model group does to its selected models: delete, copy, paste, duplicate, move,
 * turn, mirror, scale, floor and colour. The models live in a list and refer by index to meshes in
 * a shared pool, so the tests check both the list and the growth of the pool. Several edits also
 * keep a working box, list.box, in step with the models, and the tests read it back next to the
 * model matrices.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "tests/model/ModelTestUtil.h"

namespace {

// Gives each test a fresh pool and an empty list. Mesh 0 is a template cube, 2 units a side, with
// its base on y = 0, so a model's y position is also the height of its underside while it is
// neither turned nor scaled.
class model_selection_edit : public ::testing::Test {
protected:
    void SetUp() override { pool.appendMesh(modeltest::cube({ -1, 0, -1 }, { 1, 2, 1 })); }

    // Appends a cube model at `at` (a fresh pool mesh each) and returns its position.
    int add(CIwFVec3 at, bool selected = true)
    {
        pool.appendMesh(pool.meshList[0]);
        // The new mesh is the pool's last, so the append has to come before this index is taken.
        SR3DsceneModel m(unsigned(pool.meshList.size() - 1), &pool);
        // Any value other than -1 would do: the paste and duplicate tests expect copies to have it
        // reset to -1.
        m.tabRef = 7;
        m.Translate(at);
        m.selected = selected;
        list.models.push_back(m);
        return int(list.models.size()) - 1;
    }
    // The reference points into list.models and may dangle once the vector grows, so fetch it
    // again after add, paste or duplicate.
    SR3DsceneModel& model(int i) { return list.models[size_t(i)]; }
    CIwFVec3 position(int i) { return model(i).modelMatrix.t; }

    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
};

// Compares by component with a tolerance, since turned and scaled matrices carry float rounding.
// Tests with larger coordinates pass a wider one.
void expectNear(CIwFVec3 a, CIwFVec3 b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST_F(model_selection_edit, softDeleteFillsTheRemovedListOnlyWithNewlyDeletedModels)
{
    add({ 0, 0, 0 });
    add({ 5, 0, 0 }, false);
    add({ 9, 0, 0 });
    model(2).deleted = 1;
    // Starts with three entries, so the size of 1 below shows that old content is replaced, not
    // appended to.
    std::vector<SR3DsceneModel> removed(3);
    list.deleteSelections(&removed, false);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(removed[0].selected && !removed[0].deleted);  // copied before the flags changed
    EXPECT_EQ(removed[0].modelMatrix.t.x, 0.0f);
    // Model 2 was deleted beforehand: it loses its selection like model 0 but does not get into
    // the removed list.
    for (int i : { 0, 2 })
        EXPECT_TRUE(model(i).deleted && !model(i).selected);
    EXPECT_FALSE(model(1).deleted);

    // Only already deleted models selected: the list is left alone, the models unselected.
    model(0).selected = 1;
    list.deleteSelections(&removed, false);
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_FALSE(model(0).selected);
}

TEST_F(model_selection_edit, purgeRemovesSelectedLiveModelsAndKeepsOrder)
{
    for (float x : { 0.0f, 1.0f, 2.0f, 3.0f })
        add({ x, 0, 0 }, x != 1.0f && x != 3.0f);
    model(2).deleted = 1;  // selected but deleted: stays
    // With true the models are erased from the list instead of being flagged, and no removed list
    // is needed. Of x = 0, 1, 2, 3 just the first is both selected and live, which leaves 1, 2, 3.
    list.deleteSelections(nullptr, true);
    ASSERT_EQ(list.models.size(), 3u);
    EXPECT_EQ(position(0).x, 1.0f);
    EXPECT_EQ(position(1).x, 2.0f);
    EXPECT_EQ(position(2).x, 3.0f);
}

TEST_F(model_selection_edit, copyMakesOwnMeshesAndPasteSharesThemWithTheClipboard)
{
    add({ 1, 0, 0 });
    add({ 2, 0, 0 }, false);
    std::vector<SR3DsceneModel> clipboard;
    const size_t meshesBefore = pool.meshList.size();
    EXPECT_TRUE(list.copySelections(&pool, clipboard));
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(pool.meshList.size(), meshesBefore + 1);
    // The copy's mesh was appended to the pool, so its index equals the earlier pool size.
    EXPECT_EQ(clipboard[0].meshIndex, int(meshesBefore));

    // An empty selection leaves the clipboard; pasting it again still works.
    list.clearSelections();
    EXPECT_TRUE(list.copySelections(&pool, clipboard));
    EXPECT_EQ(clipboard.size(), 1u);
    model(0).selected = 1;
    // The hidden source must still lose its selection on paste, and the hidden, deleted clipboard
    // entry must still give a visible, live copy.
    model(0).visible = 0;
    clipboard[0].visible = 0;
    clipboard[0].deleted = 1;
    for (int round = 0; round < 2; ++round)
        EXPECT_TRUE(list.pasteSelections(clipboard, { 0, 0, 10 }));
    ASSERT_EQ(list.models.size(), 4u);
    EXPECT_FALSE(model(0).selected);
    EXPECT_FALSE(model(2).selected);  // the first paste's copy lost its selection to the second
    const SR3DsceneModel& pasted = model(3);
    EXPECT_TRUE(pasted.selected && pasted.visible && !pasted.deleted);
    EXPECT_EQ(pasted.tabRef, -1);
    EXPECT_EQ(pasted.meshIndex, clipboard[0].meshIndex);
    // The offset is applied to the clipboard's position and does not build up: after the second
    // paste z is 10, not 20.
    expectNear(pasted.modelMatrix.t, { 1, 0, 10 });
    EXPECT_FLOAT_EQ(pasted.box.min.z, 9.0f);
    EXPECT_EQ(pool.meshList.size(), meshesBefore + 1);
}

TEST_F(model_selection_edit, duplicateAppendsSelectedCopiesWithNewMeshes)
{
    // Copies go to the end of the list, so a and b stay valid as positions after the call, and the
    // copies are at 3 and 4.
    const int a = add({ 0, 0, 0 });
    add({ 3, 0, 0 }, false);
    const int b = add({ 6, 0, 0 });
    const size_t meshesBefore = pool.meshList.size();
    EXPECT_TRUE(list.duplicateSelections(&pool, { 0, 0, 5 }));
    ASSERT_EQ(list.models.size(), 5u);
    EXPECT_FALSE(model(a).selected);
    EXPECT_FALSE(model(b).selected);
    EXPECT_EQ(list.getSelectedCount(), 2u);
    for (int i : { 3, 4 }) {
        EXPECT_TRUE(model(i).selected);
        EXPECT_EQ(model(i).tabRef, -1);
        EXPECT_GE(model(i).meshIndex, int(meshesBefore));
    }
    expectNear(position(3), { 0, 0, 5 });
    expectNear(position(4), { 6, 0, 5 });
    EXPECT_EQ(pool.meshList.size(), meshesBefore + 2);
}

TEST_F(model_selection_edit, translateStaysWithinRangeOfThePoint)
{
    struct Case {
        float delta;
        bool moves;
    };
    // The limit is 800 either side of the point and is itself allowed. From 790, a step of 20
    // gives 810 and is refused, while 10 gives exactly 800; likewise -1600 gives -810 and -1590
    // gives -800.
    for (const Case c : { Case { 20, false }, Case { 10, true }, Case { -1600, false }, Case { -1590, true } }) {
        SCOPED_TRACE(c.delta);
        list.models.clear();
        add({ 790, 0, 0 });
        // The working box has to match the model before the call, because its centre is expected
        // to move along, or to stay put when the move is refused.
        list.box = model(0).box;  // centre x 790
        const bool moved = list.translateSelections({ c.delta, 0, 0 }, { 0, 0, 0 }, 800);
        EXPECT_EQ(moved, c.moves);
        EXPECT_EQ(position(0).x, c.moves ? 790 + c.delta : 790);
        EXPECT_EQ(list.box.centre().x, c.moves ? 790 + c.delta : 790);
    }
}

TEST_F(model_selection_edit, centreSelectionMovesSelectionAndBoxBackByTheOffset)
{
    add({ 4, 5, 6 });
    add({ 0, 0, 0 }, false);
    list.calcBounds(false, nullptr);
    const bbox3d before = list.box;
    // The offset is subtracted: (4, 5, 6) - (1, 2, 3) = (3, 3, 3).
    list.centreSelection({ 1, 2, 3 });
    expectNear(position(0), { 3, 3, 3 });
    expectNear(position(1), { 0, 0, 0 });
    expectNear(list.box.min, before.min - CIwFVec3 { 1, 2, 3 });
}

TEST_F(model_selection_edit, rotationAccumulatorsWrapOnce)
{
    add({ 0, 0, 0 });
    list.rotateSelectionsY(4.0f, { 0, 0, 0 });
    list.rotateSelectionsY(4.0f, { 0, 0, 0 });
    // 4 + 4 = 8 passes a full turn, so one turn of about 6.2831845 is taken off. The Z angle below
    // goes under zero and gets one turn added.
    EXPECT_FLOAT_EQ(model(0).angleY, 1.7168155f);
    list.rotateSelectionsZ(-1.0f, { 0, 0, 0 });
    EXPECT_FLOAT_EQ(model(0).angleZ, 6.2831845f - 1.0f);
    list.rotateSelectionsX(1.0f, { 0, 0, 0 });
    EXPECT_FLOAT_EQ(model(0).angleY, 1.7168155f);
    // The working box is the rotated model's and the pivot its bottom centre.
    EXPECT_EQ(list.pivot.y, list.box.min.y);
}

TEST_F(model_selection_edit, rotateByIndexTurnsOnlyThatModel)
{
    add({ 0, 0, 0 }, false);
    add({ 4, 0, 0 });
    model(0).deleted = 1;
    const bbox3d box = list.box;
    CIwFMat quarter = CIwFMat::rotationZ(1.5707964f);
    // An index of 0 or more picks that model even though it is unselected and deleted; the
    // selected model and the working box stay as they were. Elsewhere -1 turns the selection.
    list.rotateSelections(quarter, 0, {});
    EXPECT_NEAR(model(0).modelMatrix.m[0][1], -1.0f, 1e-6f);
    EXPECT_EQ(model(1).modelMatrix.m[0][1], 0.0f);
    EXPECT_EQ(list.box.min.x, box.min.x);
}

TEST_F(model_selection_edit, absoluteRotationSetsTheAngleAboutOneAxis)
{
    add({ 0, 0, 0 });
    CIwFMat turn = CIwFMat::rotationY(0.5f);
    list.rotateSelections(turn, -1, {});
    const CIwFMat before = model(0).modelMatrix;
    // The model is already turned by 0.5 about Y, so setting 0.5 changes nothing; adding it would
    // have given 1.0.
    list.rotateSelectionsAbs(1, 0.5f, {});
    for (int r = 0; r < 3; ++r)
        expectNear(model(0).modelMatrix.GetRow(r), before.GetRow(r));
    list.rotateSelectionsAbs(1, 0.0f, {});
    expectNear(model(0).modelMatrix.GetRow(0), { 1, 0, 0 });
    // Axis 7 does not exist, and the call leaves the model unchanged.
    list.rotateSelectionsAbs(7, 1.0f, {});
    expectNear(model(0).modelMatrix.GetRow(0), { 1, 0, 0 });
}

TEST_F(model_selection_edit, composedTransformsActLocallyOrInTheScene)
{
    add({ 10, 0, 0 });
    CIwFMat quarter = CIwFMat::rotationY(1.5707964f);
    // A separate copy keeps quarter intact for the second transform, whatever the call does to its
    // argument.
    CIwFMat local = quarter;
    list.transformLocalSels(local);  // turns in place
    expectNear(position(0), { 10, 0, 0 });
    // Undoes the turn in place, so that the scene transform starts from an unrotated model at x
    // 10.
    list.models[0].modelMatrix = CIwFMat::translation({ 10, 0, 0 });
    list.transformViewSels(quarter);  // turns about the scene origin
    expectNear(position(0), { 0, 0, 10 }, 1e-4f);
    // The cube reaches 1 unit either side of its centre, now at z 10, hence 9.
    EXPECT_NEAR(list.box.min.z, 9.0f, 1e-4f);
}

TEST_F(model_selection_edit, mirrorReflectsThroughTheCentre)
{
    add({ 15, 0, 0 });
    list.mirrorSelections({ -1, 1, 1 }, { 10, 0, 0 });
    // 15 lies 5 beyond the centre at 10 and lands 5 before it. The cube's half width of 1 then
    // puts the box's upper edge at 6.
    expectNear(position(0), { 5, 0, 0 });
    EXPECT_EQ(model(0).modelMatrix.m[0][0], -1.0f);
    EXPECT_FLOAT_EQ(list.box.max.x, 6.0f);
}

TEST_F(model_selection_edit, scaleSingleModelAbsoluteOrSeveralRelative)
{
    struct Case {
        const char* name;
        int models;
        CIwFVec3 startScale;
        bool absolute;
        CIwFVec3 expected;
    };
    // Absolute sets the scale to 2, relative multiplies 4 by 2 to get 8. Absolute counts just for
    // a single model; with two the factor is always relative. An axis of scale 0 cannot be brought
    // to 2 by multiplying, so it stays 0, and the position must remain finite.
    const Case cases[] = {
        { "one absolute", 1, { 4, 4, 4 }, true, { 2, 2, 2 } },
        { "one relative", 1, { 4, 4, 4 }, false, { 8, 8, 8 } },
        { "two ignore absolute", 2, { 4, 4, 4 }, true, { 8, 8, 8 } },
        { "flattened axis kept", 1, { 4, 0, 4 }, true, { 2, 0, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.models.clear();
        for (int i = 0; i < c.models; ++i) {
            add({ float(i) * 10, 0, 0 });
            model(i).Scale(c.startScale);
        }
        list.scaleSelections({ 2, 2, 2 }, { 0, 0, 0 }, &pool, c.absolute);
        for (int i = 0; i < c.models; ++i) {
            const CIwFVec3 s = model(i).modelMatrix.getScale();
            expectNear(s, c.expected);
            EXPECT_TRUE(std::isfinite(model(i).modelMatrix.t.x));
        }
        // Several models scale about the scene point, so their spacing grows too: x 10 becomes 20.
        if (c.models == 2)
            expectNear(position(1), { 20, 0, 0 });
    }
}

TEST_F(model_selection_edit, singleModelScalesAboutAPointOfItsOwnSpace)
{
    add({ 5, 0, 0 });
    // In the model's own space x goes to 1 + 2 (x - 1), so -1 becomes -3, and the position of 5
    // makes that scene x 2.
    list.scaleSelections({ 2, 1, 1 }, { 1, 0, 0 }, &pool, false);
    // Own-space x 1 stays where it was (scene x 6); the cube's own -1 .. 1 becomes -3 .. 1.
    EXPECT_FLOAT_EQ(model(0).box.min.x, 2.0f);
    EXPECT_FLOAT_EQ(model(0).box.max.x, 6.0f);
}

TEST_F(model_selection_edit, floorRestsTheLowestVertexAndSkipsModelsWithNothingToMeasure)
{
    const int low = add({ 0, -3, 0 });
    const int hidden = add({ 0, -3, 0 });
    model(hidden).visible = 0;
    const int meshless = add({ 0, 4, 0 });
    model(meshless).meshIndex = -1;
    const int group = add({ 0, 6, 0 });
    model(group).modelType = SR3DsceneModel::TYPE_GROUP;  // without children
    const int high = add({ 0, 4, 0 });  // measured on its own, not together with `low`
    // low rises by 3 and high drops by 4. Measured together they would both rise by 3, leaving
    // high at 7.
    list.floorSelections(&pool);
    EXPECT_FLOAT_EQ(position(low).y, 0.0f);
    EXPECT_FLOAT_EQ(position(high).y, 0.0f);
    EXPECT_FLOAT_EQ(position(hidden).y, -3.0f);
    EXPECT_FLOAT_EQ(position(meshless).y, 4.0f);
    EXPECT_FLOAT_EQ(position(group).y, 6.0f);
}

TEST_F(model_selection_edit, coloursWalkGroupsAndStopWhenTheListRunsOut)
{
    add({ 0, 0, 0 });
    add({ 2, 0, 0 });
    add({ 4, 0, 0 });
    SR3DsceneModel group;
    // The group holds copies of models 1 and 2, so the originals and the children can take
    // different colours.
    std::vector<SR3DsceneModel> parts { model(1), model(2) };
    group.newGroup(parts, -1);
    group.selected = 1;
    list.models.push_back(group);
    const unsigned red = 0xff0000ff, green = 0xff00ff00, blue = 0xffff0000;

    list.changeSelectedColour2(red, green);
    // The 1 already there must survive, as colours are appended. Three plain models and two
    // children add five entries; the group itself adds none.
    std::vector<unsigned> colours { 1 };
    list.getSelectedModelColours(colours);
    EXPECT_EQ(colours, (std::vector<unsigned> { 1, red, green, green, green, green }));

    std::vector<unsigned> in { blue, red };
    list.setSelectedModelColours(in);
    EXPECT_EQ(model(0).material.ambient, blue);
    EXPECT_EQ(model(1).material.ambient, red);
    EXPECT_EQ(model(2).material.ambient, green);  // the list ran out
    // A hidden model is passed over although it is selected, so it keeps its red while the group's
    // children turn blue.
    model(1).visible = 0;
    list.changeSelectedColour(blue);
    EXPECT_EQ(model(1).material.ambient, red);
    EXPECT_EQ(model(3).children[1].material.ambient, blue);
}
