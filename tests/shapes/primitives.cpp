#include <algorithm>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "shapes/SR3Dshapes.h"

namespace {

constexpr unsigned kPrimitivesColour = 0xff123456;

}  // namespace

TEST(shapes_primitives, cuboidOfOneDivisionIsThirtySixCornersWithOutwardFaces)
{
    const SR3Dmesh m = SR3Dshapes::cuboid({ 0, 0, 0 }, { 1, 2, 3 }, 1, kPrimitivesColour, false);
    EXPECT_EQ(m.name, "Cuboid");
    EXPECT_EQ(m.idType, 0u);
    EXPECT_EQ(m.material.ambient, kPrimitivesColour);
    EXPECT_EQ(m.material.diffuse, kPrimitivesColour);
    ASSERT_EQ(m.verts.size(), 36u);
    ASSERT_EQ(m.drawCount, 36u);
    for (uint32_t i = 0; i < 36; ++i)
        EXPECT_EQ(m.indices[i], i);
    const std::vector<CIwFVec3> face0 { { -1, 2, -3 }, { 1, 2, -3 }, { 1, -2, -3 },
                                        { -1, 2, -3 }, { 1, -2, -3 }, { -1, -2, -3 } };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m.verts[i], face0[i]) << i;
        EXPECT_EQ(m.norms[i], CIwFVec3(0, 0, -1)) << i;
    }
    EXPECT_EQ(m.box.min, CIwFVec3(-1, -2, -3));
    EXPECT_EQ(m.box.max, CIwFVec3(1, 2, 3));
    // Every face's normal points away from the centre.
    for (size_t i = 0; i < 36; ++i)
        EXPECT_GT(m.norms[i] * m.verts[i], 0.0f) << i;
    EXPECT_EQ(SR3Dshapes::cuboid({ 0, 10, 0 }, { 10, 10, 10 }, 30, kPrimitivesColour, false).verts.size(), 32400u);
}

TEST(shapes_primitives, cuboidStripGivesEachFaceItsSixthOfTheImage)
{
    const SR3Dmesh m = SR3Dshapes::cuboid({ 0, 0, 0 }, { 1, 1, 1 }, 1, kPrimitivesColour, true);
    ASSERT_EQ(m.uvs.size(), 36u);
    // Face 1 (x = +1): corners p0, p1, p2 are vertices 6, 7, 8 and p3 is vertex 11.
    EXPECT_EQ(m.verts[6], CIwFVec3(1, 1, -1));
    EXPECT_EQ(m.uvs[6], CIwFVec2(0.33333334f, 0));
    EXPECT_EQ(m.uvs[7], CIwFVec2(0.16666667f, 0));
    EXPECT_EQ(m.uvs[8], CIwFVec2(0.16666667f, 1));
    EXPECT_EQ(m.uvs[11], CIwFVec2(0.33333334f, 1));
    // The last face ends exactly at the image's right edge and starts at the float 5/6 step.
    EXPECT_EQ(m.uvs[30], CIwFVec2(1, 0));
    EXPECT_EQ(m.uvs[31], CIwFVec2(0.83333337f, 0));
    const SR3Dmesh plain = SR3Dshapes::cuboid({ 0, 0, 0 }, { 1, 1, 1 }, 1, kPrimitivesColour, false);
    EXPECT_EQ(plain.uvs[6], CIwFVec2(1, 0));
    EXPECT_EQ(plain.uvs[8], CIwFVec2(0, 1));
}

TEST(shapes_primitives, panelSubdividesRowsOuterColumnsInner)
{
    std::vector<CIwFVec3> v, n;
    std::vector<CIwFVec2> uv;
    SR3Dshapes::createPanel(v, n, uv, 2, 1, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0 }, { 1, 1 });
    ASSERT_EQ(v.size(), 12u);
    const std::vector<CIwFVec3> first { { 0, 0, 0 }, { 0.5f, 0, 0 }, { 0.5f, 1, 0 },
                                        { 0, 0, 0 }, { 0.5f, 1, 0 }, { 0, 1, 0 } };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(v[i], first[i]) << i;
    for (const CIwFVec3& normal : n)
        EXPECT_EQ(normal, CIwFVec3(0, 0, 1));
    // Cells share the texture continuously: the shared edge has one u value.
    EXPECT_EQ(uv[1], CIwFVec2(0.5f, 0));
    EXPECT_EQ(uv[6], CIwFVec2(0.5f, 0));
    EXPECT_EQ(uv[0], CIwFVec2(1, 0));
    EXPECT_EQ(uv[7], CIwFVec2(0, 0));

    SR3Dshapes::createPanel(v, n, uv, 0, 3, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0 }, { 1, 1 });
    EXPECT_EQ(v.size(), 12u);
    EXPECT_EQ(SR3Dshapes::cuboid({ 0, 0, 0 }, { 1, 1, 1 }, 0, kPrimitivesColour, false).drawCount, 0u);
}

