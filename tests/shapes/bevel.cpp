#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry2d/Tessellation.h"
#include "shapes/TrazioFileImport.h"
#include "shapes/distanceField.h"

namespace {

constexpr float kRoot2 = 1.41421356f;

// A 10 x 10 square walked clockwise (y up), so its inside lies right of the walk; closed by
// repeating its first point.
const std::vector<CIwFVec2> kClockwiseSquare { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } };

float projectedArea(const std::vector<CIwFVec3>& triangles)
{
    float sum = 0.0f;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const CIwFVec3 u = triangles[i + 1] - triangles[i], v = triangles[i + 2] - triangles[i];
        sum += 0.5f * (u.x * v.y - u.y * v.x);
    }
    return sum;
}

}  // namespace

TEST(shapes_bevel, distanceToSegmentsIsCappedAndCountLimited)
{
    const std::vector<CIwFVec2> line { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    const struct {
        float x, y;
        unsigned count;
        float limit, want;
    } cases[] = {
        { 5, 3, 0, 7, 7 },      // no segments: the limit
        { 5, 3, 1, 7, 3 },      // beside the first segment
        { -3, 4, 1, 7, 5 },     // before its start: the distance to the start point
        { 13, 4, 1, 9, 5 },     // past its end: the distance to the end point
        { 13, 4, 2, 9, 3 },     // the second segment is nearer
        { 5, 30, 2, 7, 7 },     // farther than the limit
        { 5, 3, 99, 7, 3 },     // a count past the contour's end only counts its real segments
    };
    for (const auto& c : cases) {
        float x = c.x, y = c.y;
        unsigned count = c.count;
        EXPECT_FLOAT_EQ(distanceField::calcDistanceField(x, y, line, count, c.limit), c.want)
            << c.x << "," << c.y << " count " << c.count;
    }
    float x = 1, y = 1;
    unsigned count = 0;
    EXPECT_FLOAT_EQ(distanceField::calcDistanceField(x, y, {}, count, 2.5f), 2.5f);
}

TEST(shapes_bevel, normalsAreLeftUnitNormalsAndBisectors)
{
    EXPECT_EQ(distanceField::unitnorm2d({ 1, 0 }), CIwFVec2(0, 1));
    EXPECT_EQ(distanceField::unitnorm2d({ 0, -4 }), CIwFVec2(1, 0));
    const CIwFVec2 merged = distanceField::mergenorms2D({ 1, 0 }, { 0, 1 });
    EXPECT_FLOAT_EQ(merged.x, -1.0f / kRoot2);
    EXPECT_FLOAT_EQ(merged.y, 1.0f / kRoot2);
    EXPECT_FLOAT_EQ(distanceField::length({ 3, 4 }), 5.0f);
}

TEST(shapes_bevel, segmentsCrossOnlyStrictlyInsideBoth)
{
    const struct {
        CIwFVec2 a1, a2, b1, b2;
        bool crosses;
    } cases[] = {
        { { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, 0 }, true },     // an X
        { { 0, 0 }, { 2, 2 }, { 2, 2 }, { 4, 0 }, false },    // touching at an end
        { { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, 3 }, false },    // one starts on the other
        { { 1, -1 }, { 1, 1 }, { 0, 0 }, { 2, 0 }, true },    // a vertical one
        { { 0, 0 }, { 2, 0 }, { 0, 1 }, { 2, 1 }, false },    // parallel
        { { 0, 0 }, { 1, 1 }, { 3, 0 }, { 2, 2 }, false },    // the lines meet past the ends
    };
    for (auto c : cases)
        EXPECT_EQ(distanceField::lineIntersect(c.a1, c.a2, c.b1, c.b2), c.crosses)
            << c.a1.x << "," << c.a1.y << " " << c.b1.x << "," << c.b1.y;
}

TEST(shapes_bevel, normalSearchStopsWhereTheDistanceStopsGrowing)
{
    // Counter-clockwise square: the inside is on the left. From the corner (10, 0) the bisector runs
    // diagonally inward, the distance growing by 1/sqrt 2 per step.
    const std::vector<CIwFVec2> square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } };
    const CIwFVec2 inward(-1.0f / kRoot2, 1.0f / kRoot2);
    const struct {
        float limit;
        int steps;
    } cases[] = {
        { 3.0f, 6 },    // 6 steps reach 4.24, capped at the limit 3 like the step before
        { 100.0f, 8 },  // past the centre the distance shrinks: the 8th step is the first not to grow
    };
    for (const auto& c : cases) {
        const CIwFVec2 p = distanceField::findNormDF({ 0, 0 }, { 10, 0 }, { 10, 10 }, square, c.limit);
        EXPECT_NEAR(p.x, 10.0f + inward.x * float(c.steps), 1e-4f) << c.limit;
        EXPECT_NEAR(p.y, inward.y * float(c.steps), 1e-4f) << c.limit;
    }
    const CIwFVec2 lone = distanceField::findNormDF({ 0, 0 }, { 10, 0 }, { 10, 10 }, { { 4, 4 } }, 5.0f);
    EXPECT_NEAR(lone.x, 10.0f + inward.x, 1e-6f);
    EXPECT_NEAR(lone.y, inward.y, 1e-6f);
    // A corner folding straight back has no bisector: the search stays put instead of walking for ever.
    EXPECT_EQ(distanceField::findNormDF({ 0, 0 }, { 10, 0 }, { 0, 0 }, square, 5.0f), CIwFVec2(10, 0));
}

