// The slicer's input of each print bed, gathered off the main thread from copies of the packed
// models: the same triangles the scene's own merge gives, untouched by later changes of the
// shared mesh pool, each bed judged by the printer's volume, and Cancel heard.
#include <atomic>

#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "printing/PrintBedInputs.h"
#include "tests/model/ModelTestUtil.h"

namespace {

class printing_bed_inputs : public ::testing::Test {
protected:
    // A model of a new pool mesh (a box of the given corners), placed at `at` on `bed`.
    SR3DsceneModel boxModel(CIwFVec3 min, CIwFVec3 max, CIwFVec3 at, int bed)
    {
        pool.appendMesh(modeltest::cube(min, max));
        SR3DsceneModel model(unsigned(pool.meshList.size() - 1), &pool);
        model.Translate(at);
        model.printMatrix = model.modelMatrix;
        model.bedIndex = bed;
        return model;
    }

    // What the scene's own merge gives for one bed.
    std::vector<float> sceneMerge(unsigned bed)
    {
        std::vector<float> triangles;
        EXPECT_TRUE(list.mergedTriangleList(&pool, triangles, true, true, false, true, bed, {}));
        return triangles;
    }

    // Two beds: a box and a hidden box on the first; a box and a group of two boxes on the second.
    void packTwoBeds()
    {
        list.models.push_back(boxModel({ -5, 0, -5 }, { 5, 10, 5 }, { 1, 0, 2 }, 0));
        SR3DsceneModel hidden = boxModel({ -1, 0, -1 }, { 1, 1, 1 }, { 0, 0, 0 }, 0);
        hidden.visible = false;
        list.models.push_back(hidden);
        list.models.push_back(boxModel({ -2, 0, -2 }, { 2, 30, 2 }, { -3, 0, 0 }, 1));
        std::vector<SR3DsceneModel> parts { boxModel({ 0, 0, 0 }, { 1, 1, 1 }, { 4, 0, 0 }, -1),
                                            boxModel({ 0, 0, 0 }, { 2, 2, 2 }, { 6, 0, 1 }, -1) };
        SR3DsceneModel group(parts);
        group.Translate({ 0, 0, 3 });
        group.printMatrix = group.modelMatrix;
        group.bedIndex = 1;
        list.models.push_back(group);
    }

    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
};

TEST_F(printing_bed_inputs, gathersEachBedAsTheScenesOwnMerge)
{
    packTwoBeds();
    bool cancelled = true;
    std::shared_ptr<PrintBedInputs> inputs =
        PrintBedInputs::gatherWithProgress(list, pool, 2, BuildVolume {}, 0, 0, cancelled);
    ASSERT_TRUE(inputs);
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(inputs->bedCount(), 2u);
    for (unsigned bed = 0; bed < 2; ++bed) {
        SCOPED_TRACE(bed);
        EXPECT_TRUE(inputs->bed(bed).complete);
        EXPECT_EQ(inputs->bed(bed).triangles, sceneMerge(bed));
        EXPECT_TRUE(inputs->bed(bed).refusal.key.empty());
    }
    // The hidden box adds nothing: one box of 12 triangles of 12 floats on the first bed, three on
    // the second.
    EXPECT_EQ(inputs->bed(0).triangles.size(), 12u * 12u);
    EXPECT_EQ(inputs->bed(1).triangles.size(), 3u * 12u * 12u);
}

TEST_F(printing_bed_inputs, keepsItsCopyWhileTheSharedPoolAndModelsChange)
{
    packTwoBeds();
    const std::vector<float> before[] = { sceneMerge(0), sceneMerge(1) };
    PrintBedInputs inputs(list, pool, 2);
    // While the work runs, the main thread may load other files into the pool (moving every
    // mesh in memory), edit a mesh and move a model.
    pool.meshList[0].translateVerts({ 50, 0, 0 });
    for (int i = 0; i < 200; ++i)
        pool.appendMesh(modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 }));
    list.models[2].Translate({ 0, 40, 0 });
    list.models[2].printMatrix = list.models[2].modelMatrix;
    ASSERT_NE(sceneMerge(0), before[0]);

    ASSERT_TRUE(inputs.gather(BuildVolume {}, 0, 0));
    EXPECT_EQ(inputs.bed(0).triangles, before[0]);
    EXPECT_EQ(inputs.bed(1).triangles, before[1]);
}

TEST_F(printing_bed_inputs, judgesEachBedByThePrintersVolume)
{
    packTwoBeds();
    PrintBedInputs inputs(list, pool, 2);
    // 20 mm high: the 10 mm box fits, the 30 mm one does not.
    BuildVolume volume;
    volume.width = 100;
    volume.depth = 100;
    volume.height = 20;
    volume.centreX = 50;
    volume.centreY = 50;
    ASSERT_TRUE(inputs.gather(volume, 50, 50));
    EXPECT_EQ(inputs.bed(0).refusal.key, "");
    EXPECT_EQ(inputs.bed(1).refusal.key, "modelTooTall");
    ASSERT_EQ(inputs.bed(1).refusal.args.size(), 2u);
    EXPECT_EQ(inputs.bed(1).refusal.args[0], "30.0");
}

TEST_F(printing_bed_inputs, cancelEndsTheGatheringAndSaysSo)
{
    packTwoBeds();
    PrintBedInputs inputs(list, pool, 2);
    std::atomic<bool> cancel { true };
    std::atomic<float> fraction { -1.0f };
    EXPECT_FALSE(inputs.gather(BuildVolume {}, 0, 0, &cancel, &fraction));
    EXPECT_TRUE(inputs.bed(1).triangles.empty());

    cancel = false;
    PrintBedInputs again(list, pool, 2);
    EXPECT_TRUE(again.gather(BuildVolume {}, 0, 0, &cancel, &fraction));
    EXPECT_FLOAT_EQ(fraction.load(), 1.0f);
}

TEST_F(printing_bed_inputs, modelsOfNoBedOrOfBedsBeyondTheCountAddNothing)
{
    list.models.push_back(boxModel({ 0, 0, 0 }, { 1, 1, 1 }, {}, -1));
    list.models.push_back(boxModel({ 0, 0, 0 }, { 1, 1, 1 }, {}, 3));
    SR3DsceneModel lost = boxModel({ 0, 0, 0 }, { 1, 1, 1 }, {}, 0);
    lost.meshIndex = 999;  // a mesh the pool does not hold
    list.models.push_back(lost);
    PrintBedInputs inputs(list, pool, 1);
    ASSERT_TRUE(inputs.gather(BuildVolume {}, 0, 0));
    EXPECT_TRUE(inputs.bed(0).complete);
    EXPECT_TRUE(inputs.bed(0).triangles.empty());
}

}  // namespace
