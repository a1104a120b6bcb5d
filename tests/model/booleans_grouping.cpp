/*
 * Runs the list operations of SR3DsceneModelGroup on small scenes built mostly from one cube mesh,
 * and checks which entries are marked, appended or shifted. Grouping, ungrouping and a successful
 * boolean leave their sources in the list with the deleted flag set and append the outcome, so
 * earlier positions stay valid. Moving a single model into or out of a group really removes or
 * inserts an entry, which shifts the ones behind it. Selection flags are the input of most
 * operations and part of the result.
 */
#include <algorithm>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "tests/model/ModelTestUtil.h"

// Grouping, ungrouping, the single-model moves of undo and the boolean request on a model list.

namespace {

// The test framework builds a new fixture for each test, so every test starts with an empty list
// and with the cube as the pool's only mesh.
class model_booleans_grouping : public ::testing::Test {
protected:
    // The cube stands on y = 0 and is centred in x and z, so a model placed at p covers p.x - 1 to
    // p.x + 1. The expected box limits below follow from this.
    void SetUp() override { ASSERT_TRUE(pool.appendMesh(modeltest::cube({ -1, 0, -1 }, { 1, 2, 1 }))); }

    // A selected unit-cube model placed at p.
    SR3DsceneModel cubeAt(CIwFVec3 p)
    {
        SR3DsceneModel m;
        // Mesh 0 is the cube that SetUp appended, so this works only after SetUp has run.
        m.newMesh(0, &pool);
        m.Translate(p);
        m.selected = 1;
        return m;
    }
    void add(CIwFVec3 p) { auto m = cubeAt(p); list.append(m); }
    void select(std::initializer_list<int> positions)
    {
        // Models from cubeAt arrive selected, so the flags must be cleared before the wanted
        // positions are set.
        list.clearSelections();
        for (int i : positions)
            list.models[size_t(i)].selected = 1;
    }

    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
};

}  // namespace

// The cubes cover x from -1 to 11 and z from 2 to 4, so the floor centre is (5, 0, 3). Each child
// is stored relative to it: 0 - 5 = -5 and 10 - 5 = 5. The group's box stays in scene coordinates.
TEST_F(model_booleans_grouping, groupingKeepsScenePositionsAndPutsTheOriginAtTheFloorCentre)
{
    add({ 0, 0, 3 });
    add({ 10, 0, 3 });
    list.groupSelections(4);
    ASSERT_EQ(list.models.size(), 3u);
    for (int i : { 0, 1 }) {
        EXPECT_TRUE(list.models[size_t(i)].deleted);
        EXPECT_FALSE(list.models[size_t(i)].selected);
    }
    const SR3DsceneModel& g = list.models[2];
    EXPECT_TRUE(g.isGroup());
    EXPECT_TRUE(g.selected);
    EXPECT_EQ(g.tabRef, 4);
    EXPECT_EQ(g.modelMatrix.t, CIwFVec3(5, 0, 3));
    ASSERT_EQ(g.children.size(), 2u);
    EXPECT_EQ(g.children[0].modelMatrix.t, CIwFVec3(-5, 0, 0));
    EXPECT_EQ(g.children[1].modelMatrix.t, CIwFVec3(5, 0, 0));
    EXPECT_FALSE(g.children[0].selected);
    EXPECT_FLOAT_EQ(g.box.min.x, -1.0f);
    EXPECT_FLOAT_EQ(g.box.max.x, 11.0f);
    EXPECT_FLOAT_EQ(list.box.max.x, 11.0f);
    EXPECT_EQ(list.pivot, CIwFVec3(5, 0, 3));
}

// Both models carry the selected flag but only one is live, so the call must leave the list as it
// is.
TEST_F(model_booleans_grouping, groupingNeedsTwoLiveSelectedModels)
{
    add({ 0, 0, 0 });
    add({ 5, 0, 0 });
    list.models[1].deleted = 1;  // selected but deleted: does not count
    list.groupSelections(0);
    EXPECT_EQ(list.models.size(), 2u);
    EXPECT_FALSE(list.models[0].deleted);
}

