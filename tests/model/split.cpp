#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/SR3DSplit.h"
#include "tests/model/ModelTestUtil.h"
#include "tests/support/Admesh.h"
#include "tests/support/MeshStl.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

const SR3Dmesh unitCube = modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 });

struct HalfCheck {
    double volume = 0.0;
    std::string report;
};

// admesh's verdict on one half: it must be closed and consistently wound as it stands.
HalfCheck checkClosed(const SR3Dmesh& half, const std::string& name)
{
    t3dtest::TempDir dir;
    const std::string stl = dir.file(name + ".stl");
    EXPECT_TRUE(t3dtest::writeMeshesStl(stl, { &half }));
    HalfCheck check;
    check.report = t3dtest::runAdmesh(stl);
    SCOPED_TRACE(check.report);
    EXPECT_EQ(t3dtest::admeshStatistic(check.report, "Number of parts"), 1.0) << name;
    EXPECT_EQ(t3dtest::admeshStatistic(check.report, "Edges fixed"), 0.0) << name;
    EXPECT_EQ(t3dtest::admeshStatistic(check.report, "Facets added"), 0.0) << name;
    EXPECT_EQ(t3dtest::admeshStatistic(check.report, "Facets reversed"), 0.0) << name;
    EXPECT_EQ(t3dtest::admeshStatistic(check.report, "Backwards edges"), 0.0) << name;
    check.volume = t3dtest::admeshStatistic(check.report, "Volume");
    return check;
}

// The facet normal of every triangle agrees with its stored corner normals.
void expectNormalsFollowWinding(const SR3Dmesh& half)
{
    for (size_t i = 0; i + 2 < half.indices.size(); i += 3) {
        const CIwFVec3& a = half.verts[i];
        const CIwFVec3 facet = ((half.verts[i + 1] - a) ^ (half.verts[i + 2] - a)).GetNormalised();
        if (facet.IsZero())
            continue;
        for (size_t k = 0; k < 3; ++k)
            ASSERT_GT(facet * half.norms[i + k], 0.99f) << "triangle " << i / 3;
    }
}

}  // namespace

struct PlaneCase {
    const char* name;
    CIwFVec3 normal;
    CIwFVec3 point;
    double lowerVolume;  // of the half opposite the normal
};

