/*
 * Checks how loose triangle corners are welded into shared vertices and how edges are then
 * classified. A weld turns a flat run of corners into a vertex list and an index list, and
 * findEdges groups the triangle sides of that index list by the vertex pair they join. An edge
 * with one side is open, with two it is closed, and with more it is shared. The tests cover each
 * stage alone and then a tetrahedron taken through both.
 */
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "model/SR3DrepairMesh.h"

namespace {

using Edges = SR3DrepairMesh::EdgeTable;

// Corners of a closed tetrahedron, four triangles, each corner written out.
std::vector<float> tetrahedron()
{
    // The faces are wound alike, so each of the six edges is walked once in either direction, as
    // in a closed surface. Twelve corners come out, 36 floats.
    const float p[4][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    const int faces[4][3] = { { 0, 2, 1 }, { 0, 1, 3 }, { 0, 3, 2 }, { 1, 2, 3 } };
    std::vector<float> corners;
    for (const auto& f : faces)
        for (int v : f)
            corners.insert(corners.end(), { p[v][0], p[v][1], p[v][2] });
    return corners;
}

}  // namespace

TEST(model_repair_mesh, weldSnapsToTheNearestGridPoint)
{
    // Two corners that differ only in x, a and b. vertexCount is how many vertices these two
    // become, without the third corner at (5, 5, 5), and firstX is where the first of them must
    // lie.
    struct Case {
        float a, b;
        size_t vertexCount;
        float firstX;
    };
    const Case cases[] = {
        { 0.00001f, 0.00004f, 1, 0.0f },         // nearest to one grid point: one vertex at 0
        { 0.00004f, 0.00006f, 2, 0.0f },         // either side of half a step
        { -0.00011f, -0.00009f, 1, -0.0001f },   // either side of a grid point: one vertex on it
        { 9.9999995f, 10.000001f, 1, 10.0f },    // a face at 10 computed a rounding error short and beyond
        { -0.00004f, 0.00004f, 1, 0.0f },        // -0 and +0 are one key
        { 3e9f, 3e9f, 1, 3e9f },                 // beyond a 32-bit integer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        // The old contents are there to be seen: the vertex list is replaced, whereas new indices
        // are appended after the 42 and still count from 0.
        std::vector<float> vertices { 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9 };
        std::vector<uint32_t> indices { 42 };
        // The grid step is 1e-4, so 0.00004 is 0.4 of a step and snaps to 0, while 0.00006 is 0.6
        // and snaps to the next point. The distance between two corners does not decide: 0.00001
        // and 0.00004 merge, the closer pair 0.00004 and 0.00006 does not.
        SR3DrepairMesh::createIndicesFromTriangles({ c.a, 1, 2, c.b, 1, 2, 5, 5, 5 }, vertices, indices, 1e-4f);
        ASSERT_EQ(vertices.size(), (c.vertexCount + 1) * 3);
        // Small results must match exactly; larger ones may be off by a millionth of their size,
        // as scaling to the grid and back rounds in float.
        if (std::abs(c.firstX) < 1.0f)
            EXPECT_EQ(vertices[0], c.firstX);
        else
            EXPECT_NEAR(vertices[0], c.firstX, c.firstX * 1e-6f);
        // The second corner has number 0 if it was merged and 1 if not, which is vertexCount - 1
        // either way; the far corner always comes next.
        EXPECT_EQ(indices, (std::vector<uint32_t> { 42, 0, uint32_t(c.vertexCount - 1), uint32_t(c.vertexCount) }));
        EXPECT_FLOAT_EQ(vertices[1], 1.0f);
        EXPECT_FLOAT_EQ(vertices[vertices.size() - 1], 5.0f);
    }
}

// Large soups too: every corner gets the number of the first corner at its place, new places are
// numbered in order of first appearance, and a NaN corner is never matched, also once the weld
// has grown its table several times over.
TEST(model_repair_mesh, weldNumbersPlacesInOrderOfFirstAppearanceAtAnySize)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int places : { 10, 5000 }) {
        SCOPED_TRACE(places);
        std::vector<float> corners;
        std::vector<uint32_t> expected;
        std::vector<float> expectedVertices;
        std::map<std::array<float, 3>, uint32_t> numbers;
        // Builds the expected result with a plain map beside the input. The number offered to the
        // map is the count of vertices so far, so a place seen for the first time gets the next
        // one.
        const auto add = [&](std::array<float, 3> p, bool matches) {
            corners.insert(corners.end(), p.begin(), p.end());
            const auto [it, inserted] = numbers.emplace(p, uint32_t(expectedVertices.size() / 3));
            // A corner that must not match takes a new number whatever the map answers.
            if (!matches || inserted) {
                expected.push_back(uint32_t(expectedVertices.size() / 3));
                expectedVertices.insert(expectedVertices.end(), p.begin(), p.end());
            } else {
                expected.push_back(it->second);
            }
        };
        // Places are at least 0.25 apart, far more than the grid step, so different ones cannot
        // merge. The first corners get 0, 0 and 1 (the NaN); k = 1 then adds place 2 and repeats
        // 0, since 1 / 2 is 0.
        for (int k = 0; k < places; ++k) {
            add({ float(k) * 0.5f, -float(k) * 0.25f, 1.0f }, true);
            add({ float(k / 2) * 0.5f, -float(k / 2) * 0.25f, 1.0f }, true);  // an earlier place again
            if (k % 97 == 0)
                add({ nan, 0.0f, 0.0f }, false);
        }
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
        SR3DrepairMesh::createIndicesFromTriangles(corners, vertices, indices, 1e-4f);
        EXPECT_EQ(indices, expected);
        ASSERT_EQ(vertices.size(), expectedVertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            // NaN compares unequal even to itself, so those coordinates are passed over; the index
            // list has already shown that each NaN corner got its own vertex.
            if (!std::isnan(expectedVertices[i])) {
                ASSERT_EQ(vertices[i], expectedVertices[i]) << i;
            }
        }
    }
}