TEST_F(model_booleans_grouping, ungroupingPlacesChildrenInTheSceneAndKeepsWeldedGroups)
{
    // The child's -5 and the group's +5 cancel out, so the freed child must land at 0 with its box
    // starting at -1.
    SR3DsceneModel child = cubeAt({ -5, 0, 0 });
    child.fileFlag15 = 1;
    child.snapPoints.resize(1);
    child.snapPoints[0].partnerId = "abc";
    child.footprint = SR3Dfootprint::Builder(3, 1).finish();
    std::vector<SR3DsceneModel> parts { child };
    SR3DsceneModel g;
    g.newGroup(parts, -1);
    g.Translate({ 5, 0, 0 });
    g.selected = 1;
    list.append(g);
    // This copy is selected as well, so the welded flag is what keeps it whole. The list ends with
    // three entries: the two groups and the one freed child.
    SR3DsceneModel welded = g;
    welded.weldedGroup = 1;
    list.append(welded);

    EXPECT_EQ(list.ungroupSelections(&pool), 0);
    ASSERT_EQ(list.models.size(), 3u);
    EXPECT_TRUE(list.models[0].deleted);
    EXPECT_TRUE(list.models[0].selected);  // stays selected: undo of an ungroup relies on it
    EXPECT_FALSE(list.models[1].deleted);  // welded
    const SR3DsceneModel& out = list.models[2];
    EXPECT_TRUE(out.selected);
    EXPECT_EQ(out.modelMatrix.t, CIwFVec3(0, 0, 0));
    EXPECT_FLOAT_EQ(out.box.min.x, -1.0f);
    EXPECT_TRUE(out.snapPoints[0].partnerId.empty());
    EXPECT_TRUE(out.footprint.empty());
}

TEST_F(model_booleans_grouping, ungroupingTextGivesOneColouredMeshModelPerLetter)
{
    SR3DsceneModel text;
    text.modelType = SR3DsceneModel::TYPE_TEXT;
    // Letters are 2 wide and start 3 apart, so letter k must come out with its box starting at x =
    // 3k. The text's own shift of 7 in z must reach each letter's model.
    for (float x : { 0.0f, 3.0f, 6.0f })
        text.text.letters.push_back(modeltest::cube({ x, 0, 0 }, { x + 2, 3, 1 }));
    text.material.ambient = 0xff112233;
    text.Translate({ 0, 0, 7 });
    text.selected = 1;
    list.append(text);
    // New letter meshes go to the end of the pool, so letter k is expected at this size plus k.
    const size_t poolBefore = pool.meshList.size();
    list.ungroupSelections(&pool);
    ASSERT_EQ(list.models.size(), 4u);
    ASSERT_EQ(pool.meshList.size(), poolBefore + 3);
    EXPECT_TRUE(list.models[0].deleted);
    for (size_t k = 0; k < 3; ++k) {
        const SR3DsceneModel& m = list.models[k + 1];
        EXPECT_EQ(m.meshIndex, int(poolBefore + k));
        EXPECT_TRUE(m.selected);
        EXPECT_EQ(m.material.ambient, 0xff112233u);
        EXPECT_EQ(m.modelMatrix.t, CIwFVec3(0, 0, 7));
        EXPECT_FLOAT_EQ(m.box.min.x, 3.0f * float(k));
        EXPECT_FLOAT_EQ(m.box.min.z, 7.0f);
    }
}

TEST_F(model_booleans_grouping, movingOneModelIntoAGroupAndBackShiftsPositions)
{
    for (int i = 0; i < 7; ++i)
        add({ float(10 * i), 0, 0 });
    std::vector<SR3DsceneModel> parts { cubeAt({ 0, 0, 0 }) };
    list.models[2].newGroup(parts, -1);
    // With all flags cleared, the selections checked below can only come from the moves
    // themselves.
    list.clearSelections();
    EXPECT_EQ(list.addToGroup(3, 5), -1) << "not a group";
    EXPECT_EQ(list.addToGroup(2, 1), -1) << "model before the group";
    ASSERT_EQ(list.models.size(), 7u);

    // Copied before the move, because position 5 belongs to another model once the entry is taken
    // out.
    const CIwFMat moved = list.models[5].modelMatrix;
    EXPECT_EQ(list.addToGroup(2, 5), 1);
    ASSERT_EQ(list.models.size(), 6u);
    EXPECT_EQ(list.models[5].modelMatrix.t.x, 60.0f);  // model 6 moved down
    EXPECT_TRUE(list.models[2].selected);
    ASSERT_EQ(list.models[2].children.size(), 2u);
    EXPECT_EQ(list.models[2].children[1].modelMatrix, moved);
    // The moved cube is centred at x = 50 and reaches 1 further, so the group's box must have
    // grown to 51.
    EXPECT_FLOAT_EQ(list.models[2].box.max.x, 51.0f);

    // Takes child 1 out of the group at position 2 and puts it back at list position 5, which
    // pushes the model at x = 60 back to position 6.
    list.removeFromGroup(2, 1, 5);
    ASSERT_EQ(list.models.size(), 7u);
    EXPECT_EQ(list.models[5].modelMatrix, moved);
    EXPECT_TRUE(list.models[5].selected);
    EXPECT_FALSE(list.models[2].selected);
    EXPECT_EQ(list.models[2].children.size(), 1u);
    EXPECT_EQ(list.models[6].modelMatrix.t.x, 60.0f);
}

