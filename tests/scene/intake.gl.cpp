// Pool meshes wrapped into a new selected model of the scene, as the shape builders and the design
// import hand them over (footprints need the GL context).
#include <gtest/gtest.h>

#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

// Each test puts cuboids in the rig's mesh pool, passes appendModels the index where the new ones
// start, and checks the resulting models, selection and undo records. An append at the view centre
// logs its undo record at once, while one at the pointer leaves the record open until logUndo.
class scene_intake : public t3dtest::GlTest {
protected:
    scenetest::SceneRig rig;
    // Refers into rig, so it must stay declared after it.
    SRscene& scene = rig.scene;

    // Returns the pool size from before the appends, which is the index of the first new mesh; a
    // count of 2 puts cuboids at x 0 and 10.
    unsigned addMeshes(int count)
    {
        const unsigned first = unsigned(rig.pool.meshList.size());
        for (int i = 0; i < count; ++i)
            rig.pool.appendMesh(SR3Dshapes::cuboid({ float(i) * 10, 5, 0 }, { 4, 5, 4 }, 1, 0xff808080, false));
        return first;
    }
};

TEST_F(scene_intake, appendedMeshesBecomeOneSelectedGroupUnderTheViewCentre)
{
    const int old = rig.addBox({ 1, 1, 1 });
    scene.pan = CIwFVec3(-30, 0, 12);
    const unsigned first = addMeshes(2);
    ASSERT_TRUE(scene.appendModels(&rig.pool, first, false, false, true));

    ASSERT_EQ(scene.models.models.size(), 2u);
    EXPECT_FALSE(scene.models.models[size_t(old)].selected) << "other selections are cleared";
    const SR3DsceneModel& group = scene.models.models[1];
    EXPECT_TRUE(group.isGroup());
    EXPECT_TRUE(group.selected);
    EXPECT_EQ(group.children.size(), 2u);
    EXPECT_EQ(group.colour, scene.lineColour);
    // The group's place is the pan negated: (-30, 0, 12) gives (30, 0, -12).
    EXPECT_EQ(group.modelMatrix.t, CIwFVec3(30, 0, -12));
    EXPECT_EQ(scene.editBox.selectedCount, 1u);
    EXPECT_TRUE(scene.editBox.singleModel);
    ASSERT_EQ(scene.undoHistory.records.size(), 1u);
    EXPECT_EQ(scene.undoHistory.records[0].type, undoredo::CREATE);
    EXPECT_EQ(rig.screen.calls.back(), "notifyObjectsListChange");

    scene.undoHistory.undo(scene.models, 0, &rig.pool);
    // Undoing a creation flags the model and keeps its slot, so index 1 is still valid here.
    EXPECT_TRUE(scene.models.models[1].deleted);
}

TEST_F(scene_intake, nothingToAppendChangesNothing)
{
    addMeshes(1);
    // The pool holds one mesh, so a start of 1 is already its end; the empty range still counts as
    // success.
    EXPECT_TRUE(scene.appendModels(&rig.pool, 1, false, false, true));
    EXPECT_TRUE(scene.models.models.empty());
    EXPECT_TRUE(scene.undoHistory.records.empty());
}

TEST_F(scene_intake, atThePointerTheRecordStaysOpenUntilRelease)
{
    scene.dropPoint = CIwFVec3(7, 0, 8);
    const unsigned first = addMeshes(1);
    scene.appendModels(&rig.pool, first, false, true, true);
    EXPECT_TRUE(scene.placing);
    EXPECT_EQ(scene.models.models[0].modelMatrix.t, CIwFVec3(7, 0, 8));
    EXPECT_TRUE(scene.undoHistory.records.empty());
    EXPECT_TRUE(scene.undoHistory.working.started);
    scene.undoHistory.logUndo(scene.models);
    EXPECT_EQ(scene.undoHistory.records.size(), 1u);
}

}  // namespace