TEST(model_repair_mesh, exactWeldKeepsNearbyCornersApartAndNeverMatchesNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<CIwFVec3> vertices;
    std::vector<uint32_t> indices;
    SR3DrepairMesh::createIndicesFromTriangles2(
        { { 1, 2, 3 }, { 1.00001f, 2, 3 }, { 1, 2, 3 }, { nan, 0, 0 }, { nan, 0, 0 }, { -0.0f, 2, 3 }, { 0, 2, 3 } },
        vertices, indices);
    // There is no grid here: 1.00001 stays apart from 1, though a 1e-4 grid would merge them. The
    // two NaN corners become 2 and 3, and -0 and 0 compare equal and share 4.
    EXPECT_EQ(indices, (std::vector<uint32_t> { 0, 1, 0, 2, 3, 4, 4 }));
    ASSERT_EQ(vertices.size(), 5u);
    EXPECT_EQ(vertices[1].x, 1.00001f);
}

TEST(model_repair_mesh, edgeTableCountsOpenAndSharedEdges)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> indices;
        size_t edgeCount;
        // Edges with one side, and edges with more than two. An edge with exactly two sides is in
        // neither count, so the first case has five edges but only four open.
        uint32_t open, shared;
        int flags;
    };
    const Case cases[] = {
        { "two triangles on one edge", { 0, 1, 2, 2, 1, 3 }, 5, 4, 0, SR3DrepairMesh::OPEN_EDGES },
        { "closed tetrahedron", { 0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3 }, 6, 0, 0, 0 },
        // Three fins on each edge of triangle 0-1-2: edges 0-1, 1-2, 2-0 carry three sides each.
        { "three shared edges",
          { 0, 1, 2, 0, 1, 2, 0, 1, 2 }, 3, 0, 3, SR3DrepairMesh::SHARED_EDGES },
        { "open and shared", { 0, 1, 2, 1, 0, 3, 0, 1, 4 }, 7, 6, 1,
          SR3DrepairMesh::OPEN_EDGES | SR3DrepairMesh::SHARED_EDGES },
        { "empty", {}, 0, 0, 0, 0 },
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        Edges edges;
        // Started at 99 so that the empty case also proves both counts are written.
        uint32_t open = 99, shared = 99;
        EXPECT_EQ(SR3DrepairMesh::findEdges(c.indices, edges, open, shared), c.flags);
        EXPECT_EQ(edges.size(), c.edgeCount);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(shared, c.shared);
    }
}

