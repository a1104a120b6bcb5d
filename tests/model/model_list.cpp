/*
 * Exercises a scene's model list through purging, counting, selecting, band picking, bounds,
 * replacement and picking colours. Every model the fixture adds refers to the single cube in the
 * pool, so models differ only in x position, type and flags, and a survivor can be told by its x.
 * Each test fills the list, sets flags directly on its entries and then checks what the list
 * reports. Deleted models stay in the list until a purge, so the queries have to skip them on
 * their own.
 */
#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "tests/model/ModelTestUtil.h"

namespace {

class model_model_list : public ::testing::Test {
protected:
    void SetUp() override { pool.appendMesh(modeltest::cube({ -1, 0, -1 }, { 1, 2, 1 })); }

    // Adds a cube model at x and returns its position.
    int add(float x, int type = SR3DsceneModel::TYPE_MESH)
    {
        // Mesh 0 is the cube from SetUp, which spans -1 to 1 in x and z and 0 to 2 in y.
        SR3DsceneModel m(0, &pool);
        m.modelType = type;
        m.Translate({ x, 0, 0 });
        list.append(m);
        return int(list.models.size()) - 1;
    }
    // Rebuilds the list with one model per flag. The size is read before add appends, so the model
    // at position k stands at x = k, which lets a test see which ones a purge kept.
    void flags(std::initializer_list<int> deleted)
    {
        list.clearModels();
        for (int d : deleted)
            list.models[size_t(add(float(list.models.size())))].deleted = uint8_t(d);
    }
    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
};

}  // namespace

TEST_F(model_model_list, purgeKeepsModelsBeforeTheFirstPosition)
{
    flags({ 1, 0, 1, 0, 1 });
    // Only positions from 2 on are purged: 2 and 4 go, while 0 stays although it is deleted,
    // leaving x = 0, 1, 3. A start past the end, as with 7 below, removes nothing.
    list.purgeSceneModels(2);
    ASSERT_EQ(list.models.size(), 3u);
    EXPECT_TRUE(list.models[0].deleted);
    EXPECT_EQ(list.models[1].modelMatrix.t.x, 1.0f);
    EXPECT_EQ(list.models[2].modelMatrix.t.x, 3.0f);
    list.purgeSceneModels(7);
    EXPECT_EQ(list.models.size(), 3u);
}

TEST_F(model_model_list, countsAndSelectionQueries)
{
    add(0);
    add(1, SR3DsceneModel::TYPE_TEXT);
    add(2, SR3DsceneModel::TYPE_TEXT);
    add(3, SR3DsceneModel::TYPE_GROUP);
    add(4, SR3DsceneModel::TYPE_TEXT);
    list.models[3].deleted = 1;
    EXPECT_EQ(list.modelCount(), 4u);
    // The nines show that the counts are overwritten, not added to. The deleted group is left out,
    // so one mesh and three texts make up the four.
    unsigned meshCount = 9, groups = 9, texts = 9;
    list.modelCount(meshCount, groups, texts);
    EXPECT_EQ(meshCount, 1u);
    EXPECT_EQ(groups, 0u);
    EXPECT_EQ(texts, 3u);

    for (int i : { 0, 2, 4 })
        list.models[size_t(i)].selected = 1;
    EXPECT_EQ(list.selectedText(), -1);  // two selected texts
    int textIndex = 0;
    // Three models are selected, and the index reported is that of the first selected text, 2
    // rather than 4.
    EXPECT_EQ(list.getSelectionInfo(textIndex), 3u);
    EXPECT_EQ(textIndex, 2);
    list.models[4].selected = 0;
    EXPECT_EQ(list.selectedText(), 2);
    bool canUngroup = false;
    EXPECT_EQ(list.getSelectedCount(canUngroup), 2u);
    EXPECT_TRUE(canUngroup);
    EXPECT_EQ(list.getSelectedModel(), -1);
}

