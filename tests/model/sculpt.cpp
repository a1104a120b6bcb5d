/*
 * Tests the mesh's magnet brush and the swap that undoes and redoes a stroke. A caller keeps three
 * buffers for a stroke: a flag per vertex, the indices of the moved vertices and their old
 * positions. Repeated magnet calls extend these buffers, and swapVertsByIndex then exchanges the
 * stored positions with those in the mesh.
 */
#include <gtest/gtest.h>

#include "model/SR3Dmesh.h"
#include "tests/model/ModelTestUtil.h"

namespace {

SR3DdirectionVector brushAt(CIwFVec3 origin, CIwFVec3 direction)
{
    SR3DdirectionVector b;
    b.origin = origin;
    b.direction = direction;
    return b;
}

}  // namespace

TEST(model_sculpt, magnetFallOffAndRadiusEdge)
{
    SR3Dmesh mesh = modeltest::triangleList({ { 0, 0, 0 }, { 2, 0, 0 }, { 0, 1, 0 } });
    CIwFMat identity;
    // The flags are indexed by vertex, so the vector needs the size of mesh.verts before the first
    // call.
    std::vector<bool> touched(mesh.verts.size());
    std::vector<uint32_t> indices;
    std::vector<CIwFVec3> saved;
    // Radius 2: the vertex at the origin moves by radius x strength, the one at distance 2 not at all.
    mesh.magnet(brushAt({ 0, 0, 0 }, { 0, 0, 1 }), identity, 2.0f, 0.5f, false, touched, indices, saved);
    EXPECT_EQ(mesh.verts[0], CIwFVec3(0, 0, 1.0f));
    EXPECT_EQ(mesh.verts[1], CIwFVec3(2, 0, 0));
    // This vertex is at distance 1, halfway out, and moves half as far as the centre: 0.5 against
    // 1.0.
    EXPECT_FLOAT_EQ(mesh.verts[2].z, 0.5f);
    EXPECT_EQ(indices, (std::vector<uint32_t> { 0, 2 }));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], CIwFVec3(0, 0, 0));
}

TEST(model_sculpt, magnetStrokeThenSwapUndoRedoRoundTrip)
{
    const SR3Dmesh original = modeltest::cube({ -1, -1, -1 }, { 1, 1, 1 });
    SR3Dmesh mesh = original;
    CIwFMat model = CIwFMat::translation({ 10, 0, 0 });  // the brush works in world space
    std::vector<bool> touched(mesh.verts.size());
    std::vector<uint32_t> indices;
    std::vector<CIwFVec3> saved;
    // World (11, 1, 1) less the model's shift of 10 is the cube corner (1, 1, 1).
    const auto brush = brushAt({ 11, 1, 1 }, { 0, 1, 0 });
    mesh.magnet(brush, model, 1.5f, 0.4f, false, touched, indices, saved);
    mesh.magnet(brush, model, 1.5f, 0.4f, false, touched, indices, saved);
    ASSERT_FALSE(indices.empty());
    // Each vertex is saved once per stroke, with its position before the first call.
    EXPECT_EQ(indices.size(), saved.size());
    for (size_t k = 0; k < indices.size(); ++k)
        EXPECT_EQ(saved[k], original.verts[indices[k]]);
    const SR3Dmesh sculpted = mesh;
    EXPECT_NE(sculpted.verts, original.verts);

    // The swap leaves the sculpted positions in saved, which is why the same call serves as redo.
    mesh.swapVertsByIndex(indices, saved);  // undo
    EXPECT_EQ(mesh.verts, original.verts);
    mesh.swapVertsByIndex(indices, saved);  // redo
    EXPECT_EQ(mesh.verts, sculpted.verts);
    mesh.swapVertsByIndex(indices, saved);
    EXPECT_EQ(mesh.verts, original.verts);
    EXPECT_EQ(mesh.box.max.y, 1.0f);
    EXPECT_EQ(mesh.norms, original.norms);
}

TEST(model_sculpt, magnetOutsideRadiusStillRecomputesNormals)
{
    SR3Dmesh mesh = modeltest::triangleList({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } });
    // Deliberately wrong normals show that they are recomputed even when no vertex moves.
    mesh.norms.assign(3, CIwFVec3(9, 9, 9));
    CIwFMat identity;
    std::vector<bool> touched(3);
    std::vector<uint32_t> indices;
    std::vector<CIwFVec3> saved;
    mesh.magnet(brushAt({ 100, 0, 0 }, { 0, 1, 0 }), identity, 1.0f, 1.0f, false, touched, indices, saved);
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(mesh.norms[0], CIwFVec3(0, 0, 1));
}