TEST(shapes_bevel, scanAppendsOneRungAndLeansCrossingRungsOnThePreviousRidge)
{
    const std::vector<CIwFVec2> wall { { -100, 0 }, { 100, 0 } };
    std::vector<CIwFVec3> edge, ridge;
    CIwFVec2 previousEdge, previousRidge;
    // Straight away from the wall the distance grows by 1 per step up to the limit 5; the step that
    // stops growing ends the scan, so the ridge is 5 away, at the top height.
    distanceField::scanDFlines({ 0, 0 }, {}, { 0, 1 }, {}, 0.0f, edge, ridge, wall, 5.0f, 1.0f, 3.0f, previousEdge,
                               previousRidge);
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0], CIwFVec3(0, 0, 1));
    EXPECT_EQ(ridge[0], CIwFVec3(0, 5, 3));
    EXPECT_EQ(previousEdge, CIwFVec2(0, 0));
    EXPECT_EQ(previousRidge, CIwFVec2(0, 5));

    // A previous rung crossing the new one: the new edge point leans on the previous ridge point,
    // which stays the previous ridge.
    previousEdge = { -1, 3 };
    previousRidge = { 1, 3 };
    distanceField::scanDFlines({ 0, 0 }, {}, { 0, 1 }, {}, 0.0f, edge, ridge, wall, 5.0f, 1.0f, 3.0f, previousEdge,
                               previousRidge);
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_EQ(edge[1], CIwFVec3(0, 0, 1));
    EXPECT_EQ(ridge[1], CIwFVec3(1, 3, 3));
    EXPECT_EQ(previousEdge, CIwFVec2(0, 0));
    EXPECT_EQ(previousRidge, CIwFVec2(1, 3));

    // Half-way to the limit: half-way up.
    distanceField::scanDFlines({ 0, 2 }, {}, { 0, 1 }, {}, 0.0f, edge, ridge, wall, 5.0f, 1.0f, 3.0f, previousEdge,
                               previousRidge);
    ASSERT_EQ(edge.size(), 3u);
    EXPECT_EQ(edge[2], CIwFVec3(0, 2, 1));
    EXPECT_EQ(ridge[2], CIwFVec3(0, 5, 1.0f + 2.0f * 3.0f / 5.0f));
}