TEST(model_repair_mesh, edgeEntriesHoldTriangleAndCornerPositionsInSideOrder)
{
    std::vector<uint32_t> indices { 0, 1, 2, 2, 1, 3 };
    Edges edges;
    uint32_t open = 0, shared = 0;
    // Each side adds three numbers to its edge: the triangle, then the positions in the index list
    // where the side starts and ends. These are positions, not vertices: 3 and 4 in the shared
    // edge hold vertices 2 and 1. The last side of a triangle wraps round, hence 5 to 3.
    SR3DrepairMesh::findEdges(indices, edges, open, shared);
    // Sides (p, p+1), (p+1, p+2), (p+2, p): 0-1, 1-2, 2-0, then 2-1 (the shared edge), 1-3, 3-2.
    const Edges expected { { 0, 0, 1 }, { 0, 1, 2, 1, 3, 4 }, { 0, 2, 0 }, { 1, 4, 5 }, { 1, 5, 3 } };
    EXPECT_EQ(edges, expected);
}

TEST(model_repair_mesh, tetrahedronSoupWeldsClosed)
{
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    SR3DrepairMesh::createIndicesFromTriangles(tetrahedron(), vertices, indices, 1e-4f);
    // Twelve corners weld to four vertices of three floats each.
    EXPECT_EQ(vertices.size(), 12u);
    EXPECT_EQ(indices.size(), 12u);
    Edges edges;
    uint32_t open = 1, shared = 1;
    EXPECT_EQ(SR3DrepairMesh::findEdges(indices, edges, open, shared), 0);
    ASSERT_EQ(edges.size(), 6u);
    // Two sides of three numbers each, so every edge joins exactly two triangles.
    for (const auto& entry : edges)
        EXPECT_EQ(entry.size(), 6u);
}

TEST(model_repair_mesh, degenerateTrianglesAreDroppedAndEmptyInputGivesNothing)
{
    std::vector<uint32_t> kept { 1, 2, 3 };
    // The repeats cover the first pair, the outer pair, the last pair and all three corners. Only
    // 5, 6, 7 has distinct corners, and it is appended behind what the list already held.
    SR3DrepairMesh::removeDegenerateTriangles({ 5, 5, 7, 5, 6, 7, 7, 6, 7, 6, 7, 7, 8, 8, 8 }, kept);
    EXPECT_EQ(kept, (std::vector<uint32_t> { 1, 2, 3, 5, 6, 7 }));

    std::vector<float> vertices { 1, 2, 3 };
    std::vector<uint32_t> indices;
    // Even with no corners the old vertices are cleared.
    SR3DrepairMesh::createIndicesFromTriangles({}, vertices, indices, 1e-4f);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(indices.empty());
}

TEST(model_repair_mesh, fixSharedEdgesOnlyFillsAnEmptyTable)
{
    std::vector<float> vertices;
    std::vector<uint32_t> indices { 0, 1, 2 };
    Edges edges;
    EXPECT_EQ(SR3DrepairMesh::fixSharedEdges(vertices, indices, edges), 0);
    EXPECT_EQ(edges.size(), 3u);
    // A table that already has an entry is taken as it is, even though this one does not describe
    // the triangle.
    Edges kept { { 7, 7, 7 } };
    SR3DrepairMesh::fixSharedEdges(vertices, indices, kept);
    EXPECT_EQ(kept, (Edges { { 7, 7, 7 } }));
    EXPECT_EQ(indices, (std::vector<uint32_t> { 0, 1, 2 }));
}
