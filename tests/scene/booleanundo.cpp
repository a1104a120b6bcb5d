// Booleans of a cube and its copy, made by each way of copying a selection, straight away and after
// the copy went through Delete and Undo: the union and the intersection are solids of the expected
// size, and a copy standing exactly where its source stands adds nothing to a union.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/shapes/ImageFixtures.h"

namespace {

enum class CopyBy { MenuDuplicate, ToolbarDuplicate, DuplicateBeside, DuplicateInPlace };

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

class scene_booleanundo : public ::testing::Test {
protected:
    // Copies the selected cube as the command named by `how` does.
    void copySelection(CopyBy how)
    {
        SRscene& scene = rig->scene;
        switch (how) {
        case CopyBy::MenuDuplicate: scene.duplicateUndo({ 10, 0, 10 }); break;  // Edit > Duplicate, Ctrl+D
        case CopyBy::ToolbarDuplicate:  // the context tool bar's duplicate button
            scene.copy(clipboard);
            scene.paste(clipboard);
            break;
        case CopyBy::DuplicateBeside: scene.duplicateUndo({ 20, 0, 0 }); break;  // Ctrl+Right: one width over
        case CopyBy::DuplicateInPlace: scene.duplicateUndo({ 0, 0, 0 }); break;
        }
    }
    std::vector<const SR3DsceneModel*> liveModels() const
    {
        std::vector<const SR3DsceneModel*> live;
        for (const SR3DsceneModel& m : rig->scene.models.models)
            if (!m.deleted)
                live.push_back(&m);
        return live;
    }
    double volumeOf(const SR3DsceneModel& model) const
    {
        double volume = 0;
        if (model.modelType == SR3DsceneModel::TYPE_MESH && model.meshIndex >= 0)
            volume += shapetest::signedVolume(rig->pool.meshList[size_t(model.meshIndex)]);
        for (const SR3DsceneModel& child : model.children)
            volume += volumeOf(child);
        return volume;
    }
    bool booleanFailed() const
    {
        for (const std::string& call : rig->screen.calls)
            if (call == "booleanErrorShow")
                return true;
        return false;
    }

    // Each case starts from a scene of its own.
    void freshScene()
    {
        rig = std::make_unique<scenetest::SceneRig>();
        clipboard.clear();
    }

    std::unique_ptr<scenetest::SceneRig> rig;
    std::vector<SR3DsceneModel> clipboard;
    gfx::ScopedAlertScript alerts;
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

TEST_F(scene_booleanundo, aBooleanTheKitRefusesSaysWhyAndChangesNothing)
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

TEST_F(scene_booleanundo, cubesApartOrTouchingCombineIntoSolidsOfTheirOwnSize)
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
