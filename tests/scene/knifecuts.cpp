// The knife on the tool bar's solids turned every way a user turns them: each cut gives two closed,
// sound halves (checked by admesh), and a half goes on into a union like any solid.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/scene/KnifeChecks.h"
#include "tests/support/TestEnvironment.h"

namespace {

using knifetest::booleanRefused;
using knifetest::collectWorldMeshes;
using knifetest::expectSoundSolid;
using knifetest::liveModels;
using knifetest::volumeOf;

constexpr float kQuarter = float(M_PI / 2);

// How the solid is turned before the cut: about the x, y and z axes through its box's centre, in
// that order.
struct Turn {
    float x = 0, y = 0, z = 0;
};

struct CutCase {
    const char* name;
    const char* button;
    Turn turn;
    CIwFVec3 normal;
    // Where the plane passes, as a fraction of the turned box from its minimum corner.
    CIwFVec3 at;
};

}  // namespace

TEST(scene_knifecuts, turnedSolidsCutIntoSoundHalvesThatCombine)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const CIwFVec3 middle { 0.5f, 0.5f, 0.5f };
    const std::vector<CutCase> cases {
        { "pyramid on its side, cut upright", "pyramidButton", { kQuarter, 0, 0 }, { 1, 0, 0 }, middle },
        { "pyramid on its side, cut across", "pyramidButton", { kQuarter, 0, 0 }, { 0, 0, 1 }, middle },
        { "pyramid tipped sideways, cut upright", "pyramidButton", { 0, 0, kQuarter }, { 1, 0, 0 }, middle },
        { "pyramid upside down, cut through the apex", "pyramidButton", { 2 * kQuarter, 0, 0 }, { 1, 0, 1 }, middle },
        { "pyramid turned an eighth, cut by its diagonal", "pyramidButton", { 0, kQuarter / 2, 0 }, { 1, 0, 0 }, middle },
        { "wedge on its side", "wedgeButton", { kQuarter, 0, 0 }, { 1, 0, 0 }, middle },
        { "cube turned an eighth, cut by its diagonal", "cubeButton", { 0, kQuarter / 2, 0 }, { 1, 0, 0 }, middle },
        { "cube on its edge, cut level", "cubeButton", { kQuarter / 2, 0, 0 }, { 0, 1, 0 }, middle },
        { "cylinder lying down, cut along", "cylinderButton", { kQuarter, 0, 0 }, { 1, 0, 0 }, middle },
        { "cylinder lying down, cut across", "cylinderButton", { 0, 0, kQuarter }, { 1, 0, 0 }, { 0.3f, 0.5f, 0.5f } },
        { "cone tipped over, cut through the tip", "coneButton", { 0, 0, kQuarter }, { 0, 1, 0 }, middle },
        { "sphere turned oddly", "sphereButton", { 0.4f, 0.7f, 1.1f }, { 1, 0, 0 }, middle },
        { "torus standing up, cut through its hole", "torusButton", { kQuarter, 0, 0 }, { 1, 0, 0 }, middle },
        { "torus standing up, cut level", "torusButton", { kQuarter, 0, 0 }, { 0, 1, 0 }, middle },
        { "tube lying down, cut along", "tubeButton", { 0, 0, kQuarter }, { 0, 0, 1 }, middle },
        { "dome on its side", "domeButton", { kQuarter, 0, 0 }, { 1, 0, 0 }, middle },
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::ScopedAlertScript alerts;
        auto rig = std::make_unique<scenetest::SceneRig>();
        SRscene& scene = rig->scene;
        scene.addPrimitive(c.button);
        ASSERT_EQ(liveModels(scene).size(), 1u);
        if (c.turn.x != 0)
            scene.rotateSelectionsX(c.turn.x, scene.models.models[0].box.centre());
        if (c.turn.y != 0)
            scene.rotateSelectionsY(c.turn.y, scene.models.models[0].box.centre());
        if (c.turn.z != 0)
            scene.rotateSelectionsZ(c.turn.z, scene.models.models[0].box.centre());
        knifetest::expectCutIntoSoundHalvesThatJoin(*rig, c.normal, c.at, c.name);
    }
}