TEST(shapes_bevel, clockwiseSquareGivesOneClosedStripInside)
{
    std::vector<bevelStrip> strips;
    distanceField::createDFshape(strips, kClockwiseSquare, 0.0f, 2.0f, 1.0f, 3.0f);
    ASSERT_EQ(strips.size(), 1u);
    const bevelStrip& s = strips[0];
    // Every corner once, and the first again to close the strip.
    ASSERT_EQ(s.edge.size(), 5u);
    ASSERT_EQ(s.ridge.size(), 5u);
    // Diagonal steps of 1/sqrt 2: the third is capped at the limit 2 and grows too little, so the
    // ridge is two steps in, sqrt 2 from both sides, at 1 + 2 x sqrt 2 / 2.
    const float in = kRoot2;
    const CIwFVec2 ridgeWant[] = { { in, in }, { in, 10 - in }, { 10 - in, 10 - in }, { 10 - in, in }, { in, in } };
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(s.edge[k], CIwFVec3(kClockwiseSquare[k].x, kClockwiseSquare[k].y, 1.0f)) << k;
        EXPECT_NEAR(s.ridge[k].x, ridgeWant[k].x, 1e-5f) << k;
        EXPECT_NEAR(s.ridge[k].y, ridgeWant[k].y, 1e-5f) << k;
        EXPECT_NEAR(s.ridge[k].z, 1.0f + in, 1e-5f) << k;
    }
}

TEST(shapes_bevel, subContoursGiveOneStripEachAndIgnoreTheJoinBetweenThem)
{
    // A clockwise outer square with a counter-clockwise square hole, one after the other. The
    // segment from the outer square's end to the hole's start runs through the material: were it
    // an edge, the first corner's ridge would stay on it.
    std::vector<CIwFVec2> shape { { 0, 0 }, { 0, 20 }, { 20, 20 }, { 20, 0 }, { 0, 0 },
                                  { 8, 8 }, { 12, 8 }, { 12, 12 }, { 8, 12 }, { 8, 8 } };
    std::vector<bevelStrip> strips;
    distanceField::createDFshape(strips, shape, 0.0f, 2.0f, 0.0f, 1.0f);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].edge.size(), 5u);
    EXPECT_EQ(strips[1].edge.size(), 5u);
    EXPECT_GT(strips[0].ridge[0].z, 0.5f);
    // The hole's bevel rises outward of the hole, into the material.
    EXPECT_LT(strips[1].ridge[0].x, 8.0f);
    EXPECT_LT(strips[1].ridge[0].y, 8.0f);

    // A last run that does not come back to its start is closed there; runs of fewer than three
    // corners enclose nothing.
    strips.clear();
    distanceField::createDFshape(strips, { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } }, 0.0f, 2.0f, 0.0f, 1.0f);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].edge.size(), 5u);
    strips.clear();
    distanceField::createDFshape(strips, { { 0, 0 }, { 5, 0 }, { 0, 0 } }, 0.0f, 2.0f, 0.0f, 1.0f);
    distanceField::createDFshape(strips, {}, 0.0f, 2.0f, 0.0f, 1.0f);
    EXPECT_TRUE(strips.empty());
}

TEST(shapes_bevel, flatBevelCoversTheBandBetweenEdgeAndRidgeFacingUp)
{
    std::vector<CIwFVec3> positions, normals;
    LinearContour noProfile;
    float unused = 0.0f, base = 1.0f;
    TrazioFileImport::createBevel(kClockwiseSquare, &positions, &normals, {}, {}, 2.0f, 2.0f, noProfile, unused, base);
    // Four sides of two triangles; the wrapping pair spans nothing.
    ASSERT_EQ(positions.size(), 24u);
    ASSERT_EQ(normals.size(), positions.size());
    const float inner = 10.0f - 2.0f * kRoot2;
    // Each part of the band once, counter-clockwise seen from above.
    EXPECT_NEAR(projectedArea(positions), 100.0f - inner * inner, 1e-3f);
    for (size_t i = 0; i < normals.size(); ++i) {
        EXPECT_NEAR(normals[i].GetLength(), 1.0f, 1e-5f) << i;
        EXPECT_GT(normals[i].z, 0.0f) << i;
    }
    // The first side, x = 0 from (0, 0) to (0, 10), slopes up to the right: its normal leans to -x.
    EXPECT_LT(normals[0].x, 0.0f);

    positions.clear();
    normals.clear();
    for (float width : { 0.0f, -1.0f }) {
        TrazioFileImport::createBevel(kClockwiseSquare, &positions, &normals, {}, {}, width, 2.0f, noProfile, unused,
                                      base);
        EXPECT_TRUE(positions.empty()) << width;
    }
}