TEST_F(model_model_list, selectedCountBoxIsLocalForOneModel)
{
    add(10);
    add(20);
    list.models[0].selected = 1;
    bbox3d b;
    unsigned count = 0;
    // With one model selected the call returns its position and the box before placement; with two
    // it returns -1 and the union of the placed boxes, 9 to 11 and 19 to 21, hence 9 to 21.
    EXPECT_EQ(list.getSelectedCountBox(b, count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(b.min.x, -1.0f);  // the untransformed model box
    list.models[1].selected = 1;
    EXPECT_EQ(list.getSelectedCountBox(b, count), -1);
    EXPECT_EQ(b.min.x, 9.0f);
    EXPECT_EQ(b.max.x, 21.0f);
}

TEST_F(model_model_list, selectionChangesRespectHiddenAndDeleted)
{
    add(0);
    add(1);
    add(2);
    list.models[1].deleted = 1;
    list.models[2].visible = 0;
    // Selecting all goes by visibility alone, so the deleted model gets the flag too, but the
    // count skips it and gives 1.
    list.setSelections(true);
    EXPECT_TRUE(list.models[1].selected);  // deleted but visible
    EXPECT_FALSE(list.models[2].selected);
    EXPECT_EQ(list.getSelectedCount(), 1u);
    list.selectFrom(1);
    EXPECT_FALSE(list.models[0].selected);
    EXPECT_TRUE(list.models[1].selected);
    list.clearSelections();
    EXPECT_EQ(list.getSelectedCount(), 0u);
}

TEST_F(model_model_list, rubberBandSelectsWholeModelsAndCountsTested)
{
    add(0);
    add(30);
    add(-30);
    // Camera 50 units back: screen = -800 * x / -50 = 16 x.
    const CIwFMat view = CIwFMat::translation({ 0, 0, -50 });
    // The return value is the number of models tested, not selected. The cube's near face is 49
    // units away and reaches about 16 in screen x, inside the band; the others lie near 480 and
    // -480.
    EXPECT_EQ(list.selectBox({ -40, -40 }, { 40, 60 }, &pool, view, false), 3u);
    EXPECT_TRUE(list.models[0].selected);
    EXPECT_FALSE(list.models[1].selected);
    EXPECT_FALSE(list.models[2].selected);
    // A band dragged from the other corner selects the same; a partly covered model is left out.
    EXPECT_EQ(list.selectBox({ 40, 60 }, { -40, -40 }, &pool, view, false), 3u);
    EXPECT_TRUE(list.models[0].selected);
    list.selectBox({ 0, -40 }, { 40, 60 }, &pool, view, false);
    EXPECT_FALSE(list.models[0].selected);
    // Deleted models are not tested; hidden ones are inside whatever the band.
    list.models[1].deleted = 1;
    list.models[2].visible = 0;
    EXPECT_EQ(list.selectBox({ -40, -40 }, { 40, 60 }, &pool, view, false), 2u);
    EXPECT_TRUE(list.models[2].selected);
}

TEST_F(model_model_list, appendGrowsByTheUntranslatedBoxAndBoundsAgree)
{
    add(100);
    EXPECT_EQ(list.box.min.x, -1.0f);
    EXPECT_EQ(list.box.max.x, 1.0f);
    list.calcBounds(false, &pool);
    const bbox3d withPool = list.box;
    list.calcBounds(false, nullptr);
    EXPECT_EQ(list.box.min, withPool.min);
    EXPECT_EQ(list.box.max, withPool.max);
    // The pivot is the middle of the box in x and z but its bottom in y: the box spans 0 to 2 in y
    // and the pivot has 0. For the empty group that same rule gives the 1e8 of an empty box's
    // minimum.
    EXPECT_EQ(list.pivot, CIwFVec3(100, 0, 0));
    SR3DsceneModelGroup empty;
    empty.calcBounds(false, nullptr);
    EXPECT_EQ(empty.pivot, CIwFVec3(0, 1e8f, 0));
    EXPECT_EQ(empty.hitpointTop({ 1, 2, 3 }, &pool, empty.modelMatrix).y, -10000.0f);
}

TEST_F(model_model_list, replaceModelKeepsTheSlotPlacement)
{
    add(5);
    add(6);
    list.models[1].tabRef = 44;
    // The last model moves into slot 0 and the list shrinks by one. It brings its own tabRef, 44,
    // but takes over the matrix of the slot, so x is 5 and not 6.
    list.replaceModel(0);
    ASSERT_EQ(list.models.size(), 1u);
    EXPECT_EQ(list.models[0].tabRef, 44);
    EXPECT_EQ(list.models[0].modelMatrix.t.x, 5.0f);
    EXPECT_EQ(list.findTab(44), 0);
    EXPECT_EQ(list.findTab(45), -1);
    EXPECT_TRUE(list.findModel(0));
}

TEST_F(model_model_list, pickingColoursNameModels)
{
    EXPECT_EQ(SR3DsceneModelGroup::pickingColour(0), 0xff000100u);
    EXPECT_EQ(SR3DsceneModelGroup::pickingColour(2), 0xff000102u);
    EXPECT_EQ(SR3DsceneModelGroup::modelFromPickingColour(0xff000102u), 2);
    // Indices count up from 0xff000100, so the colour one below it names no model.
    EXPECT_EQ(SR3DsceneModelGroup::modelFromPickingColour(0xff0000ffu), -1);
}
