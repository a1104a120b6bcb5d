// Which meshes count as closed surfaces facing one way (the ones whose hidden faces the draw may
// cull), and when the answer is worked out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "model/SR3DmeshWinding.h"
#include "tests/model/ModelTestUtil.h"

namespace {

SR3DmeshWinding::Facing facingOf(const SR3Dmesh& mesh)
{
    // A new object for each call, so no answer remembered from an earlier mesh can leak into a
    // case.
    SR3DmeshWinding winding;
    return winding.facing(mesh.verts, mesh.indices, mesh.drawCount);
}

// Appends b's triangles to a.
void append(SR3Dmesh& a, const SR3Dmesh& b)
{
    // Read before the insert, while it is still the count of a's own vertices: with two unwelded
    // cubes, b's index 0 becomes 36. Only positions and indices are carried over, which is all
    // that facing() is given besides the draw count.
    const uint32_t base = uint32_t(a.verts.size());
    a.verts.insert(a.verts.end(), b.verts.begin(), b.verts.end());
    for (uint32_t i : b.indices)
        a.indices.push_back(base + i);
    a.drawCount = uint32_t(a.indices.size());
}

void reverseWinding(SR3Dmesh& mesh)
{
    // Swapping two corners turns (0,1,2) into (0,2,1), which flips the side the triangle faces.
    // Doing it twice restores the mesh, and the bound leaves a partial triangle at the end alone.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
}

// The unwelded test cube with its corners shared: 8 vertices, 36 indices.
SR3Dmesh weldedCube()
{
    // Three different side lengths let the box checks below tell the axes apart.
    SR3Dmesh mesh = modeltest::cube({ 0, 0, 0 }, { 2, 3, 4 });
    mesh.removeDuplicateVerts();
    return mesh;
}

}  // namespace

TEST(model_meshwinding, closedSurfacesAndWhichWayTheyFace)
{
    using F = SR3DmeshWinding::Facing;
    struct Case {
        const char* name;
        std::function<SR3Dmesh()> make;
        F expected;
    };
    // The unwelded cube shares no index between triangles yet must count as closed, so corners
    // have to be matched by position. A mesh without triangles is OPEN, not closed for want of a
    // loose edge.
    const Case cases[] = {
        { "one vertex per corner", [] { return modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 }); }, F::OUTWARD },
        { "shared corners", weldedCube, F::OUTWARD },
        { "turned inside out",
          [] {
              SR3Dmesh m = weldedCube();
              reverseWinding(m);
              return m;
          },
          F::INWARD },
        { "two separate boxes",
          [] {
              SR3Dmesh m = modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 });
              append(m, modeltest::cube({ 3, 0, 0 }, { 4, 1, 1 }));
              return m;
          },
          F::OUTWARD },
        { "one of two boxes inside out",
          [] {
              // Both boxes are closed on their own, but one faces out and the other in, so no
              // single side can be culled for the whole mesh.
              SR3Dmesh m = modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 });
              SR3Dmesh b = modeltest::cube({ 3, 0, 0 }, { 4, 1, 1 });
              reverseWinding(b);
              append(m, b);
              return m;
          },
          F::OPEN },
        { "a face missing",
          [] {
              SR3Dmesh m = weldedCube();
              // 36 - 6 = 30 drops the two triangles of the last face and leaves a hole.
              m.indices.resize(30);
              m.drawCount = 30;
              return m;
          },
          F::OPEN },
        { "only part drawn",
          [] {
              SR3Dmesh m = weldedCube();
              // The index list is still that of a closed cube; only the drawn part, the first 30
              // indices, may count.
              m.drawCount = 30;
              return m;
          },
          F::OPEN },
        { "one triangle flipped",
          [] {
              SR3Dmesh m = weldedCube();
              // The flipped triangle now runs along its edges in the same direction as its
              // neighbours, where a consistent surface has them opposed.
              std::swap(m.indices[1], m.indices[2]);
              return m;
          },
          F::OPEN },
        { "a face drawn twice",
          [] {
              SR3Dmesh m = weldedCube();
              m.indices.insert(m.indices.end(), m.indices.begin(), m.indices.begin() + 6);
              m.drawCount = uint32_t(m.indices.size());
              return m;
          },
          F::OPEN },
        { "both sides of one sheet",
          [] {
              // Front and back meet along the border with opposite directions, as in a closed
              // surface, but they enclose no volume.
              SR3Dmesh m = modeltest::square(0, 0, 1, 1);
              SR3Dmesh back = modeltest::square(0, 0, 1, 1);
              reverseWinding(back);
              append(m, back);
              return m;
          },
          F::OPEN },
        { "a degenerate triangle",
          [] {
              SR3Dmesh m = weldedCube();
              // Two equal corners make a triangle without area; it spoils the answer although the
              // other 36 indices still form a closed cube.
              m.indices.insert(m.indices.end(), { 0, 0, 1 });
              m.drawCount = uint32_t(m.indices.size());
              return m;
          },
          F::OPEN },
        { "an index past the vertices",
          [] {
              SR3Dmesh m = weldedCube();
              // The welded cube has 8 vertices, so 99 must be caught before it is used to read a
              // position.
              m.indices[4] = 99;
              return m;
          },
          F::OPEN },
        { "no triangles", [] { return SR3Dmesh(); }, F::OPEN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(facingOf(c.make()), c.expected);
    }
}

TEST(model_meshwinding, theAnswerFollowsChangesOfTheArrays)
{
    SR3Dmesh mesh = weldedCube();
    // One object serves the whole test, because what is under test is when its remembered answer
    // is dropped.
    SR3DmeshWinding winding;
    ASSERT_EQ(winding.facing(mesh.verts, mesh.indices, mesh.drawCount), SR3DmeshWinding::OUTWARD);
    EXPECT_EQ(winding.boxMax().z, 4.0f);

    // Mirrored in place: the same connectivity, now facing inwards, once the move is announced.
    for (CIwFVec3& v : mesh.verts)
        v.x = -v.x;
    // False says that only positions moved. Negating x turns the range 0 to 2 into -2 to 0 and
    // mirrors the cube, so the unchanged corner order now faces inwards.
    winding.markStale(false);
    EXPECT_EQ(winding.facing(mesh.verts, mesh.indices, mesh.drawCount), SR3DmeshWinding::INWARD);
    EXPECT_EQ(winding.boxMin().x, -2.0f);

    // Indices changed in place and announced: the flipped triangle opens the surface.
    std::swap(mesh.indices[1], mesh.indices[2]);
    // True says that the indices changed too; a swap in place alters neither the length nor the
    // address of the list.
    winding.markStale(true);
    EXPECT_EQ(winding.facing(mesh.verts, mesh.indices, mesh.drawCount), SR3DmeshWinding::OPEN);

    // A new index list is noticed unannounced.
    SR3Dmesh reversed = weldedCube();
    reverseWinding(reversed);
    // The new list also has 36 entries, so its length can't give it away, but the move brings in a
    // different array. Reversed winding on mirrored positions cancels out, hence OUTWARD.
    mesh.indices = std::move(reversed.indices);
    EXPECT_EQ(winding.facing(mesh.verts, mesh.indices, mesh.drawCount), SR3DmeshWinding::OUTWARD);
}