TEST(shapes_bevel, straightProfileMatchesTheFlatBevelAndCurvedOneFollowsIt)
{
    std::vector<CIwFVec3> flat, flatNormals;
    LinearContour noProfile;
    float unused = 0.0f, base = 0.0f;
    TrazioFileImport::createBevel(kClockwiseSquare, &flat, &flatNormals, {}, {}, 3.0f, 2.0f, noProfile, unused, base);

    // A straight profile drawn anywhere, from the top at the ridge to the foot at the edge: it is
    // moved to the origin and gives the flat bevel's triangles.
    LinearContour straight;
    straight.points = { { 5, 9 }, { 7, 4 } };
    std::vector<CIwFVec3> shaped, shapedNormals;
    TrazioFileImport::createBevel(kClockwiseSquare, &shaped, &shapedNormals, {}, {}, 3.0f, 2.0f, straight, unused,
                                  base);
    EXPECT_EQ(straight.points[0], CIwFVec2(0, 5));
    EXPECT_EQ(straight.points[1], CIwFVec2(2, 0));
    ASSERT_EQ(shaped.size(), flat.size());
    for (size_t i = 0; i < flat.size(); ++i) {
        EXPECT_NEAR((shaped[i] - flat[i]).GetLength(), 0.0f, 1e-5f) << i;
        EXPECT_NEAR((shapedNormals[i] - flatNormals[i]).GetLength(), 0.0f, 1e-5f) << i;
    }

    // A rounded profile of three points gives two quads per step; its middle point, a quarter in from
    // the ridge and a fifth down, lies there between ridge and edge.
    const CIwFVec3 ridgeA(1, 1, 5), ridgeB(1, 2, 5), edgeA(0, 1, 0), edgeB(0, 2, 0);
    LinearContour round;
    round.points = { { 0, 10 }, { 1, 8 }, { 4, 0 } };
    std::vector<CIwFVec3> positions, normals;
    TrazioFileImport::createBevelStrip(ridgeA, ridgeB, edgeA, edgeB, round, &positions, &normals);
    ASSERT_EQ(positions.size(), 12u);
    ASSERT_EQ(normals.size(), 12u);
    EXPECT_EQ(positions[0], ridgeA);
    EXPECT_EQ(positions[1], ridgeB);
    EXPECT_NEAR(positions[2].x, 0.75f, 1e-6f);
    EXPECT_NEAR(positions[2].z, 4.0f, 1e-6f);
    EXPECT_EQ(positions[11], edgeB);
    // The walk runs along +y with the ridge on its right: the surface faces up and out over the edge.
    for (const CIwFVec3& n : normals) {
        EXPECT_LT(n.x, 0.0f);
        EXPECT_GT(n.z, 0.0f);
    }
}

