// Booleans of a cube and its copy, made by each way of copying a selection, straight away and after
// the copy went through Delete and Undo: the union and the intersection are solids of the expected
// size, and a copy standing exactly where its source stands adds nothing to a union.
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/BooleanCubes.h"

namespace {

using scenetest::CopyBy;

class scene_booleanundo : public scenetest::BooleanCubesTest {};

struct BooleanCase {
    const char* name;
    CopyBy copy;
    bool deleteAndUndo;
    int operation;  // 0 union, 3 intersection
    double volume;
    CIwFVec3 extent;
    // The second cube of a union or intersection is lifted by up to 0.0041 so that the kit meets no
    // coplanar faces; a copy in place is no second cube and gives the cube itself.
    double volumeTolerance;
    float extentTolerance;
};

}  // namespace

TEST_F(scene_booleanundo, aCubeAndItsCopyCombineAfterDeleteAndUndo)
{
    // The union with a copy beside the cube is one box two cubes long: the faces they share must
    // not keep the kit from closing the solid.
    const CIwFVec3 cube { 20, 20, 20 }, overlapping { 30, 20, 30 }, pair { 40, 20, 20 };
    const std::vector<BooleanCase> cases {
        { "menu duplicate", CopyBy::MenuDuplicate, false, 0, 14000, overlapping, 2.0, 0.005f },
        { "menu duplicate, deleted and undone", CopyBy::MenuDuplicate, true, 0, 14000, overlapping, 2.0, 0.005f },
        { "tool bar duplicate, deleted and undone", CopyBy::ToolbarDuplicate, true, 0, 14000, overlapping, 2.0, 0.005f },
        { "duplicate beside", CopyBy::DuplicateBeside, false, 0, 16000, pair, 0.5, 0.005f },
        { "duplicate beside, deleted and undone", CopyBy::DuplicateBeside, true, 0, 16000, pair, 0.5, 0.005f },
        { "duplicate in place", CopyBy::DuplicateInPlace, false, 0, 8000, cube, 0.01, 1e-4f },
        { "duplicate in place, deleted and undone", CopyBy::DuplicateInPlace, true, 0, 8000, cube, 0.01, 1e-4f },
        { "intersection with a copy in place", CopyBy::DuplicateInPlace, true, 3, 8000, cube, 0.01, 1e-4f },
        { "intersection of overlapping copies", CopyBy::MenuDuplicate, true, 3, 2000, { 10, 20, 10 }, 0.5, 0.005f },
    };
    for (const BooleanCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshScene();
        SRscene& scene = rig->scene;
        scene.addPrimitive("cubeButton");
        copySelection(c.copy);
        if (c.deleteAndUndo) {
            scene.deleteSelections(nullptr);
            ASSERT_EQ(liveModels().size(), 1u);
            scene.undo();
        }
        ASSERT_EQ(liveModels().size(), 2u);
        scene.selectAll(true);
        scene.booleanMesh(c.operation);
        EXPECT_FALSE(booleanFailed());
        const std::vector<const SR3DsceneModel*> live = liveModels();
        if (live.size() != 1u) {
            ADD_FAILURE() << "the result replaces both cubes";
            continue;
        }
        EXPECT_NEAR(volumeOf(*live[0]), c.volume, c.volumeTolerance);
        const CIwFVec3 extent = live[0]->box.max - live[0]->box.min;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(extent[axis], c.extent[axis], c.extentTolerance) << "axis " << axis;
        // One undo brings both cubes back.
        scene.undo();
        EXPECT_EQ(liveModels().size(), 2u);
    }
}
