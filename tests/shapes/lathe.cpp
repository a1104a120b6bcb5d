#include <cmath>

#include <gtest/gtest.h>

#include "shapes/SR3Dshapes.h"

namespace {

constexpr unsigned kLatheColour = 0xff00ff00;

std::vector<CIwFVec2> cylinderProfile(float r, float h, int segments)
{
    std::vector<CIwFVec2> p;
    SR3Dshapes::lineDivs(p, { 0, h }, { r, h }, segments);
    SR3Dshapes::lineDivs(p, { r, h }, { r, 0 }, segments);
    SR3Dshapes::lineDivs(p, { r, 0 }, { 0, 0 }, segments);
    return p;
}

}  // namespace

TEST(shapes_lathe, fourSegmentCylinderProfileNormalsAndCounts)
{
    std::vector<CIwFVec2> profile = cylinderProfile(10, 20, 4);
    const std::vector<CIwFVec2> expected { { 0, 20 }, { 2.5f, 20 }, { 5, 20 }, { 7.5f, 20 }, { 10, 20 },
                                           { 10, 20 }, { 10, 15 }, { 10, 10 }, { 10, 5 }, { 10, 0 },
                                           { 10, 0 }, { 7.5f, 0 }, { 5, 0 }, { 2.5f, 0 }, { 0, 0 } };
    ASSERT_EQ(profile, expected);
    std::vector<CIwFVec2> normals;
    SR3Dshapes::calcPathNormals(profile, normals, 0.0f, true);
    ASSERT_EQ(profile.size(), 15u);  // no corner survives: the rim points are already doubled
    ASSERT_EQ(normals.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        const CIwFVec2 want = i <= 4 ? CIwFVec2 { 0, 1 } : (i <= 9 ? CIwFVec2 { 1, 0 } : CIwFVec2 { 0, -1 });
        EXPECT_NEAR(normals[i].x, want.x, 1e-6f) << i;
        EXPECT_NEAR(normals[i].y, want.y, 1e-6f) << i;
    }

    const SR3Dmesh m = SR3Dshapes::cylinder({ 0, 0, 0 }, 10, 20, kLatheColour, 4);
    EXPECT_EQ(m.name, "Cylinder");
    EXPECT_EQ(m.idType, 1u);
    EXPECT_EQ(m.verts.size(), 75u);
    // 12 faced ring pairs of 4 steps, two triangles a step, but the pairs at the two cap centres
    // have one: the triangle with two corners on the axis would have no area.
    EXPECT_EQ(m.indices.size(), 288u - 2u * 4u * 3u);
    EXPECT_EQ(m.drawCount, 264u);
    EXPECT_EQ(m.edges.size(), 384u);
    EXPECT_EQ(m.edgeCount, 384);
    ASSERT_EQ(m.uvs.size(), 75u);
    const float us[5] = { 0, 0.25f, 0.5f, 0.75f, 0.9999f };
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(m.uvs[j], CIwFVec2(us[j], 0)) << j;         // top ring
        EXPECT_EQ(m.uvs[70 + j], CIwFVec2(us[j], 1)) << j;    // bottom ring
    }
    // With start angle 0 the first vertex of a ring lies on the +z side of the axis.
    EXPECT_EQ(m.verts[5], CIwFVec3(0, 20, 2.5f));
}

TEST(shapes_lathe, ringsStartOnPlusZAndBoxesSpanTheSolid)
{
    const SR3Dmesh m = SR3Dshapes::cylinder({ 1, 2, 3 }, 10, 20, kLatheColour, 60);
    EXPECT_NEAR(m.box.min.x, -9, 1e-4f);
    EXPECT_NEAR(m.box.max.x, 11, 1e-4f);
    EXPECT_NEAR(m.box.min.z, -7, 1e-4f);
    EXPECT_NEAR(m.box.max.z, 13, 1e-4f);
    EXPECT_EQ(m.box.min.y, 2.0f);
    EXPECT_EQ(m.box.max.y, 22.0f);
    // Ring 1 is the point (1/6 of the radius, 20).
    EXPECT_NEAR(m.verts[61].x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.verts[61].z, 3.0f + 10.0f / 60.0f, 1e-5f);
}

TEST(shapes_lathe, degenerateInputGivesAnEmptyMesh)
{
    struct Case {
        const char* what;
        SR3Dmesh mesh;
    };
    const Case cases[] = {
        { "one point", SR3Dshapes::lathe("L", SR3Dmesh::ID_CONE, {}, kLatheColour, { { 1, 1 } }, 0, 8, 0, 1, true, 0, {},
                                         {}, 0) },
        { "no segments", SR3Dshapes::cylinder({}, 10, 20, kLatheColour, 0) },
        { "no sides", SR3Dshapes::torus({}, 20, 5, kLatheColour, 0, 12) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mesh.drawCount, 0u) << c.what;
        EXPECT_TRUE(c.mesh.verts.empty()) << c.what;
    }
}

