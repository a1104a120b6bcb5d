// The scene document's defaults, viewport, mesh bookkeeping and align-tools refresh.
#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "graphics/CIwMaterial.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

// Id 0 gives the plain name "Scene"; the other ids are written into the name, so 3 gives "Edit
// mode 3". The last case passes a null screen, which the constructor has to accept.
TEST(scene_document, modelListIsNamedAfterTheSceneId)
{
    SRautoshape shapes;
    scenetest::RecordingScreen screen;
    EXPECT_EQ(SRscene(0, &screen, shapes).models.name, "Scene");
    EXPECT_EQ(SRscene(3, &screen, shapes).models.name, "Edit mode 3");
    EXPECT_EQ(SRscene(12, nullptr, shapes).models.name, "Edit mode 12");
}

// The scene is built directly instead of through SceneRig, so these are the values the constructor
// itself leaves, with pool and grid still null. A changed default has to be changed here too.
TEST(scene_document, freshSceneDefaults)
{
    SRautoshape shapes;
    SRscene scene(0, nullptr, shapes);
    EXPECT_EQ(scene.pool, nullptr);
    EXPECT_EQ(scene.grid, nullptr);
    EXPECT_FLOAT_EQ(scene.pitch, 0.8f);
    EXPECT_EQ(scene.yaw, 0.0f);
    EXPECT_EQ(scene.cameraDistance, -200.0f);
    EXPECT_EQ(scene.pan, CIwFVec3());
    EXPECT_EQ(scene.viewMatrix, CIwFMat());
    EXPECT_FALSE(scene.orthographic);
    EXPECT_TRUE(scene.solidShown);
    EXPECT_FALSE(scene.wireframeShown);
    EXPECT_TRUE(scene.keyGridSnap);
    EXPECT_EQ(scene.bedMargin, 3.0f);
    EXPECT_EQ(scene.createColour, 0xfffca01fu);
    EXPECT_EQ(scene.lineColour, 0xff8c7c16u);
    EXPECT_EQ(scene.pasteOffset, CIwFVec3(10, 0, 10));
    EXPECT_EQ(scene.tool, SRscene::TOOL_SELECT);
    EXPECT_EQ(scene.editMode, 1);
    EXPECT_EQ(scene.sculptMesh, -1);
    EXPECT_EQ(scene.brushRadius, 10.0f);
    EXPECT_FLOAT_EQ(scene.brushStrength, 0.01f);
    EXPECT_TRUE(scene.touchReady);
    EXPECT_TRUE(scene.dragReady) << "a model may be dragged from the first gesture on";
    EXPECT_TRUE(scene.useEngineFont);
    EXPECT_EQ(scene.storageKind, SRscene::STORAGE_NONE);
    EXPECT_EQ(scene.touchRecord.firstVertex, -1);
    EXPECT_EQ(scene.editBox.tool, editBox3D::SELECT);
    EXPECT_EQ(scene.editBox.gridStep, 5.0f);

    // The base material of thumbnails: 0x406040 ambient, 0x101010 emissive, no shine.
    const float* ambient = scene.modelMaterial->GetColAmbient();
    // Material colours are read back as floats from 0 to 1, one per channel: the byte 0x60 becomes
    // 96 / 255, about 0.376.
    EXPECT_FLOAT_EQ(ambient[0], 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(ambient[1], 0x60 / 255.0f);
    EXPECT_FLOAT_EQ(scene.modelMaterial->GetColEmissive()[0], 0x10 / 255.0f);
    EXPECT_EQ(scene.modelMaterial->GetShininess(), 0.0f);
    EXPECT_EQ(scene.drawMaterial->GetColAmbient()[0], 0.0f);
    EXPECT_FLOAT_EQ(scene.environmentMaterial->GetColAmbient()[2], 1.0f);
}

// A fitted view works out its camera distance again when the viewport changes size. The distance
// is fitDistance divided by the limiting side in pixels, so half the height puts the camera twice
// as far away.
TEST(scene_document, fittedViewFollowsViewportResize)
{
    scenetest::SceneRig rig;
    SRscene& scene = rig.scene;
    scene.fitDistance = -140000.0f;

    // Not fitted: the distance stays.
    scene.setViewport(0, 0, 700, 900);
    EXPECT_EQ(scene.cameraDistance, -200.0f);

    // The value -1 marks the view as fitted. It is set after the first setViewport, so the next
    // call repeats a size the scene already has.
    scene.zoomPercent = -1;
    scene.setViewport(0, 0, 700, 900);
    EXPECT_EQ(scene.cameraDistance, -200.0f) << "the same size changes nothing";
    scene.setViewport(10, 10, 1000, 700);
    // -140000 / 700 = -200, and below with a height of 350, -140000 / 350 = -400.
    EXPECT_FLOAT_EQ(scene.cameraDistance, -200.0f);
    scene.setViewport(10, 10, 1000, 350);
    EXPECT_FLOAT_EQ(scene.cameraDistance, -400.0f);
    // A zero size cannot be used as a divisor, so the last distance is kept while the viewport
    // itself still takes the new size.
    scene.setViewport(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(scene.cameraDistance, -400.0f) << "a collapsed view keeps its distance";
    EXPECT_EQ(scene.viewport[2], 0);
}

// clearModelsList marks the flag of each mesh that a listed model or a child of a group refers to,
// by adding the given bit.
TEST(scene_document, meshesInUseAreFlaggedThroughGroups)
{
    scenetest::SceneRig rig;
    rig.addBox({ 1, 1, 1 });
    rig.addBox({ 1, 1, 1 });
    rig.addBox({ 1, 1, 1 });
    // Model 1 becomes a group holding mesh 2; the third model is dropped from the list.
    SR3DsceneModel child = rig.scene.models.models[2];
    // The child is a copy, so dropping the third list entry below leaves mesh 2 reachable through
    // the group alone.
    rig.scene.models.models[1].children.push_back(child);
    // A group has no mesh of its own; its -1 must not be used as an index into the flags.
    rig.scene.models.models[1].meshIndex = -1;
    rig.scene.models.models.pop_back();

    // The flags start at 0x10 to show that bits already set survive. Mesh 0 is in the list and
    // mesh 2 is in the group, so both become 0x11; mesh 1 lost its model and entry 3 has no mesh,
    // so both stay 0x10.
    std::vector<unsigned> flags(4, 0x10);
    rig.scene.clearModelsList(flags, 1);
    EXPECT_EQ(flags, (std::vector<unsigned> { 0x11, 0x10, 0x11, 0x10 }));
}

TEST(scene_document, alignToolsFollowTheSelectionCount)
{
    scenetest::SceneRig rig;
    SRscene& scene = rig.scene;
    rig.addBox({ 1, 1, 1 }, { -5, 0, 0 });
    rig.addBox({ 1, 1, 1 }, { 5, 0, 0 });
    scene.editBoxSelectSelection(true);
    EXPECT_TRUE(rig.screen.alignToolsEnabled);

    // Down to one model while the align buttons are up: back to the select tool.
    scene.editBox.tool = editBox3D::ALIGN;
    scene.tool = SRscene::TOOL_ALIGN;
    // The flag is cleared on the model directly, so the scene learns of it in the
    // editBoxSelectSelection call below.
    scene.models.models[1].selected = 0;
    // Earlier calls are dropped because the whole recorded list is compared, order included.
    rig.screen.calls.clear();
    scene.editBoxSelectSelection(false);
    EXPECT_EQ(scene.editBox.tool, editBox3D::SELECT);
    EXPECT_EQ(scene.tool, SRscene::TOOL_SELECT);
    EXPECT_EQ(scene.editBox.selectedCount, 0u);
    // The tools are disabled once before the fall back to the default tool and once more after it.
    EXPECT_EQ(rig.screen.calls, (std::vector<std::string> { "enableAlignTools(false)", "setDefaultTool",
                                                             "hideToolInfoNotification", "enableAlignTools(false)" }));

    // With another handle type the tools are only disabled.
    scene.editBox.tool = editBox3D::MIRROR;
    rig.screen.calls.clear();
    scene.editBoxSelectModel(scene.models.models[0]);
    EXPECT_EQ(scene.editBox.tool, editBox3D::MIRROR);
    EXPECT_EQ(scene.editBox.selectedCount, 1u);
    EXPECT_EQ(rig.screen.calls, (std::vector<std::string> { "enableAlignTools(false)" }));
}

TEST(scene_document, errorDialogShowsTheKeyWithoutAnEngine)
{
    // Declared before the rig, so it is destroyed after it and stays in force for the scene's
    // whole life.
    gfx::ScopedAlertScript script;
    scenetest::SceneRig rig;
    EXPECT_EQ(rig.scene.showErrorDialog("NoMemory"), 0);
    const auto records = gfx::AlertSink::takeRecords();
    // An ASSERT, because records[0] must not be read when no alert was recorded.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "NoMemory");
}

// scaleSelections files its own undo record, without the logUndo call that a handle drag needs.
// Half sizes of 2 make a box 4 wide, so the factors 2, 3 and 4 give 8, 12 and 16, and one undo
// takes back all three axes.
TEST(scene_document, scaleSelectionsIsOneUndoStep)
{
    scenetest::SceneRig rig;
    rig.addBox({ 2, 2, 2 });
    rig.scene.scaleSelections({ 2, 3, 4 }, {}, false);
    EXPECT_EQ(rig.extent(0), CIwFVec3(8, 12, 16));
    EXPECT_EQ(rig.scene.editBox.matrix.m[1][1], 3.0f);
    ASSERT_EQ(rig.scene.undoHistory.records.size(), 1u);
    rig.scene.undoHistory.undo(rig.scene.models, 0, &rig.pool);
    EXPECT_EQ(rig.extent(0), CIwFVec3(4, 4, 4));
}

}  // namespace