TEST(shapes_primitives, wedgeAndPyramidStandOnTheirBase)
{
    const SR3Dmesh w = SR3Dshapes::wedge({ 0, 0, 0 }, { 10, 10, 10 }, 1, kPrimitivesColour);
    EXPECT_EQ(w.name, "Wedge");
    EXPECT_EQ(w.idType, 6u);
    // Three square panels of two triangles, two triangular ends of one: a triangle whose corners
    // coincide is never made.
    ASSERT_EQ(w.verts.size(), 24u);
    EXPECT_EQ(w.verts[18], CIwFVec3(-10, 0, -10));
    EXPECT_EQ(w.verts[19], CIwFVec3(0, 10, -10));
    EXPECT_EQ(w.verts[20], CIwFVec3(10, 0, -10));
    EXPECT_EQ(w.norms[18], CIwFVec3(0, 0, -1));
    EXPECT_EQ(w.verts[21], CIwFVec3(10, 0, 10));
    EXPECT_EQ(w.norms[0], CIwFVec3(0, -1, 0));
    EXPECT_EQ(w.box.min, CIwFVec3(-10, 0, -10));
    EXPECT_EQ(w.box.max, CIwFVec3(10, 10, 10));

    const SR3Dmesh p = SR3Dshapes::pyramid({ 0, 0, 0 }, { 10, 20, 10 }, 1, kPrimitivesColour);
    EXPECT_EQ(p.name, "Pyramid");
    EXPECT_EQ(p.idType, 18u);
    EXPECT_EQ(p.verts[8], CIwFVec3(0, 20, 0));
    EXPECT_EQ(p.box.min, CIwFVec3(-10, 0, -10));
    EXPECT_EQ(p.box.max, CIwFVec3(10, 20, 10));
}

// The segment helper the profile builders use: the unit normal on the segment's left, and none
// for a segment of no length.
TEST(shapes_primitives, segmentNormalIsItsUnitLeftPerpendicular)
{
    const struct {
        CIwFVec2 from, to, normal;
    } cases[] = {
        { { 0, 0 }, { 2, 0 }, { 0, 1 } },
        { { 1, 1 }, { 1, -2 }, { 1, 0 } },
        { { 1, 1 }, { 1, 1 }, { 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SR3Dshapes::dot(c.from, c.to), c.normal) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
}

// Angles between directions are unsigned and do not depend on the vectors' lengths.
TEST(shapes_primitives, angleBetweenDirectionsIsUnsignedWhateverTheirLengths)
{
    EXPECT_FLOAT_EQ(SR3Dshapes::length2D({ 3, 4 }), 5.0f);
    EXPECT_NEAR(SR3Dshapes::angleBetweenTwoVectors2D({ 1, 0 }, { -1, 0 }), 3.1415927f, 1e-6f);
    EXPECT_NEAR(SR3Dshapes::angleBetweenTwoVectors2D({ 1, 0 }, { 0, -2 }), 1.5707964f, 1e-6f);
    EXPECT_NEAR(SR3Dshapes::angleBetweenTwoVectors2D({ 1, 0 }, { 0, 2 }), 1.5707964f, 1e-6f);
    EXPECT_EQ(SR3Dshapes::angleBetweenTwoVectors2D({ 3, 3 }, { 0.5f, 0.5f }), 0.0f);
    EXPECT_NEAR(SR3Dshapes::angleBetweenTwoVectors2D({ 3, 3 }, { -0.5f, -0.5f }), 3.1415927f, 1e-6f);
}

// The solids with an edge drawn to a point (the pyramid's apex, the wedge's ridge) put every
// vertex of that point at one place: points a rounding apart would leave slivers of triangles
// between them, which a cut through the point turns into folds that the booleans refuse.
TEST(shapes_primitives, collapsedEdgesMeetInOnePoint)
{
    struct Case {
        const char* name;
        SR3Dmesh mesh;
    };
    const Case cases[] = {
        { "pyramid", SR3Dshapes::pyramid({ 0, 0, 0 }, { 10, 20, 10 }, 30, 0xff808080) },
        { "pyramid off centre", SR3Dshapes::pyramid({ 3.7f, 1.3f, -2.9f }, { 7.1f, 13.3f, 9.7f }, 30, 0xff808080) },
        { "wedge", SR3Dshapes::wedge({ 0, 0, 0 }, { 10, 10, 10 }, 30, 0xff808080) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CIwFVec3> points = c.mesh.verts;
        std::sort(points.begin(), points.end(), [](const CIwFVec3& a, const CIwFVec3& b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        });
        points.erase(std::unique(points.begin(), points.end()), points.end());
        int nearPairs = 0;
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j = i + 1; j < points.size() && points[j].x - points[i].x < 1e-4f; ++j)
                nearPairs += (points[j] - points[i]).GetLength() < 1e-4f;
        EXPECT_EQ(nearPairs, 0) << "distinct vertices a rounding apart";
    }
}
