/*
 * Checks the OBJ text written for a scene, from single lines up to a full round trip. Scene
 * gathers meshes in a pool with one model for each, and exported returns the text as a string.
 * Points go from scene axes to file axes as (x, -z, y), which explains the negative zeros and
 * swapped columns in the expected lines. The later tests cover the export of a single mesh, failed
 * writes, and reading the file back through two importers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats3d/obj/OBJfile.h"
#include "formats3d/obj/OBJimport.h"
#include "tests/formats3d/AssimpInfo.h"
#include "tests/model/ModelTestUtil.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using modeltest::triangleList;

const std::vector<CIwFVec3> kTriangle { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };

// A scene of mesh models, one per pool mesh.
struct Scene {
    SR3DmeshPool pool;
    SR3DsceneModelGroup models;

    // The returned reference points into a vector, so it is valid only until the next add, which
    // may move the models. Finish changing one model before adding another.
    SR3DsceneModel& add(const SR3Dmesh& mesh)
    {
        pool.meshList.push_back(mesh);
        SR3DsceneModel model;
        model.meshIndex = int32_t(pool.meshList.size() - 1);
        models.models.push_back(model);
        return models.models.back();
    }

    std::string exported(bool selectedOnly = false, bool oneBed = false, unsigned bed = 0)
    {
        std::ostringstream out;
        EXPECT_TRUE(OBJfile::OBJexport(out, &pool, models, selectedOnly, oneBed, bed));
        return out.str();
    }
};

// Written once ahead of all models, and still written when no model takes part.
const char* kHead = "o Y3Dobj_file\n";

}  // namespace

TEST(formats3d_obj_export, oneTriangleInFileAxesWithSignedZero)
{
    Scene scene;
    scene.add(triangleList(kTriangle));
    EXPECT_EQ(scene.exported(), std::string(kHead) +
                                    "v 0.000000 -0.000000 0.000000\n"
                                    "v 1.000000 -0.000000 0.000000\n"
                                    "v 0.000000 -0.000000 1.000000\n"
                                    "f 1 2 3\n");
}

TEST(formats3d_obj_export, whichModelsTakePart)
{
    struct Case {
        const char* what;
        void (*change)(SR3DsceneModel& second);
        bool selectedOnly;
        bool secondWritten;
    };
    // In the row for bedStatus 2 the model is also selected and the export is limited to selected
    // models, so bedStatus alone keeps it out.
    const Case cases[] = {
        { "plain", [](SR3DsceneModel&) {}, false, true },
        { "hidden", [](SR3DsceneModel& m) { m.visible = 0; }, false, false },
        { "deleted", [](SR3DsceneModel& m) { m.deleted = 1; }, false, false },
        { "below the bed", [](SR3DsceneModel& m) { m.bedStatus = 2; m.selected = 1; }, true, false },
        { "selected", [](SR3DsceneModel& m) { m.selected = 1; }, true, true },
        { "negative mesh index", [](SR3DsceneModel& m) { m.meshIndex = -1; }, false, false },
    };
    for (const Case& c : cases) {
        Scene scene;
        // The first model is visible and selected, so every row must write it, and its three
        // vertices take the numbers 1 to 3.
        scene.add(triangleList(kTriangle)).selected = 1;
        c.change(scene.add(triangleList(kTriangle)));
        const std::string text = scene.exported(c.selectedOnly);
        // Vertex numbers run on through the file, so a second model that is written has the face 4
        // 5 6.
        EXPECT_EQ(text.find("f 4 5 6\n") != std::string::npos, c.secondWritten) << c.what;
        EXPECT_NE(text.find("f 1 2 3\n"), std::string::npos) << c.what;
    }
}

TEST(formats3d_obj_export, selectedGroupWritesItsChildrenThoughTheyAreNotFlagged)
{
    Scene scene;
    // The mesh goes straight into the pool because Scene::add would also make a top-level model,
    // and that would be written on its own.
    scene.pool.meshList.push_back(triangleList(kTriangle));
    SR3DsceneModel child;
    child.meshIndex = 0;
    SR3DsceneModel group;
    group.modelType = SR3DsceneModel::TYPE_GROUP;
    group.selected = 1;
    // The child is copied into the group here and the group into the scene below, so later changes
    // must go through scene.models.
    group.children.push_back(child);
    // The group moves its child by (10, 20, 30): the vertex is written as (x, -z, y).
    group.modelMatrix = CIwFMat::translation({ 10, 20, 30 });
    scene.models.models.push_back(group);
    EXPECT_NE(scene.exported(true).find("v 10.000000 -30.000000 20.000000\n"), std::string::npos);
    EXPECT_NE(scene.exported(false).find("v 10.000000 -30.000000 20.000000\n"), std::string::npos);
    // Without the group selected, nothing is written.
    scene.models.models[0].selected = 0;
    EXPECT_EQ(scene.exported(true), kHead);
}

TEST(formats3d_obj_export, oneBedUsesThePrintMatrix)
{
    Scene scene;
    SR3DsceneModel& first = scene.add(triangleList(kTriangle));
    first.bedIndex = 1;
    first.printMatrix = CIwFMat::translation({ 0.1234567f, 0, 123456.5f });
    scene.add(triangleList(kTriangle)).bedIndex = 0;
    const std::string text = scene.exported(false, true, 1);
    // The first corner is the origin, so its line is the translation itself: x rounds from
    // 0.1234567 to six decimals, and z 123456.5 becomes the negated second column.
    EXPECT_NE(text.find("v 0.123457 -123456.500000 0.000000\n"), std::string::npos) << text;
    // Only the model on bed 1 is written, so the numbering stops at 3.
    EXPECT_EQ(text.find("f 4 5 6"), std::string::npos);
}

TEST(formats3d_obj_export, perMeshObjectsWithNormals)
{
    SR3Dmesh mesh = triangleList({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } },
                                 "Part");
    std::ostringstream out;
    int32_t offset = 0;
    // The last argument is appended to the mesh name, giving Part3.
    OBJfile::exportMesh(out, mesh, offset, CIwFMat::g_Identity, 3);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("o Part3\n", 0), 0u);
    // Each corner pairs a position with the normal of the same number. The second and third
    // corners are swapped here, unlike the 1 2 3 order that OBJexport writes.
    EXPECT_NE(text.find("f 1//1 3//3 2//2\nf 4//4 6//6 5//5\n"), std::string::npos) << text;
    // The first triangle faces +z in the scene, and (0, 0, 1) turns into (0, -1, 0) by the same
    // axis change as the points.
    EXPECT_NE(text.find("vn 0.000000 -1.000000 0.000000\n"), std::string::npos) << text;
    // The offset is advanced by the six vertices written, so a following mesh would number its own
    // from 7.
    EXPECT_EQ(offset, 6);
}

TEST(formats3d_obj_export, writeFailureIsReported)
{
    Scene scene;
    scene.add(triangleList(kTriangle));
    std::ofstream closed;  // never opened: every write fails
    EXPECT_FALSE(OBJfile::OBJexport(closed, &scene.pool, scene.models, false, false, 0));
    EXPECT_FALSE(OBJfile::OBJexportToFile("/nonexistent-folder/out.obj", scene.models, &scene.pool, false));
    // On Linux this device opens normally but refuses the data. Text this short can sit in the
    // stream's buffer, so the error may appear only on flush or close, and the export must still
    // report it.
    if (std::ifstream("/dev/full").good()) {
        EXPECT_FALSE(OBJfile::OBJexportToFile("/dev/full", scene.models, &scene.pool, false));
    }
}

// The export reads back through the independent importer with the same triangles and bounds,
// and through the own importer with the same vertices.
TEST(formats3d_obj_export, roundTripsThroughIndependentAndOwnReaders)
{
    Scene scene;
    SR3DsceneModel& a = scene.add(triangleList({ { 0, 0, 0 }, { 2, 0, 0 }, { 0, 3, 0 }, { 0, 0, 0 }, { 0, 3, 0 },
                                                 { 0, 0, -4 } }));
    // Must come before the next add, which may invalidate the reference.
    a.modelMatrix = CIwFMat::translation({ 1, 0, 0 });
    scene.add(triangleList({ { 5, 5, 5 }, { 6, 5, 5 }, { 5, 6, 5 } }));
    t3dtest::TempDir dir;
    const std::string path = dir.file("scene.obj");
    ASSERT_TRUE(OBJfile::OBJexportToFile(path, scene.models, &scene.pool, false));

    // Without the tool only this block is left out; the check through the own importer still runs.
    if (t3dtest::haveProgram("assimp")) {
        const formats3dtest::AssimpInfo info = formats3dtest::assimpInfo(path);
        ASSERT_TRUE(info.loaded);
        EXPECT_EQ(info.triangles, 3);
        // Scene box (1..6, 0..6, -4..5) in file axes (x, -z, y).
        EXPECT_NEAR(info.min.x, 1, 1e-5);
        // Negating z swaps its ends: the scene's largest z, 5, gives the file's smallest y, -5,
        // and the smallest z, -4, gives the largest y, 4.
        EXPECT_NEAR(info.min.y, -5, 1e-5);
        EXPECT_NEAR(info.min.z, 0, 1e-5);
        EXPECT_NEAR(info.max.x, 6, 1e-5);
        EXPECT_NEAR(info.max.y, 4, 1e-5);
        EXPECT_NEAR(info.max.z, 6, 1e-5);
    }

    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    OBJimport(&pool, dir.path(), "scene.obj", 0xff808080, false, box, snaps, errors, nullptr, nullptr);
    // Both models come back as one mesh because the file holds a single object line; three
    // triangles make nine vertices.
    ASSERT_EQ(pool.meshList.size(), 1u);
    EXPECT_EQ(pool.meshList[0].name, "Y3Dobj_file");
    ASSERT_EQ(pool.meshList[0].verts.size(), 9u);
    // Vertex 1 was (2, 0, 0) before the model matrix moved it by 1 in x. Vertex 8 is the last
    // corner of the unmoved second model, back in scene axes.
    EXPECT_EQ(pool.meshList[0].verts[1], CIwFVec3(3, 0, 0));
    EXPECT_EQ(pool.meshList[0].verts[8], CIwFVec3(5, 6, 5));
}