TEST(shapes_bevel, deltasAndCapsOfEachKind)
{
    EXPECT_EQ(TrazioFileImport::calcDeltas({ 1, 1 }, { 4, 5 }, 10.0f), CIwFVec2(6, 8));
    EXPECT_EQ(TrazioFileImport::calcDeltas({ 1, 1 }, { 1, 1 }, 10.0f), CIwFVec2(0, 0));

    const struct {
        int kind;
        std::vector<float> want;
    } cases[] = {
        { 0, { 0, -2, 0, 2 } },
        { 1, { 2, -2, 2, 2 } },
        { 3, {} },
        { -1, {} },
    };
    for (const auto& c : cases) {
        std::vector<float> points;
        TrazioFileImport::createCap(points, { 0, 0 }, { 1, 0 }, 2.0f, c.kind);
        EXPECT_EQ(points, c.want) << c.kind;
    }

    std::vector<float> arc;
    TrazioFileImport::createCap(arc, { 1, 1 }, { 2, 1 }, 2.0f, 2);
    // 0.02 radians apart over half a turn, then the left side exactly.
    ASSERT_EQ(arc.size(), 2u * 159u);
    EXPECT_NEAR(arc[0], 1.0f, 1e-6f);
    EXPECT_NEAR(arc[1], -1.0f, 1e-6f);
    EXPECT_EQ(arc[arc.size() - 2], 1.0f);
    EXPECT_EQ(arc[arc.size() - 1], 3.0f);
    float farthest = 0.0f;
    for (size_t i = 0; i < arc.size(); i += 2) {
        EXPECT_NEAR(std::hypot(arc[i] - 1.0f, arc[i + 1] - 1.0f), 2.0f, 1e-5f) << i;
        EXPECT_GE(arc[i], 1.0f - 1e-5f) << i;  // on the side the direction points to
        farthest = std::max(farthest, arc[i]);
    }
    EXPECT_NEAR(farthest, 3.0f, 1e-3f);
}

TEST(shapes_bevel, strokedLinesGetCapsAndClosedLinesBecomeRings)
{
    const std::vector<float> line { 0, 0, 10, 0 };
    const struct {
        int cap;
        float area;
    } cases[] = {
        { 0, 20.0f },                  // 10 long, 2 wide
        { 1, 24.0f },                  // a square end of half the width at each end
        { 2, 20.0f + 3.14159265f },    // a half circle at each end
    };
    for (const auto& c : cases) {
        std::vector<std::vector<float>> outlines;
        TrazioFileImport::thickContour(line, outlines, false, 1.0f, c.cap);
        ASSERT_EQ(outlines.size(), 1u) << c.cap;
        EXPECT_NEAR(0.5f * polyArea(outlines[0]), c.area, 0.01f) << c.cap;
    }

    // A bent line: the mitred outline keeps the width on both legs.
    std::vector<std::vector<float>> bent;
    TrazioFileImport::thickContour({ 0, 0, 10, 0, 10, 10 }, bent, false, 1.0f, 0);
    ASSERT_EQ(bent.size(), 1u);
    EXPECT_NEAR(0.5f * polyArea(bent[0]), 40.0f, 0.01f);

    // A closed square (its first point repeated or not) strokes into a ring: 12 x 12 outside, 8 x 8 hole.
    for (const std::vector<float>& square : { std::vector<float> { 0, 0, 10, 0, 10, 10, 0, 10 },
                                              std::vector<float> { 0, 0, 0, 10, 10, 10, 10, 0, 0, 0 } }) {
        std::vector<std::vector<float>> ring;
        TrazioFileImport::thickContour(square, ring, true, 1.0f, 0);
        ASSERT_EQ(ring.size(), 2u);
        EXPECT_NEAR(0.5f * polyArea(ring[0]), 144.0f, 0.01f);
        EXPECT_NEAR(0.5f * polyArea(ring[1]), -64.0f, 0.01f);
    }

    // Too small to keep, a single point, no width: nothing; earlier outlines stay.
    std::vector<std::vector<float>> kept { { 0, 0, 1, 0, 1, 1 } };
    TrazioFileImport::thickContour({ 0, 0, 1, 0 }, kept, false, 1.0f, 0);
    TrazioFileImport::thickContour({ 3, 3, 3, 3 }, kept, false, 1.0f, 1);
    TrazioFileImport::thickContour(line, kept, false, 0.0f, 1);
    EXPECT_EQ(kept.size(), 1u);
}
