// The parts one plane cut from overlapping models, joined with another model: the parts' caps
// meet within the cut's plane, where the corners at which their edges cross are not floats. The
// union is made, a closed solid, rather than refused as not solid.
#include <algorithm>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "tests/scene/KnifeChecks.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/Admesh.h"
#include "tests/support/MeshStl.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

TEST(scene_booleancutparts, partsCutByOnePlaneJoinAnotherModel)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    gfx::ScopedAlertScript alerts;
    scenetest::SceneRig rig;
    SRscene& scene = rig.scene;
    // A cube and a stretched, turned cylinder overlapping it, grouped; a copy of the group and a
    // mirror copy turned over beside it, ungrouped; all cut by the plane x = 5.
    ASSERT_TRUE(scene.addPrimitive("cubeButton"));
    ASSERT_TRUE(scene.addPrimitive("cylinderButton"));
    scene.translateUndoSelections({ 15, 0, 0 }, {}, 500);
    scene.scaleSelections({ 1.5f, 1, 1 }, scene.editBox.centre, false);
    scene.rotateSelectionsX(float(M_PI / 2), scene.editBox.centre);
    scene.floorSelections();
    scene.selectAll(true);
    scene.alignX(0);
    scene.group();
    scene.duplicateUndo({ 10, 0, 10 });
    scene.mirrorX(1);
    scene.flipY();
    scene.ungroup();
    scene.selectAll(true);
    scene.split(CIwFVec3 { 1, 0, 0 }, CIwFVec3 { 5, 0, 0 });
    // The first side's parts stay selected: the cube half and cylinder half of the group and of
    // its copy, whose caps overlap within the plane.
    const int firstSide = scene.models.getSelectedModel();
    ASSERT_GE(firstSide, 0);
    ASSERT_EQ(scene.models.getSelectedCount(), 1u);
    std::vector<SR3Dmesh> parts;
    knifetest::collectWorldMeshes(scene.models.models[size_t(firstSide)], rig.pool, CIwFMat::g_Identity, parts);
    ASSERT_EQ(parts.size(), 4u);
    const double partsVolume = knifetest::volumeOf(parts);
    // Each part is a sound solid, open nowhere and not inside out.
    for (const SR3Dmesh& part : parts)
        knifetest::expectSoundSolid({ part }, part.name);
    double largestPart = 0;
    for (const SR3Dmesh& part : parts)
        largestPart = std::max(largestPart, knifetest::volumeOf({ part }));
    // A box of 10 mm standing among them joins them.
    scene.models.models[size_t(firstSide)].selected = 0;
    rig.addBox({ 5, 5, 5 }, { 0, 0, 0 });
    scene.models.models[size_t(firstSide)].selected = 1;
    ASSERT_EQ(scene.models.getSelectedCount(), 2u);
    const size_t steps = scene.undoHistory.records.size();
    const size_t before = knifetest::liveModels(scene).size();
    scene.booleanMesh(0);
    EXPECT_EQ(rig.screen.booleanErrorReason, "");
    EXPECT_EQ(scene.undoHistory.records.size(), steps + 1) << "the union is one step to undo";
    ASSERT_EQ(knifetest::liveModels(scene).size(), before - 1) << "the union replaces the two models";

    // The result, judged by admesh: one closed solid holding the parts and the box.
    std::vector<SR3Dmesh> joined;
    knifetest::collectWorldMeshes(scene.models.models.back(), rig.pool, CIwFMat::g_Identity, joined);
    ASSERT_EQ(joined.size(), 1u);
    t3dtest::TempDir dir;
    const std::string stl = dir.file("union.stl");
    ASSERT_TRUE(t3dtest::writeMeshesStl(stl, { &joined[0] }));
    const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
    SCOPED_TRACE(report.text);
    ASSERT_TRUE(report.ran);
    EXPECT_EQ(report.parts, 1);
    EXPECT_EQ(report.disconnected, 0) << "no open edges";
    EXPECT_EQ(report.edgesFixed, 0);
    EXPECT_EQ(report.facetsAdded, 0);
    EXPECT_EQ(report.facetsReversed, 0);
    EXPECT_EQ(report.backwardsEdges, 0);
    // More than the largest part, less than the parts and the box apart (the parts overlap).
    EXPECT_GT(report.volume, largestPart + 1.0);
    EXPECT_LT(report.volume, partsVolume + 1000.0 - 1.0);
}