TEST(scene_knifecuts, redoOfACutLeavesTheSelectionTheCutLeft)
{
    struct Case {
        const char* name;
        int boxes;  // side by side, all selected and all crossed by the plane
    };
    const Case cases[] = { { "one box", 1 }, { "two boxes", 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenetest::SceneRig rig;
        for (int i = 0; i < c.boxes; ++i)
            rig.addBox({ 5, 5, 5 }, { 0, 0, float(i) * 20 });
        const auto selection = [&rig] {
            std::vector<bool> bits;
            for (const SR3DsceneModel& m : rig.scene.models.models)
                bits.push_back(!m.deleted && m.selected);
            return bits;
        };
        ASSERT_TRUE(rig.scene.split(CIwFVec3 { 1, 0, 0 }, CIwFVec3 { 1, 0, 0 }));
        const std::vector<bool> afterCut = selection();
        ASSERT_EQ(std::count(afterCut.begin(), afterCut.end(), true), 1) << "the near side stays selected";
        rig.scene.undo();
        // What the user selects in between has no say in what the redo leaves selected.
        rig.scene.selectAll(true);
        rig.scene.redo();
        EXPECT_EQ(selection(), afterCut);
        rig.scene.undo();
        rig.scene.redo();
        EXPECT_EQ(selection(), afterCut) << "a second round trip too";
    }
}

// After a cut of a turned solid, the near half's mirrored copy still joins a cube in a union, and
// aligning the halves by their left sides puts their surfaces' leftmost points level.
TEST(scene_knifecuts, halvesOfTurnedSolidsMirrorAndAlignByTheirSurfaces)
{
    struct Case {
        const char* name;
        const char* button;
        Turn turn;
        CIwFVec3 normal;
    };
    const Case cases[] = {
        { "pyramid on its side", "pyramidButton", { kQuarter, 0, 0 }, { 1, 0, 0 } },
        { "cylinder turned an eighth", "cylinderButton", { 0, 0, kQuarter / 2 }, { 0, 0, 1 } },
        { "sphere turned oddly", "sphereButton", { 0.4f, 0.7f, 1.1f }, { 0, 1, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::ScopedAlertScript alerts;
        scenetest::SceneRig rig;
        SRscene& scene = rig.scene;
        scene.addPrimitive(c.button);
        const auto centre = [&] { return liveModels(scene)[0]->box.centre(); };
        if (c.turn.x != 0)
            scene.rotateSelectionsX(c.turn.x, centre());
        if (c.turn.y != 0)
            scene.rotateSelectionsY(c.turn.y, centre());
        if (c.turn.z != 0)
            scene.rotateSelectionsZ(c.turn.z, centre());
        const bbox3d box = liveModels(scene)[0]->box;
        ASSERT_TRUE(scene.split(c.normal, box.centre()));
        ASSERT_EQ(liveModels(scene).size(), 2u);

        // Both halves by their left sides: each surface's leftmost point comes to the same x.
        scene.selectAll(true);
        scene.alignX(0);
        std::vector<float> leftmost;
        for (const SR3DsceneModel* half : liveModels(scene)) {
            std::vector<SR3Dmesh> meshes;
            collectWorldMeshes(*half, rig.pool, CIwFMat::g_Identity, meshes);
            float x = 1e30f;
            for (const SR3Dmesh& m : meshes)
                for (const CIwFVec3& v : m.verts)
                    x = std::min(x, v.x);
            leftmost.push_back(x);
        }
        ASSERT_EQ(leftmost.size(), 2u);
        EXPECT_NEAR(leftmost[0], leftmost[1], 1e-3f);

        // The near half alone, mirrored beside itself, joins a cube standing across the copy.
        scene.models.clearSelections();
        scene.models.models[size_t(liveModels(scene)[0] - scene.models.models.data())].selected = 1;
        scene.mirrorX(1);
        const SR3DsceneModel* copy = liveModels(scene).back();
        ASSERT_TRUE(copy->selected);
        const bbox3d copyBox = copy->box;
        const CIwFVec3 size = copyBox.max - copyBox.min;
        const int cube = rig.addBox({ size.x / 4, size.y / 4, size.z / 4 }, copyBox.centre() - CIwFVec3 { 0, size.y / 4, 0 });
        scene.models.models[size_t(cube)].selected = 1;
        scene.booleanMesh(0);
        EXPECT_FALSE(booleanRefused(rig.screen)) << rig.screen.booleanErrorReason;
        EXPECT_EQ(liveModels(scene).size(), 3u) << "the union replaces the copy and the cube";
    }
}

// Booleans of turned solids crossing each other: each gives one sound solid (checked by admesh)
// in place of its operands.
TEST(scene_knifecuts, booleansOfTurnedSolidsGiveSoundSolids)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    struct Operand {
        const char* button;
        Turn turn;
        CIwFVec3 move;
    };
    struct Case {
        const char* name;
        Operand first, second;
        int operation;  // 0 union, 1 first minus the rest, 2 the rest minus the first, 3 intersection
    };
    const Case cases[] = {
        { "cube minus a cylinder lying through it", { "cubeButton", {}, {} }, { "cylinderButton", { kQuarter, 0, 0 }, { 3, 10, 0 } }, 1 },
        { "lying cylinder minus a turned cube", { "cubeButton", { 0.3f, 0.5f, 0 }, { 0, 2, 0 } }, { "cylinderButton", { 0, 0, kQuarter }, {} }, 2 },
        { "torus standing up joined to a sphere", { "torusButton", { kQuarter, 0, 0 }, {} }, { "sphereButton", { 0.4f, 0.7f, 1.1f }, { 4, 0, 0 } }, 0 },
        { "pyramid on its side meeting a turned wedge", { "pyramidButton", { kQuarter, 0, 0 }, {} }, { "wedgeButton", { 0, 1.0f, 0.3f }, { 5, 3, 0 } }, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::ScopedAlertScript alerts;
        scenetest::SceneRig rig;
        SRscene& scene = rig.scene;
        for (const Operand& o : { c.first, c.second }) {
            scene.models.clearSelections();
            scene.addPrimitive(o.button);
            const auto centre = [&] { return liveModels(scene).back()->box.centre(); };
            if (o.turn.x != 0)
                scene.rotateSelectionsX(o.turn.x, centre());
            if (o.turn.y != 0)
                scene.rotateSelectionsY(o.turn.y, centre());
            if (o.turn.z != 0)
                scene.rotateSelectionsZ(o.turn.z, centre());
            scene.translateUndoSelections(o.move, {}, 500);
        }
        ASSERT_EQ(liveModels(scene).size(), 2u);
        scene.selectAll(true);
        scene.booleanMesh(c.operation);
        EXPECT_FALSE(booleanRefused(rig.screen)) << rig.screen.booleanErrorReason;
        const std::vector<const SR3DsceneModel*> live = liveModels(scene);
        ASSERT_EQ(live.size(), 1u) << "the result replaces both operands";
        std::vector<SR3Dmesh> meshes;
        collectWorldMeshes(*live[0], rig.pool, CIwFMat::g_Identity, meshes);
        expectSoundSolid(meshes, c.name);
    }
}