TEST(shapes_lathe, coneTubeAndDomeProfiles)
{
    // Cone: 122 profile points, the rim point twice (one hard edge), so 122 rings of 61.
    const SR3Dmesh cone = SR3Dshapes::cone({ 0, 0, 0 }, 10, 20, kLatheColour, 0, 60, 60);
    EXPECT_EQ(cone.name, "Cone");
    EXPECT_EQ(cone.idType, 4u);
    EXPECT_EQ(cone.verts.size(), 122u * 61u);
    // The tip and the centre of the base are on the axis: one triangle a step there.
    EXPECT_EQ(cone.indices.size(), 120u * 60u * 6u - 2u * 60u * 3u);
    for (size_t k = 0; k < cone.indices.size(); k += 3) {
        const CIwFVec3 a = cone.verts[cone.indices[k]], b = cone.verts[cone.indices[k + 1]],
                       c = cone.verts[cone.indices[k + 2]];
        ASSERT_FALSE(a == b || b == c || c == a) << "triangle " << k / 3 << " has no area";
    }
    // Tube: top and bottom get 15 divisions, the walls 60: 16 + 61 + 16 + 61 points, all corners
    // already doubled, the closing pair (last two points) still faced.
    const SR3Dmesh tube = SR3Dshapes::tube({ 0, 0, 0 }, 6.6666665f, 10, 20, kLatheColour, 60);
    EXPECT_EQ(tube.verts.size(), 154u * 61u);
    EXPECT_EQ(tube.indices.size(), (153u - 3u) * 60u * 6u);
    // Dome: the base point (0, 0), the arc from (-r, 0) up, the pole; the turn at the rim is a
    // corner, so the base ring has the downward normal.
    const SR3Dmesh dome = SR3Dshapes::sphere({ 0, 0, 0 }, 10, kLatheColour, 0.5f, 30, 60, false);
    EXPECT_EQ(dome.name, "Sphere");
    EXPECT_EQ(dome.idType, 2u);
    EXPECT_EQ(dome.verts.size(), (1u + 1u + 30u + 1u) * 61u);
    EXPECT_NEAR(dome.norms[0].y, -1.0f, 1e-6f);
    EXPECT_NEAR(dome.norms[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(dome.box.min.y, 0.0f, 1e-6f);
    EXPECT_NEAR(dome.box.max.y, 10.0f, 1e-6f);
}

TEST(shapes_lathe, torusCornersDoubleBelowThirteenSides)
{
    struct Case {
        int sides;
        size_t rings;
    };
    // 33 points without corners; with 12 sides every middle point turns by more than half a radian
    // and is doubled: 13 + 11 points.
    for (const Case c : { Case { 32, 33 }, Case { 12, 24 } }) {
        const SR3Dmesh t = SR3Dshapes::torus({ 0, 0, 0 }, 20, 5, kLatheColour, c.sides, 16);
        EXPECT_EQ(t.name, "Torus");
        EXPECT_EQ(t.idType, 10u);
        EXPECT_EQ(t.verts.size(), c.rings * 17u) << c.sides;
        // Outward normals: from the tube's centre circle towards the vertex.
        for (size_t i = 0; i < t.verts.size(); ++i) {
            const CIwFVec3 p = t.verts[i];
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            const CIwFVec3 centre { p.x * 20 / r, 0, p.z * 20 / r };
            EXPECT_GT((p - centre) * t.norms[i], 0.0f) << c.sides << " " << i;
        }
    }
    // Wrap mode gives the torus's first and last point the same normal.
    const SR3Dmesh t32 = SR3Dshapes::torus({ 0, 0, 0 }, 20, 5, kLatheColour, 32, 16);
    EXPECT_NEAR(t32.norms[0].y, t32.norms[t32.norms.size() - 1].y, 1e-6f);
}

TEST(shapes_lathe, springRisesOverItsTurnsAndTexturesPastOne)
{
    const SR3Dmesh s = SR3Dshapes::spring({ 0, 0, 0 }, 20, 30, 3, 2, kLatheColour, 16, 60);
    EXPECT_EQ(s.name, "Spring");
    EXPECT_EQ(s.idType, 3u);
    const size_t ring = 181;
    ASSERT_EQ(s.verts.size() % ring, 0u);
    EXPECT_NEAR(s.uvs[179].x, 179.0f / 60.0f, 1e-4f);
    EXPECT_EQ(s.uvs[180].x, 0.9999f);
    // The seam vertex ends the last turn: the first ring's start height plus the whole rise.
    EXPECT_NEAR(s.verts[180].y - s.verts[0].y, 30.0f, 1e-3f);
    EXPECT_NEAR(s.verts[90].y - s.verts[0].y, 15.0f, 1e-3f);
}

TEST(shapes_lathe, sphereTextureModeOneAndInsideFacing)
{
    const SR3Dmesh out = SR3Dshapes::sphere({ 0, 0, 0 }, 10, kLatheColour, 0, 8, 8, false);
    ASSERT_FALSE(out.uvs.empty());
    // All rings but the top pole's have a negative angle: v is 0.9999, the pole 0.
    EXPECT_EQ(out.uvs[9].y, 0.9999f);
    EXPECT_EQ(out.uvs.back().y, 0.0f);
    const SR3Dmesh in = SR3Dshapes::sphere({ 0, 0, 0 }, 10, kLatheColour, 0, 8, 8, true);
    for (size_t i = 0; i < out.verts.size(); ++i) {
        EXPECT_GE(out.norms[i] * out.verts[i], -1e-4f) << i;
        EXPECT_LE(in.norms[i] * in.verts[i], 1e-4f) << i;
    }
}