// Position 0 is left out even when selected, but the first selected model is not skipped as such:
// with 1, 2 and 3 selected, all three are grouped.
TEST_F(model_booleans_grouping, groupSecondariesLeavesOutOnlyListPositionZero)
{
    struct Case {
        std::initializer_list<int> selected;
        std::vector<float> grouped;  // x positions of the children
    };
    const Case cases[] = { { { 0, 1, 3 }, { 10, 30 } }, { { 1, 2, 3 }, { 10, 20, 30 } }, { { 0 }, {} } };
    for (const Case& k : cases) {
        list.clearModels();
        for (int i = 0; i < 4; ++i)
            add({ float(10 * i), 0, 0 });
        select(k.selected);
        list.groupSecondaries();
        if (k.grouped.empty()) {
            EXPECT_EQ(list.models.size(), 4u);
            continue;
        }
        ASSERT_EQ(list.models.size(), 5u);
        const SR3DsceneModel& g = list.models[4];
        EXPECT_TRUE(g.selected);
        // The group keeps an identity matrix, unlike groupSelections, so the children's matrices
        // still hold their scene positions.
        EXPECT_EQ(g.modelMatrix, CIwFMat());
        ASSERT_EQ(g.children.size(), k.grouped.size());
        for (size_t c = 0; c < k.grouped.size(); ++c)
            EXPECT_EQ(g.children[c].modelMatrix.t.x, k.grouped[c]);
        EXPECT_EQ(list.models[0].deleted, 0);
    }
}

TEST_F(model_booleans_grouping, booleanRequestDeletesSourcesOnlyOnSuccess)
{
    // The first two cubes overlap between x = 0 and 1. The third is deselected and must come
    // through untouched.
    add({ 0, 0, 0 });
    add({ 1, 0, 0 });
    add({ 40, 0, 0 });
    list.models[2].selected = 0;
    ASSERT_TRUE(list.boolSelections(&pool, 0, 0xff00ff00));
    EXPECT_EQ(pool.meshList.size(), 2u);
    EXPECT_EQ(pool.meshList[1].name, "BOOLEAN");
    for (int i : { 0, 1 }) {
        EXPECT_TRUE(list.models[size_t(i)].deleted);
        EXPECT_FALSE(list.models[size_t(i)].selected);
    }
    EXPECT_FALSE(list.models[2].deleted);

    // An open mesh makes the kit fail: nothing changes.
    SR3Dmesh open = modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 });
    // Cutting the list to 30 corners leaves ten of the cube's twelve triangles, so the surface has
    // a hole.
    open.verts.resize(30);
    open.indices.resize(30);
    open.norms.resize(30);
    open.drawCount = 30;
    ASSERT_TRUE(pool.appendMesh(open));
    SR3DsceneModel openModel;
    openModel.newMesh(unsigned(pool.meshList.size() - 1), &pool);
    openModel.selected = 1;
    list.append(openModel);
    list.models[2].selected = 1;
    const std::vector<SR3DsceneModel> before = list.models;
    const size_t poolBefore = pool.meshList.size();
    std::vector<std::string> lines;
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
    // The log output is global, so the previous function is saved and put back after the loop.
    // Otherwise later messages would be written to a local vector that no longer exists.
    SDL_LogGetOutputFunction(&previous, &previousData);
    SDL_LogSetOutputFunction(
        [](void* out, int, SDL_LogPriority, const char* message) {
            static_cast<std::vector<std::string>*>(out)->push_back(message);
        },
        &lines);
    // The checks in this loop are the non-fatal kind, so a failure cannot leave the test before
    // the log output is restored. That is also why the inner loop tests both sizes.
    for (int code : { 0, 1, 2, 3 }) {
        EXPECT_FALSE(list.boolSelections(&pool, code, 0xff00ff00));
        EXPECT_EQ(pool.meshList.size(), poolBefore);
        EXPECT_EQ(list.models.size(), before.size());
        for (size_t i = 0; i < before.size() && i < list.models.size(); ++i) {
            EXPECT_EQ(list.models[i].selected, before[i].selected);
            EXPECT_EQ(list.models[i].deleted, before[i].deleted);
        }
    }
    SDL_LogSetOutputFunction(previous, previousData);
    // One message for each of the four operation codes.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*************** ERROR IN BOOLEAN CONVERSION *******************"), 4);
}
