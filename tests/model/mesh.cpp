/*
 * Checks the CPU side of a mesh: construction, normals, validation, welding, inversion and handing
 * over to a pool. Most tests start from a helper cube of 36 unshared vertices and 36 indices,
 * change one thing and compare exact values, which works because the coordinates are small whole
 * numbers. The pool tests build on the validation: a mesh that breaks its rules is refused with a
 * fault code and the pool stays as it was.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core/u3d.h"
#include "model/MeshValidation.h"
#include "model/SR3Dmesh.h"
#include "model/SR3DmeshPool.h"
#include "tests/model/ModelTestUtil.h"

using modeltest::cube;
using modeltest::triangleList;

TEST(model_mesh, defaultAndNamedConstruction)
{
    const SR3Dmesh mesh;
    EXPECT_EQ(mesh.primType, 4u);
    EXPECT_EQ(mesh.drawCount, 0u);
    EXPECT_EQ(mesh.idType, 0u);
    EXPECT_EQ(mesh.material.ambient, 0xff808080u);
    EXPECT_EQ(mesh.material.diffuse, 0xff808080u);
    EXPECT_EQ(mesh.material.specular, 0xff000000u);
    EXPECT_EQ(mesh.material.emissive, 0u);
    EXPECT_EQ(mesh.material.shininess, 20);
    EXPECT_EQ(mesh.material.textureIndex, -1);
    EXPECT_EQ(mesh.exportIndex, -1);
    EXPECT_TRUE(mesh.verts.empty());
    // An empty mesh has an inverted box, min above max, so it can't pass for a zero-sized box at
    // the origin.
    EXPECT_GT(mesh.box.min.x, mesh.box.max.x);

    const SR3Dmesh red("part", SR3Dmesh::ID_STL, 0xff0000ff);
    EXPECT_EQ(red.idType, 13u);
    EXPECT_EQ(red.material.ambient, 0xff0000ffu);
    EXPECT_EQ(red.material.diffuse, 0xff0000ffu);
}

TEST(model_mesh, copiesAreDeepAndResetKeepsMaterial)
{
    SR3Dmesh a = cube({ 0, 0, 0 }, { 1, 1, 1 });
    a.material.ambient = 0xff00ff00;
    a.modelId = 42;
    // The write to b below must not show in a, so the copy needs vertex storage of its own.
    SR3Dmesh b = a;
    b.verts[0] = { 9, 9, 9 };
    EXPECT_EQ(a.verts[0], CIwFVec3(0, 0, 0));

    // Set first so that the check for false after reset() proves the flag was cleared and was not
    // merely at its default.
    a.welded = true;
    a.reset();
    EXPECT_TRUE(a.verts.empty() && a.indices.empty() && a.norms.empty());
    EXPECT_EQ(a.drawCount, 0u);
    EXPECT_FALSE(a.welded);
    EXPECT_EQ(a.material.ambient, 0xff00ff00u);
    EXPECT_EQ(a.modelId, 42u);
}

TEST(model_mesh, calcNormalsFlatAndLastTriangleWins)
{
    struct Case {
        std::vector<CIwFVec3> corners;
        CIwFVec3 expected;
    };
    // The order of the corners decides the sign: (1,0,0) x (0,1,0) gives +z, and swapping the last
    // two corners gives -z. Three equal corners have no direction and must give a zero normal, not
    // NaN.
    const Case cases[] = {
        { { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { 0, 0, 1 } },
        { { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } }, { 0, 0, -1 } },
        { { { 2, 2, 2 }, { 2, 2, 2 }, { 2, 2, 2 } }, { 0, 0, 0 } },  // degenerate
    };
    for (const Case& c : cases) {
        SR3Dmesh mesh = triangleList(c.corners);
        ASSERT_EQ(mesh.norms.size(), 3u);
        for (const CIwFVec3& n : mesh.norms)
            EXPECT_EQ(n, c.expected);
    }

    // A shared vertex keeps the normal of the last triangle that uses it.
    SR3Dmesh shared;
    shared.verts = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    // The second triangle's edges are (0,0,1) and (1,0,0), whose cross product is (0,1,0). It
    // overwrites the normal of vertex 0, while vertex 2, used by the first triangle alone, keeps
    // (0,0,1).
    shared.indices = { 0, 1, 2, 0, 3, 1 };
    shared.calcNormals();
    EXPECT_EQ(shared.norms[0], CIwFVec3(0, 1, 0));
    EXPECT_EQ(shared.norms[2], CIwFVec3(0, 0, 1));
}

TEST(model_mesh, calcNormalsCoversEveryVertexAndSkipsBadIndices)
{
    // Vertices beyond the index count still get a normal slot: drawing reads one per vertex.
    SR3Dmesh mesh;
    mesh.verts = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 5, 5, 5 }, { 6, 6, 6 }, { 7, 7, 7 }, { 8, 8, 8 } };
    mesh.indices = { 4, 5, 6 };
    mesh.calcNormals();
    EXPECT_EQ(mesh.norms.size(), 7u);

    // An index past the vertices is never written through.
    SR3Dmesh bad;
    bad.verts = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    // Six indices over three vertices give six normals, so the array also covers the index count
    // when that is larger. The triangle with 900 must leave vertex 0 with the normal from the
    // first triangle.
    bad.indices = { 0, 1, 2, 0, 1, 900 };
    bad.calcNormals();
    EXPECT_EQ(bad.norms.size(), 6u);
    EXPECT_EQ(bad.norms[0], CIwFVec3(0, 0, 1));
}

TEST(model_mesh, validateMeshFindsEachFault)
{
    const SR3Dmesh good = cube({ 0, 0, 0 }, { 1, 1, 1 });
    ASSERT_EQ(validateMesh(good), MeshFault::None);
    // A mesh with no arrays at all is valid: nothing to draw is not a fault.
    EXPECT_EQ(validateMesh(SR3Dmesh()), MeshFault::None);

    struct Case {
        const char* what;
        void (*spoil)(SR3Dmesh&);
        MeshFault fault;
    };
    // The values isolate one rule at a time against 36 vertices and 36 indices: 36 is the first
    // index out of range, 39 is too large but still whole triangles, and 35 fits but is not a
    // multiple of three.
    const Case cases[] = {
        { "partial triangle", [](SR3Dmesh& m) { m.indices.push_back(0); }, MeshFault::IndexCountNotTriples },
        { "index past vertices", [](SR3Dmesh& m) { m.indices[4] = 36; }, MeshFault::IndexOutOfRange },
        { "draw count too large", [](SR3Dmesh& m) { m.drawCount = 39; }, MeshFault::DrawCountTooLarge },
        { "draw count partial", [](SR3Dmesh& m) { m.drawCount = 35; }, MeshFault::DrawCountNotTriples },
        { "short normals", [](SR3Dmesh& m) { m.norms.resize(10); }, MeshFault::TooFewNormals },
        { "short uvs", [](SR3Dmesh& m) { m.uvs.resize(3); }, MeshFault::TooFewUVs },
        { "short colours", [](SR3Dmesh& m) { m.colours.resize(1); }, MeshFault::TooFewColours },
        { "edges past vertices", [](SR3Dmesh& m) { m.edges = { 0, 99 }; m.edgeCount = 2; },
          MeshFault::EdgesOutOfRange },
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one fault from hiding the next.
        SR3Dmesh mesh = good;
        c.spoil(mesh);
        EXPECT_EQ(validateMesh(mesh), c.fault) << c.what;
    }
}

TEST(model_mesh, poolAppendRefusesMalformedMeshesAndKeepsIndices)
{
    SR3DmeshPool pool;
    ASSERT_TRUE(pool.appendMesh(cube({ 0, 0, 0 }, { 1, 1, 1 })));
    SR3Dmesh bad = cube({ 0, 0, 0 }, { 1, 1, 1 });
    bad.indices[0] = 1000;
    EXPECT_FALSE(pool.appendMesh(bad));
    EXPECT_EQ(pool.meshList.size(), 1u);
    // The refused mesh took no slot, so this one lands at index 1, right after the first.
    ASSERT_TRUE(pool.appendMesh(cube({ 2, 0, 0 }, { 3, 1, 1 })));
    EXPECT_EQ(pool.meshList[1].box.min.x, 2.0f);
}

TEST(model_mesh, poolMoveAppendHandsArraysOverAndLeavesARefusedMeshWhole)
{
    SR3DmeshPool pool;
    SR3Dmesh good = cube({ 0, 0, 0 }, { 1, 1, 1 });
    // Taken before the move, since moving a vector hands over its heap array and the address then
    // shows whether the pool copied.
    const CIwFVec3* arrays = good.verts.data();
    // Starts as a fault so that the check for None proves a successful append writes the result
    // too.
    MeshFault fault = MeshFault::IndexOutOfRange;
    ASSERT_TRUE(pool.appendMesh(std::move(good), &fault));
    EXPECT_EQ(fault, MeshFault::None);
    // Moved, not copied: the pool holds the reader's own array.
    EXPECT_EQ(pool.meshList[0].verts.data(), arrays);

    SR3Dmesh bad = cube({ 2, 0, 0 }, { 3, 1, 1 });
    // 1000 is neither within the 36 indices nor a multiple of three, so the expected code also
    // fixes that the size is checked first.
    bad.drawCount = 1000;
    const size_t vertCount = bad.verts.size();
    EXPECT_FALSE(pool.appendMesh(std::move(bad), &fault));
    EXPECT_EQ(fault, MeshFault::DrawCountTooLarge);
    EXPECT_EQ(pool.meshList.size(), 1u);
    EXPECT_EQ(bad.verts.size(), vertCount);  // NOLINT(bugprone-use-after-move): refused meshes stay whole
}

TEST(model_mesh, removeDuplicateVertsWeldsACube)
{
    SR3Dmesh mesh = cube({ 0, 0, 0 }, { 1, 1, 1 });
    mesh.removeDuplicateVerts();
    EXPECT_EQ(mesh.verts.size(), 8u);
    EXPECT_EQ(mesh.indices.size(), 36u);
    EXPECT_EQ(mesh.drawCount, 36u);
    EXPECT_EQ(mesh.norms.size(), 8u);
    EXPECT_EQ(validateMesh(mesh), MeshFault::None);
    // Every triangle still has its own three corners.
    const SR3Dmesh original = cube({ 0, 0, 0 }, { 1, 1, 1 });
    // The unwelded cube stores corner k at vertex k, so going through the welded indices must
    // reach the same position. This catches a weld that merges different corners or reorders
    // triangles.
    for (size_t k = 0; k < 36; ++k)
        EXPECT_EQ(mesh.verts[mesh.indices[k]], original.verts[k]);
}

TEST(model_mesh, invertedMeshReversesWindingAndMovesAlongNormals)
{
    const SR3Dmesh tri = triangleList({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } });
    // The triangle's normal is +z, so the vertices move to z = 2 along the original normal, not
    // the reversed one. The corner order is reversed as well: the old last corner (0,1,0) comes
    // first as (0,1,2).
    const SR3Dmesh inverted = tri.invertedMesh(2.0f);
    ASSERT_EQ(inverted.verts.size(), 3u);
    EXPECT_EQ(inverted.verts[0], CIwFVec3(0, 1, 2));
    EXPECT_EQ(inverted.verts[2], CIwFVec3(0, 0, 2));
    EXPECT_EQ(u3d::unitNormal(inverted.verts[0], inverted.verts[1], inverted.verts[2]), CIwFVec3(0, 0, -1));
}