class model_split_cube : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(model_split_cube, givesTwoClosedHalves)
{
    ASSERT_TRUE(t3dtest::haveProgram("admesh"));
    const PlaneCase& c = GetParam();
    SR3DSplit split(unitCube, CIwFMat::g_Identity, c.normal, c.point);
    ASSERT_TRUE(split.split(false));
    ASSERT_EQ(split.sectionContours.size(), 1u);
    split.closeMeshes();
    const SR3Dmesh lower = split.negativeMesh(unitCube);
    const SR3Dmesh upper = split.positiveMesh(unitCube);
    expectNormalsFollowWinding(lower);
    expectNormalsFollowWinding(upper);
    EXPECT_NEAR(checkClosed(lower, std::string(c.name) + "-lower").volume, c.lowerVolume, 1e-3);
    EXPECT_NEAR(checkClosed(upper, std::string(c.name) + "-upper").volume, 1.0 - c.lowerVolume, 1e-3);
    // Every corner of the lower half lies on or below the plane, every upper one on or above.
    for (const CIwFVec3& v : lower.verts)
        EXPECT_LE((v - c.point) * c.normal, 1e-5f);
    for (const CIwFVec3& v : upper.verts)
        EXPECT_GE((v - c.point) * c.normal, -1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Planes, model_split_cube,
    ::testing::Values(PlaneCase { "up", { 0, 1, 0 }, { 0.5f, 0.5f, 0.5f }, 0.5 },
                      PlaneCase { "down", { 0, -1, 0 }, { 0.5f, 0.25f, 0.5f }, 0.75 },
                      PlaneCase { "longNormal", { 0, 2, 0 }, { 0.5f, 0.3f, 0.5f }, 0.3 },
                      PlaneCase { "oblique", { 0.6f, 0.8f, 0.0f }, { 0.5f, 0.5f, 0.5f }, 0.5 },
                      PlaneCase { "corner", { 1, 1, 1 }, { 0.5f, 0.5f, 0.5f }, 0.5 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(model_split, capNormalsFaceOutOfEachHalf)
{
    SR3DSplit split(unitCube, CIwFMat::g_Identity, { 0, 1, 0 }, { 0, 0.5f, 0 });
    ASSERT_TRUE(split.split(false));
    const size_t lowerOpen = split.negVerts.size(), upperOpen = split.posVerts.size();
    split.closeMeshes();
    ASSERT_GT(split.negVerts.size(), lowerOpen);
    for (size_t i = lowerOpen; i < split.negNorms.size(); ++i)
        EXPECT_EQ(split.negNorms[i], CIwFVec3(0, 1, 0));
    for (size_t i = upperOpen; i < split.posNorms.size(); ++i)
        EXPECT_EQ(split.posNorms[i], CIwFVec3(0, -1, 0));
}

TEST(model_split, downwardNormalFrameIsARotation)
{
    SR3DSplit split(unitCube, CIwFMat::g_Identity, { 0, -1, 0 }, { 0, 0.5f, 0 });
    const CIwFMat& f = split.frame();
    const float det = f.GetRow(0) * (f.GetRow(1) ^ f.GetRow(2));
    EXPECT_FLOAT_EQ(det, 1.0f);
    EXPECT_EQ(split.calcSide({ 0, 0.9f, 0 }), -1);
    EXPECT_EQ(split.calcSide({ 0, 0.1f, 0 }), 1);
    EXPECT_EQ(split.calcSide({ 0.3f, 0.5f, 0.7f }), 0);
}

TEST(model_split, modelMatrixPlacesTheMeshInTheWorld)
{
    // The cube stands at y 10..11 in the world; the world plane y = 10.5 halves it, and the
    // halves come back in the mesh's own coordinates.
    SR3DSplit split(unitCube, CIwFMat::translation({ 0, 10, 0 }), { 0, 1, 0 }, { 0, 10.5f, 0 });
    ASSERT_TRUE(split.split(false));
    for (const CIwFVec3& v : split.negVerts)
        EXPECT_LE(v.y, 0.5f + 1e-6f);
    for (const CIwFVec3& v : split.posVerts)
        EXPECT_GE(v.y, 0.5f - 1e-6f);
}

TEST(model_split, zeroNormalIsRefused)
{
    SR3DSplit split(unitCube, CIwFMat::g_Identity, { 0, 0, 0 }, { 0, 0.5f, 0 });
    EXPECT_FALSE(split.hasPlane());
    EXPECT_FALSE(split.split(true));
    split.closeMeshes();
    EXPECT_TRUE(split.negVerts.empty());
    EXPECT_TRUE(split.posVerts.empty());
}

TEST(model_split, planeMissingTheMeshLeavesOneHalfEmpty)
{
    for (float y : { 2.0f, -1.0f, 1.0f }) {
        SR3DSplit split(unitCube, CIwFMat::g_Identity, { 0, 1, 0 }, { 0, y, 0 });
        EXPECT_FALSE(split.split(true)) << y;
        // The whole cube lies on one side; touching (y = 1) drops nothing but the top face.
        EXPECT_TRUE(split.negVerts.empty() != split.posVerts.empty()) << y;
        EXPECT_TRUE(split.sectionContours.empty());
        EXPECT_TRUE(split.outlinePoints.empty());
    }
}

TEST(model_split, vertexOnThePlaneSplitsWithoutAQuad)
{
    // u0 on the plane, u1 below, u2 above.
    const SR3Dmesh tri = modeltest::triangleList({ { 0, 0, 0 }, { 1, -1, 0 }, { 1, 1, 0 } });
    SR3DSplit split(tri, CIwFMat::g_Identity, { 0, 1, 0 }, { 0, 0, 0 });
    ASSERT_TRUE(split.split(false));
    const CIwFVec3 cut { 1, 0, 0 };
    ASSERT_EQ(split.negVerts.size(), 3u);
    ASSERT_EQ(split.posVerts.size(), 3u);
    EXPECT_EQ(split.negVerts[0], CIwFVec3(0, 0, 0));
    EXPECT_EQ(split.negVerts[1], CIwFVec3(1, -1, 0));
    EXPECT_EQ(split.negVerts[2], cut);
    EXPECT_EQ(split.posVerts[0], CIwFVec3(0, 0, 0));
    EXPECT_EQ(split.posVerts[1], cut);
    EXPECT_EQ(split.posVerts[2], CIwFVec3(1, 1, 0));
    ASSERT_EQ(split.sectionPoints.size(), 2u);
    EXPECT_EQ(split.sectionPoints[0], CIwFVec3(0, 0, 0));
    EXPECT_EQ(split.sectionPoints[1], cut);
}

TEST(model_split, triangleWithAnEdgeInThePlaneGoesWholeToItsThirdVertexSide)
{
    const SR3Dmesh tris = modeltest::triangleList({
        { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 },     // edge (0, 1) on the plane, above
        { 0, 0, 1 }, { 1, 0, 1 }, { 0.5f, 0, 2 },  // in the plane: dropped
        { 0, -1, 0 }, { 0, 0, 5 }, { 1, 0, 5 },    // edge (1, 2) on the plane, below
    });
    SR3DSplit split(tris, CIwFMat::g_Identity, { 0, 1, 0 }, { 0, 0, 0 });
    ASSERT_TRUE(split.split(false));
    EXPECT_EQ(split.posVerts.size(), 3u);
    EXPECT_EQ(split.negVerts.size(), 3u);
    ASSERT_EQ(split.sectionPoints.size(), 4u);
    EXPECT_EQ(split.sectionPoints[0], CIwFVec3(0, 0, 0));
    EXPECT_EQ(split.sectionPoints[1], CIwFVec3(1, 0, 0));
    EXPECT_EQ(split.sectionPoints[2], CIwFVec3(0, 0, 5));
    EXPECT_EQ(split.sectionPoints[3], CIwFVec3(1, 0, 5));
}

TEST(model_split, quadWithEqualDiagonalsSplitsAlongTheSecond)
{
    std::vector<CIwFVec3> verts;
    std::vector<uint32_t> indices;
    std::vector<CIwFVec3> norms;
    SR3DSplit::MeshAdapter adapter(&verts, &indices, &norms, false);
    const CIwFVec3 q[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 } };
    for (const CIwFVec3& p : q)
        adapter.addVert(p);
    SR3DSplit split(unitCube, CIwFMat::g_Identity, { 0, 1, 0 }, { 0, 0.5f, 0 });
    split.tessellateQuad(adapter);
    ASSERT_EQ(indices.size(), 6u);
    const CIwFVec3 want[6] = { q[3], q[0], q[1], q[1], q[2], q[3] };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(verts[indices[i]], want[i]) << i;
    EXPECT_EQ(verts.size(), indices.size());

    // A shorter first diagonal is taken instead.
    verts.clear();
    indices.clear();
    const CIwFVec3 r[4] = { { 0, 0, 0 }, { 2, 0, 0 }, { 1, 0, 1 }, { -1, 0, 1 } };
    for (const CIwFVec3& p : r)
        adapter.addVert(p);
    split.tessellateQuad(adapter);
    const CIwFVec3 want2[6] = { r[0], r[1], r[2], r[0], r[2], r[3] };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(verts[indices[i]], want2[i]) << i;
}

TEST(model_split, sharedEdgeGetsTheSameCutWhicheverSideComesFirst)
{
    const CIwFVec3 low { 0.1f, -0.3f, 0.7f }, high { 0.9f, 0.77f, 0.2f };
    // The two triangles that share the edge walk it in opposite directions.
    const SR3Dmesh pair = modeltest::triangleList({ low, high, { 0, 1, 0 }, high, low, { 0, -1, 1 } });
    SR3DSplit split(pair, CIwFMat::rotationX(0.3f), { 0.2f, 0.9f, 0.1f }, { 0, 0.1f, 0.3f });
    ASSERT_TRUE(split.split(false));
    CIwFVec3 a, am, b, bm;
    split.splitEdge(low, high, a, am);
    split.splitEdge(low, high, b, bm);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    // Both triangles' section segments hold that one cut point bit for bit.
    int hits = 0;
    for (const CIwFVec3& p : split.sectionPoints)
        hits += std::memcmp(&p, &a, sizeof p) == 0;
    EXPECT_EQ(hits, 2);
}

TEST(model_split, openSectionGivesAContinuousOutlineAndNoContour)
{
    // The cube's faces z = 0, z = 1 and x = 0: an open U whose section is an open chain.
    std::vector<CIwFVec3> corners(unitCube.verts.begin(), unitCube.verts.begin() + 12);
    corners.insert(corners.end(), unitCube.verts.begin() + 24, unitCube.verts.begin() + 30);
    const SR3Dmesh open = modeltest::triangleList(corners);
    SR3DSplit split(open, CIwFMat::g_Identity, { 0, 1, 0 }, { 0, 0.5f, 0 });
    ASSERT_TRUE(split.split(true));
    EXPECT_TRUE(split.sectionContours.empty());
    ASSERT_EQ(split.outlineCounts.size(), 1u);
    ASSERT_EQ(size_t(split.outlineCounts[0]), split.outlinePoints.size());
    ASSERT_GE(split.outlinePoints.size(), 4u);
    // One continuous walk from one open end to the other: consecutive points are close, every
    // point is on the plane, and the walk covers the three faces.
    float length = 0.0f;
    for (size_t i = 1; i < split.outlinePoints.size(); ++i) {
        const float step = SR3DSplit::proDist(split.outlinePoints[i - 1], split.outlinePoints[i]);
        EXPECT_LE(step, 1.0f + 1e-5f);
        length += step;
    }
    for (const CIwFVec3& p : split.outlinePoints)
        EXPECT_NEAR(p.y, 0.5f, 1e-6f);
    EXPECT_NEAR(length, 3.0f, 1e-4f);
    EXPECT_NEAR(split.outlinePoints.front().x, 1.0f, 1e-6f);
    EXPECT_NEAR(split.outlinePoints.back().x, 1.0f, 1e-6f);
}

TEST(model_split, closedSectionOutlineRepeatsItsFirstPoint)
{
    SR3DSplit split(unitCube, CIwFMat::g_Identity, { 0, 1, 0 }, { 0, 0.5f, 0 });
    ASSERT_TRUE(split.split(true));
    ASSERT_EQ(split.outlineCounts.size(), 1u);
    ASSERT_EQ(size_t(split.outlineCounts[0]), split.outlinePoints.size());
    EXPECT_EQ(split.outlinePoints.front(), split.outlinePoints.back());
    ASSERT_EQ(split.sectionContours.size(), 1u);
    EXPECT_EQ(split.sectionContours[0].size() / 2 + 1, split.outlinePoints.size());
}

// Cuts along edges and corners of the mesh: through a cube's vertical edges after turning it an
// eighth (the corners land within rounding of the plane, not on it), and along the diagonal of its
// top and bottom faces (edges lying in the plane with a triangle on each side). Each half must
// close without slivers, with the cap covering the whole section.
TEST(model_split, cutsAlongEdgesAndCornersGiveClosedHalvesWithoutSlivers)
{
    ASSERT_TRUE(t3dtest::haveProgram("admesh"));
    struct EdgeCase {
        const char* name;
        CIwFMat matrix;
        // The plane in the cube's own coordinates; the cut gets it placed in the world.
        CIwFVec3 normal;
        CIwFVec3 point;
    };
    const float r = std::sqrt(0.5f);
    const CIwFMat eighth = CIwFMat::rotationY(float(M_PI / 4));
    const EdgeCase cases[] = {
        { "turnedThroughEdges", eighth, { r, 0, r }, { 1, 0, 0 } },
        { "turnedAndMovedThroughEdges", eighth * CIwFMat::translation({ 37.3f, 2, -18.1f }), { r, 0, r }, { 1, 0, 0 } },
        { "alongFaceDiagonals", CIwFMat::g_Identity, { r, -r, 0 }, { 0, 0, 0 } },
        { "turnedQuarterAlongFaceDiagonals", CIwFMat::rotationZ(float(M_PI / 2)), { r, -r, 0 }, { 0, 0, 0 } },
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CIwFVec3 origin = c.matrix.TransformVec({ 0, 0, 0 });
        SR3DSplit split(unitCube, c.matrix, c.matrix.TransformVec(c.normal) - origin, c.matrix.TransformVec(c.point));
        ASSERT_TRUE(split.split(false));
        ASSERT_EQ(split.sectionContours.size(), 1u);
        split.closeMeshes();
        const SR3Dmesh lower = split.negativeMesh(unitCube);
        const SR3Dmesh upper = split.positiveMesh(unitCube);
        EXPECT_NEAR(checkClosed(lower, std::string(c.name) + "-lower").volume, 0.5, 1e-3);
        EXPECT_NEAR(checkClosed(upper, std::string(c.name) + "-upper").volume, 0.5, 1e-3);
        for (const SR3Dmesh* half : { &lower, &upper })
            for (size_t i = 0; i + 2 < half->verts.size(); i += 3) {
                const CIwFVec3& a = half->verts[i];
                const float area = ((half->verts[i + 1] - a) ^ (half->verts[i + 2] - a)).GetLength() / 2;
                EXPECT_GT(area, 1e-4f) << "triangle " << i / 3 << " is a sliver";
            }
    }
}
