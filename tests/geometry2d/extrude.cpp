/*
 * Extrudes flat contours into solids and checks the triangles by their geometry. Contours go
 * through pathOf into a LinearPath, extrudePath hands that to the tessellator, and the resulting
 * Prism is judged by normals, winding and signed volume. A design point (x, y) lands at scene (x,
 * z), with the height along y. Further cases look at the steps before the solid: orientation,
 * unions and the flattening of Bezier contours.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "geometry2d/extrude.h"
#include "tests/geometry2d/GeometryTestUtil.h"

using geotest::faceNormal;
using geotest::signedVolume;
using geotest::square;

namespace {

// Three consecutive entries make a triangle, and nrm runs parallel to pos: corner k of triangle t
// is entry 3 * t + k in both.
struct Prism {
    std::vector<CIwFVec3> pos;
    std::vector<CIwFVec3> nrm;
};

// The path comes in by value, so a test can extrude it twice, with and without unite, from the
// same state.
Prism extrudePath(LinearPath path, float h, bool unite, bool topCap = true, CIwFVec3 base = { 0, 0, 0 })
{
    Prism p;
    extrude::tessLinearPath(path, &p.pos, &p.nrm, base, { 0, h, 0 }, unite, topCap);
    return p;
}

LinearPath pathOf(std::initializer_list<LinearContour> contours)
{
    LinearPath p;
    for (const LinearContour& c : contours)
        p.append(c);
    return p;
}

// Every stored normal agrees with the winding of its triangle (right-hand rule). The tessellator
// may emit zero-area triangles that stitch collinear points; they have no winding to check.
void expectNormalsMatchWinding(const Prism& p)
{
    for (size_t t = 0; t < p.pos.size() / 3; ++t) {
        const CIwFVec3 geo = faceNormal(p.pos, t);
        if (geo.IsZero())
            continue;
        for (size_t k = 0; k < 3; ++k) {
            const CIwFVec3& n = p.nrm[3 * t + k];
            // The dot product is near 1 when two unit vectors point the same way; a flipped
            // triangle gives about -1 and fails.
            EXPECT_GT(n * geo, 0.999f) << "triangle " << t;
        }
    }
}

size_t countNormal(const Prism& p, CIwFVec3 n)
{
    size_t c = 0;
    for (const CIwFVec3& v : p.nrm)
        c += (v - n).GetLength() < 1e-5f;
    return c;
}

// The normals of the wall triangles whose corners all lie in the scene box x0..x1, z0..z1.
std::vector<CIwFVec3> wallNormalsWithin(const Prism& p, float x0, float x1, float z0, float z1)
{
    std::vector<CIwFVec3> out;
    for (size_t t = 0; t < p.pos.size() / 3; ++t) {
        // Caps have a normal of y = 1 or -1, so an exact zero picks out the walls. The bounds are
        // inclusive: with x0 == x1 the box selects walls in that one plane.
        bool within = p.nrm[3 * t].y == 0.0f;
        for (size_t k = 0; k < 3; ++k) {
            const CIwFVec3& v = p.pos[3 * t + k];
            within = within && v.x >= x0 && v.x <= x1 && v.z >= z0 && v.z <= z1;
        }
        if (within)
            out.push_back(p.nrm[3 * t]);
    }
    return out;
}

}  // namespace

TEST(geometry2d_extrude, clockwiseSquareBecomesOutwardPrism)
{
    Prism p = extrudePath(pathOf({ square(0, 0, 10, false) }), 2, false);
    // 2 bottom + 2 top triangles, 4 walls of 6 vertices.
    ASSERT_EQ(p.pos.size(), 6u + 6u + 24u);
    ASSERT_EQ(p.nrm.size(), p.pos.size());
    EXPECT_EQ(countNormal(p, { 0, -1, 0 }), 6u);
    EXPECT_EQ(countNormal(p, { 0, 1, 0 }), 6u);
    // The bottom cap comes first, so entries 6 to 11 are the top cap, at the full height of 2.
    for (size_t i = 6; i < 12; ++i)
        EXPECT_EQ(p.pos[i].y, 2.0f);
    EXPECT_EQ(countNormal(p, { 0, 0, -1 }), 6u);
    EXPECT_EQ(countNormal(p, { 1, 0, 0 }), 6u);
    const std::vector<CIwFVec3> front = wallNormalsWithin(p, 0, 10, 0, 0);  // along design y = 0
    ASSERT_EQ(front.size(), 2u);
    for (const CIwFVec3& n : front)
        EXPECT_EQ(n, CIwFVec3(0, 0, -1));
    const std::vector<CIwFVec3> right = wallNormalsWithin(p, 10, 10, 0, 10);  // along design x = 10
    ASSERT_EQ(right.size(), 2u);
    for (const CIwFVec3& n : right)
        EXPECT_EQ(n, CIwFVec3(1, 0, 0));
    expectNormalsMatchWinding(p);
    // 10 * 10 * 2 = 200; the sign follows the winding, so an inside-out prism would give -200.
    EXPECT_NEAR(signedVolume(p.pos), 200.0, 1e-3);
}

TEST(geometry2d_extrude, baseShiftsAndOpenTop)
{
    // Without the top cap, 6 bottom and 24 wall vertices remain. The base moves design (0, 0) to x
    // = 5, z = -2, and the open rim lies at y = 1 + 3 = 4.
    Prism p = extrudePath(pathOf({ square(0, 0, 10) }), 3, false, false, { 5, 1, -2 });
    ASSERT_EQ(p.pos.size(), 6u + 24u);
    EXPECT_EQ(countNormal(p, { 0, 1, 0 }), 0u);
    float minX = 1e9f, minZ = 1e9f, maxY = -1e9f;
    for (const CIwFVec3& v : p.pos) {
        minX = std::min(minX, v.x);
        minZ = std::min(minZ, v.z);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_EQ(minX, 5.0f);
    EXPECT_EQ(minZ, -2.0f);
    EXPECT_EQ(maxY, 4.0f);
}

TEST(geometry2d_extrude, ringHoleWallsFaceIntoTheHole)
{
    // Both squares run counter-clockwise, so the hole comes from the fill rule and not from
    // opposite orientations: what lies inside both contours counts as outside.
    LinearPath ring = pathOf({ square(0, 0, 10), square(3, 3, 4) });
    Prism p = extrudePath(ring, 1, false);
    EXPECT_NEAR(signedVolume(p.pos), 100.0 - 16.0, 1e-3);
    expectNormalsMatchWinding(p);
    // The hole's wall at design x = 3 faces +x, into the hole; the one at x = 7 faces -x.
    std::vector<CIwFVec3> hole = wallNormalsWithin(p, 3, 3, 3, 7);
    ASSERT_FALSE(hole.empty());
    for (const CIwFVec3& n : hole)
        EXPECT_EQ(n, CIwFVec3(1, 0, 0));
    std::vector<CIwFVec3> holeRight = wallNormalsWithin(p, 7, 7, 3, 7);
    ASSERT_FALSE(holeRight.empty());
    for (const CIwFVec3& n : holeRight)
        EXPECT_EQ(n, CIwFVec3(-1, 0, 0));

    // United, the inner square vanishes: only the outer walls remain.
    Prism u = extrudePath(ring, 1, true);
    EXPECT_NEAR(signedVolume(u.pos), 100.0, 1e-3);
    EXPECT_TRUE(wallNormalsWithin(u, 3, 7, 3, 7).empty());
}

TEST(geometry2d_extrude, overlapIsAHoleUnlessUnited)
{
    // The squares share a 5 by 5 patch. Left out of both, it gives 75 + 75 = 150; counted once,
    // 100 + 100 - 25 = 175. At height 1, volume equals area.
    LinearPath two = pathOf({ square(0, 0, 10), square(5, 5, 10) });
    Prism odd = extrudePath(two, 1, false);
    EXPECT_NEAR(signedVolume(odd.pos), 150.0, 1e-3);
    expectNormalsMatchWinding(odd);
    Prism united = extrudePath(two, 1, true);
    EXPECT_NEAR(signedVolume(united.pos), 175.0, 1e-3);
    expectNormalsMatchWinding(united);
}

TEST(geometry2d_extrude, leftmostContourDecidesTheReversal)
{
    struct Case {
        const char* name;
        bool outerCCW, innerCCW;
        bool outerReversed, innerReversed;
    };
    const Case cases[] = {
        { "outer clockwise: all reversed", false, true, true, true },
        { "outer counter-clockwise: none reversed", true, true, false, false },
        { "outer counter-clockwise, hole clockwise", true, false, false, false },
    };
    for (const Case& k : cases) {
        // The outer square is listed second, so the decision has to come from its leftmost point
        // and not from list order. The empty contour must keep its slot, so that indices in flat
        // still match the path.
        LinearPath path = pathOf({ square(3, 3, 4, k.innerCCW), square(0, 0, 10, k.outerCCW), LinearContour() });
        FlatContours flat;
        extrude::prepareLinearPath(path, flat);
        ASSERT_EQ(flat.size(), 3u) << k.name;
        EXPECT_TRUE(flat[2].empty());
        // A positive area means counter-clockwise. In the first case the outer square gives false
        // != true, so positive, and the inner one true != true, so negative.
        EXPECT_EQ(polyArea(flat[1]) > 0, k.outerCCW != k.outerReversed) << k.name;
        EXPECT_EQ(polyArea(flat[0]) > 0, k.innerCCW != k.innerReversed) << k.name;
        EXPECT_EQ(path.contours[1].shoelace() > 0, k.outerCCW) << "the path itself is unchanged";
    }
}

TEST(geometry2d_extrude, floatsToPathGrowsTheBox)
{
    // Three pairs and a leftover 9, which must not stretch the box either. The empty list still
    // becomes a contour.
    FlatContours flat { { 0, 0, 4, 0, 4, 3, 9 }, {} };
    LinearPath out;
    extrude::floatsToPath(flat, out);
    ASSERT_EQ(out.contours.size(), 2u);
    EXPECT_EQ(out.contours[0].points.size(), 3u);  // the odd last float is ignored
    EXPECT_TRUE(out.contours[1].points.empty());
    EXPECT_EQ(out.box.max, CIwFVec2(4, 3));
}

TEST(geometry2d_extrude, unionOutlinesAndCleanUp)
{
    LinearPath two = pathOf({ square(0, 0, 10), square(5, 5, 10) });
    LinearPath u = extrude::getPathUnion(two, false, true);
    ASSERT_EQ(u.contours.size(), 1u);
    EXPECT_FLOAT_EQ(u.contours[0].shoelace(), 350.0f);

    LinearPath ring = pathOf({ square(0, 0, 10), square(3, 3, 4, false) });
    LinearPath outer = extrude::getPathUnion(ring, false, true);
    ASSERT_EQ(outer.contours.size(), 1u);
    EXPECT_FLOAT_EQ(outer.contours[0].shoelace(), 200.0f);
    // The second argument asks for holes instead of outer outlines. shoelace is twice the signed
    // area, and the 4 by 4 hole runs clockwise: -2 * 16 = -32.
    LinearPath holes = extrude::getPathUnion(ring, true, true);
    ASSERT_EQ(holes.contours.size(), 1u);
    EXPECT_FLOAT_EQ(holes.contours[0].shoelace(), -32.0f);
    // With the last argument off, the outer outline and the hole both come back.
    LinearPath raw = extrude::getPathUnion(ring, false, false);
    EXPECT_EQ(raw.contours.size(), 2u);

    LinearPath merged = extrude::getPathMerged(two);
    EXPECT_EQ(merged.contours.size(), 2u);
    LinearPath empty;
    EXPECT_TRUE(extrude::getPathUnion(empty, false, true).contours.empty());
    EXPECT_TRUE(extrude::getPathMerged(empty).contours.empty());
}

TEST(geometry2d_extrude, emptyPathAppendsNothing)
{
    Prism p;
    // A vertex already in the output shows that the call neither clears the vectors nor adds to
    // them here.
    p.pos.push_back({ 1, 2, 3 });
    p.nrm.push_back({ 0, 1, 0 });
    LinearPath empty;
    extrude::tessLinearPath(empty, &p.pos, &p.nrm, {}, { 0, 1, 0 }, false, true);
    EXPECT_EQ(p.pos.size(), 1u);
}

TEST(geometry2d_extrude, bezierSquareFlattensToItsCorners)
{
    BezierPath path;
    BezierContour sq;
    sq.createRectangle(boundingBox({ 0, 0 }, { 10, 10 }), 0);
    sq.closed = 0;  // the closing segment is taken whatever the flag says
    path.append(sq);
    BezierContour lone;
    lone.addPoint({ 50, 50 });
    path.append(lone);
    LinearPath out;
    extrude::tessBezierPath(path, out, 0.1f);
    ASSERT_EQ(out.contours.size(), 1u);
    // The closing segment ends on the first corner again, and that repeat is not stored: 4 points,
    // not 5.
    EXPECT_EQ(out.contours[0].points.size(), 4u);
    EXPECT_TRUE(out.contours[0].closed);
}

TEST(geometry2d_extrude, segmentsWithinToleranceAreSkipped)
{
    struct Case {
        float side;
        size_t points;
    };
    // A triangle whose first edge is exactly the tolerance long, or just longer.
    for (const Case& k : { Case { 0.5f, 2 }, Case { 0.5001f, 3 } }) {
        BezierPath path;
        BezierContour tri;
        tri.addPoint({ 0, 0 });
        // The other two edges are about 5 long, so this is the one that can be skipped. The
        // tolerance is inclusive: 0.5 is dropped, 0.5001 stays.
        tri.addPoint({ k.side, 0 });
        tri.addPoint({ 0, 5 });
        path.append(tri);
        LinearPath out;
        extrude::tessBezierPath(path, out, 0.5f);
        ASSERT_EQ(out.contours.size(), 1u);
        EXPECT_EQ(out.contours[0].points.size(), k.points) << "side " << k.side;
    }
}

TEST(geometry2d_extrude, curveSamplesAreClampedFromFourToTwenty)
{
    struct Case {
        float scale;
        size_t samples;
    };
    // An arch from (0, 0) to (16, 0) with legs of 12, 16, 12: n = 11.66 at scale 1, steps of 0.0857.
    for (const Case& k : { Case { 0.3f, 3 }, Case { 1.0f, 11 }, Case { 5.0f, 19 } }) {
        // Samples sit at multiples of 1 / n strictly inside the curve. Clamping to 4 gives 0.25,
        // 0.5 and 0.75, so 3; 11.66 gives 11, since 12 * 0.0857 passes 1; clamping to 20 gives 19.
        BezierPath path;
        BezierContour arch;
        arch.addPoint({ 0, 0 }, { 0, 0 }, { 0, 12 * k.scale });
        // Handles are offsets from their anchor. The zero outer handles make the way back
        // straight, so it adds no samples.
        arch.addPoint({ 16 * k.scale, 0 }, { 0, 12 * k.scale }, { 0, 0 });
        path.append(arch);
        LinearPath out;
        extrude::tessBezierPath(path, out, 0.001f);
        ASSERT_EQ(out.contours.size(), 1u);
        // Both anchors plus the samples; the repeated first anchor is dropped.
        EXPECT_EQ(out.contours[0].points.size(), 2 + k.samples) << "scale " << k.scale;
    }
}

TEST(geometry2d_extrude, bezierGlyphBecomesClosedOutwardSolid)
{
    // An "O": a smooth outer loop and a smooth inner loop, as a glyph reader would deliver it.
    LinearContour outerPoly, innerPoly;
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * 6.2831853f / 12.0f;
        outerPoly.addPoint({ 10 * std::cos(a), 10 * std::sin(a) });
        innerPoly.addPoint({ 5 * std::cos(-a), 5 * std::sin(-a) });
    }
    BezierPath glyph;
    glyph.append(BezierContour(outerPoly));
    glyph.append(BezierContour(innerPoly));
    LinearPath flat;
    extrude::tessBezierPath(glyph, flat, 0.2f);
    Prism p = extrudePath(flat, 4, false);
    expectNormalsMatchWinding(p);
    const double vol = signedVolume(p.pos);
    // The ring holds 942.5, with 2 percent allowed. Straight sides between the 12 points would
    // give 3 * 75 * 4 = 900 and fail, so the check depends on the smooth curves too.
    EXPECT_NEAR(vol, 4 * 3.14159 * (100 - 25), 4 * 3.14159 * 75 * 0.02);
}

TEST(geometry2d_extrude, mixedOrientationsStillFaceOutward)
{
    // The leftmost contour runs counter-clockwise, so nothing is reversed, but the larger shape
    // beside it runs clockwise and makes the total area negative: the tessellator mirrors its
    // output, and the prism must still come out facing outward.
    for (bool unite : { false, true }) {
        // The signed areas are 4 and -100, which gives the negative total of -96.
        LinearPath path = pathOf({ square(0, 0, 2), square(10, 0, 10, false) });
        Prism p = extrudePath(path, 2, unite);
        expectNormalsMatchWinding(p);
        EXPECT_NEAR(signedVolume(p.pos), 2 * (4 + 100), 1e-3) << "unite " << unite;
        EXPECT_EQ(countNormal(p, { 0, -1, 0 }), countNormal(p, { 0, 1, 0 }));
    }
    LinearPath path = pathOf({ square(0, 0, 4), square(10, 0, 10, false) });
    LinearPath outers = extrude::getPathUnion(path, false, true);
    ASSERT_EQ(outers.contours.size(), 2u);
    for (const LinearContour& c : outers.contours)
        EXPECT_GT(c.shoelace(), 0.0f);
    // Neither square lies inside the other, so the clockwise one counts as a shape of its own and
    // not as a hole.
    EXPECT_TRUE(extrude::getPathUnion(path, true, true).contours.empty());
    for (const LinearContour& c : extrude::getPathMerged(path).contours)
        EXPECT_GT(c.shoelace(), 0.0f);
}
