// Booleans of the shapes' cube with a second cube apart from it, touching it or around it: a
// boolean the kit refuses says why and changes nothing, and cubes apart or sharing a face combine
// into solids of their own size that one undo takes back.
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/BooleanCubes.h"

namespace {

class scene_booleancubes : public scenetest::BooleanCubesTest {};

}  // namespace

TEST_F(scene_booleancubes, aBooleanTheKitRefusesSaysWhyAndChangesNothing)
{
    struct Refused {
        const char* name;
        int operation;
        CIwFVec3 secondAt;  // where the second cube goes
        bool openFirst;     // the first cube lacks its top
        const char* reasonKey;
    };
    const std::vector<Refused> cases {
        // Cubes meeting only along one vertical edge: their union has no sound surface there.
        { "cubes sharing an edge", 0, { 20, 0, 20 }, false, "vBooleanErrorTouching" },
        { "a cube without its top", 0, { 10, 0, 10 }, true, "vBooleanErrorNotSolid" },
        { "a cube minus a larger one around it", 1, { 0, 0, 0 }, false, "vBooleanErrorNothingLeft" },
        { "cubes apart", 3, { 40, 0, 0 }, false, "vBooleanErrorNoOverlap" },
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        freshScene();
        SRscene& scene = rig->scene;
        scene.addPrimitive("cubeButton");
        if (c.openFirst) {
            // Two triangles of the top face (y = 20) go, leaving a hole.
            SR3Dmesh& mesh = rig->pool.meshList[size_t(scene.models.models[0].meshIndex)];
            size_t removed = 0;
            for (size_t k = 0; k + 2 < mesh.indices.size() && removed < 2;) {
                const bool top = mesh.verts[mesh.indices[k]].y == 20 && mesh.verts[mesh.indices[k + 1]].y == 20 &&
                                 mesh.verts[mesh.indices[k + 2]].y == 20;
                if (top) {
                    mesh.indices.erase(mesh.indices.begin() + std::ptrdiff_t(k), mesh.indices.begin() + std::ptrdiff_t(k + 3));
                    ++removed;
                } else {
                    k += 3;
                }
            }
            ASSERT_EQ(removed, 2u);
            // A well-formed mesh with a hole, as an edit leaves it: the pool's checks pass it.
            mesh.drawCount = uint32_t(mesh.indices.size());
            mesh.arraysChanged();
        }
        // The second cube: 20 wide, or 30 wide around the first when something must be left.
        const float half = c.operation == 1 ? 15.0f : 10.0f;
        rig->addBox({ half, 10, half }, c.secondAt);
        scene.selectAll(true);
        const size_t steps = scene.undoHistory.records.size();
        scene.booleanMesh(c.operation);
        EXPECT_TRUE(booleanFailed());
        EXPECT_EQ(rig->screen.booleanErrorReason, c.reasonKey);
        EXPECT_EQ(liveModels().size(), 2u) << "a refused boolean leaves both models";
        EXPECT_EQ(scene.undoHistory.records.size(), steps) << "and no step to undo";
    }
}

TEST_F(scene_booleancubes, cubesApartOrTouchingCombineIntoSolidsOfTheirOwnSize)
{
    // The cube of the shapes (20 wide, on the bed at the origin) and a second 20-wide cube.
    struct Case {
        const char* name;
        int operation;  // 0 union, 1 first minus the rest, 2 the rest minus the first
        CIwFVec3 secondAt;
        double volume;
        CIwFVec3 extent;
    };
    const Case cases[] = {
        { "union of cubes apart", 0, { 40, 0, 0 }, 16000, { 60, 20, 20 } },
        { "union of cubes sharing a face", 0, { 20, 0, 0 }, 16000, { 40, 20, 20 } },
        { "first minus a cube apart", 1, { 40, 0, 0 }, 8000, { 20, 20, 20 } },
        { "first minus a cube sharing a face", 1, { 20, 0, 0 }, 8000, { 20, 20, 20 } },
        { "a cube apart minus the first", 2, { 40, 0, 0 }, 8000, { 20, 20, 20 } },
        { "a cube sharing a face minus the first", 2, { 20, 0, 0 }, 8000, { 20, 20, 20 } },
        { "overlapping cube minus the first", 2, { 10, 0, 10 }, 6000, { 20, 20, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshScene();
        SRscene& scene = rig->scene;
        scene.addPrimitive("cubeButton");
        rig->addBox({ 10, 10, 10 }, c.secondAt);
        scene.selectAll(true);
        scene.booleanMesh(c.operation);
        EXPECT_FALSE(booleanFailed());
        const std::vector<const SR3DsceneModel*> live = liveModels();
        if (live.size() != 1u) {
            ADD_FAILURE() << "the result replaces both cubes";
            continue;
        }
        EXPECT_NEAR(volumeOf(*live[0]), c.volume, 0.5);
        const CIwFVec3 extent = live[0]->box.max - live[0]->box.min;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(extent[axis], c.extent[axis], 0.005f) << "axis " << axis;
        EXPECT_NEAR(live[0]->box.min.y, 0.0f, 0.005f) << "the result stands on the bed";
        scene.undo();
        EXPECT_EQ(liveModels().size(), 2u) << "one undo brings both cubes back";
    }
}
