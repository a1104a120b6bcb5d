#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "geometry2d/CapTriangles.h"
#include "geometry2d/Tessellation.h"
#include "tests/geometry2d/GeometryTestUtil.h"

namespace {

const std::vector<float> kSquare { 0, 0, 10, 0, 10, 10, 0, 10 };
const std::vector<float> kSquareCW { 0, 0, 0, 10, 10, 10, 10, 0 };

// Signed doubled area of each triangle of a tessellator triangle list.
std::vector<float> triangleAreas(const std::vector<float>& tris)
{
    std::vector<float> areas;
    for (size_t i = 0; i + 9 <= tris.size(); i += 9)
        areas.push_back(polyArea({ tris[i], tris[i + 1], tris[i + 3], tris[i + 4], tris[i + 6], tris[i + 7] }));
    return areas;
}

float sum(const std::vector<float>& v)
{
    float s = 0;
    for (float x : v)
        s += x;
    return s;
}

std::vector<float> tessellationSquare(float x0, float y0, float side)
{
    return { x0, y0, x0 + side, y0, x0 + side, y0 + side, x0, y0 + side };
}

}  // namespace

TEST(geometry2d_tessellation, squareGivesTwoCounterClockwiseTriangles)
{
    FlatContours in { kSquare };
    std::vector<float> tris;
    tessellate(&in, &tris, nullptr, false, kWindingOdd);
    ASSERT_EQ(tris.size(), 18u);
    for (size_t i = 2; i < tris.size(); i += 3)
        EXPECT_EQ(tris[i], -0.9f);
    for (float a : triangleAreas(tris))
        EXPECT_GT(a, 0.0f);
    EXPECT_FLOAT_EQ(sum(triangleAreas(tris)), 200.0f);
}

TEST(geometry2d_tessellation, clockwiseInputComesBackMirrored)
{
    FlatContours in { kSquareCW };
    std::vector<float> tris;
    FlatContours loops;
    tessellate(&in, &tris, nullptr, false, kWindingOdd);
    tessellate(&in, nullptr, &loops, true, kWindingOdd);
    for (float a : triangleAreas(tris))
        EXPECT_LT(a, 0.0f);
    EXPECT_FLOAT_EQ(sum(triangleAreas(tris)), -200.0f);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_FLOAT_EQ(polyArea(loops[0]), -200.0f);
}

TEST(geometry2d_tessellation, windingRulesOnOverlappingSquares)
{
    FlatContours in { tessellationSquare(0, 0, 10), tessellationSquare(5, 5, 10) };
    std::vector<float> odd;
    tessellate(&in, &odd, nullptr, false, kWindingOdd);
    EXPECT_FLOAT_EQ(sum(triangleAreas(odd)), 2 * 150.0f);

    std::vector<float> united;
    FlatContours outline;
    tessunion(&in, &united, &outline);
    EXPECT_FLOAT_EQ(sum(triangleAreas(united)), 2 * 175.0f);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_FLOAT_EQ(polyArea(outline[0]), 2 * 175.0f);

    std::vector<float> merged;
    FlatContours mergedOutline;
    tessmerge(&in, &merged, &mergedOutline);
    EXPECT_EQ(mergedOutline.size(), 2u);
    EXPECT_FLOAT_EQ(sum(triangleAreas(merged)), 2 * 150.0f);
}

TEST(geometry2d_tessellation, boundaryOfRingHasOuterAndHoleLoops)
{
    FlatContours in { tessellationSquare(0, 0, 10), tessellationSquare(3, 3, 4) };
    FlatContours loops;
    tessellate(&in, nullptr, &loops, true, kWindingOdd);
    ASSERT_EQ(loops.size(), 2u);
    std::vector<float> areas { polyArea(loops[0]), polyArea(loops[1]) };
    std::sort(areas.begin(), areas.end());
    EXPECT_FLOAT_EQ(areas[0], -32.0f);  // the hole runs clockwise
    EXPECT_FLOAT_EQ(areas[1], 200.0f);
}

TEST(geometry2d_tessellation, cleanKeepsOnlyLargeOutlinesOfTheAskedOrientation)
{
    struct Case {
        std::vector<float> contour;
        bool keepClockwise;
        size_t kept;
    };
    const std::vector<float> side4CW { 0, 0, 0, 4, 4, 4, 4, 0 };
    const Case cases[] = {
        { tessellationSquare(0, 0, 2), false, 0 },  // S = 8: too small
        { tessellationSquare(0, 0, 2), true, 0 },
        { tessellationSquare(0, 0, 4), false, 1 },  // S = 32
        { tessellationSquare(0, 0, 4), true, 0 },
        { side4CW, false, 0 },          // a lone clockwise contour comes back clockwise
        { side4CW, true, 1 },
    };
    for (const Case& c : cases) {
        FlatContours in { c.contour };
        FlatContours out;
        tessclean(&in, &out, c.keepClockwise);
        EXPECT_EQ(out.size(), c.kept) << "keepClockwise " << c.keepClockwise << " S " << polyArea(c.contour);
    }
}

TEST(geometry2d_tessellation, cleanKeepsHolesWhenAskedForClockwise)
{
    FlatContours in { tessellationSquare(0, 0, 10), tessellationSquare(3, 3, 4), tessellationSquare(0, 20, 1.5f) };
    FlatContours holes;
    tessclean(&in, &holes, true);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_FLOAT_EQ(polyArea(holes[0]), -32.0f);
    FlatContours outers;
    tessclean(&in, &outers, false);
    ASSERT_EQ(outers.size(), 1u);  // the 1.5 tessellationSquare (S = 4.5) is dropped
    EXPECT_FLOAT_EQ(polyArea(outers[0]), 200.0f);
}

TEST(geometry2d_tessellation, emptyAndNullInputsLeaveOutputsAlone)
{
    FlatContours empty;
    std::vector<float> tris { 1.0f };
    FlatContours loops { { 1.0f, 2.0f } };
    tessunion(&empty, &tris, &loops);
    tessellate(nullptr, &tris, &loops, false, kWindingOdd);
    EXPECT_EQ(tris.size(), 1u);
    EXPECT_EQ(loops.size(), 1u);
}

TEST(geometry2d_tessellation, polyAreaAndForceCCW)
{
    EXPECT_FLOAT_EQ(polyArea(kSquare), 200.0f);
    EXPECT_FLOAT_EQ(polyArea(kSquareCW), -200.0f);
    EXPECT_EQ(polyArea({ 3.0f }), 0.0f);
    EXPECT_EQ(polyArea({}), 0.0f);
    std::vector<float> p = kSquareCW;
    forceCCW(p);
    EXPECT_EQ(p, (std::vector<float> { 10, 0, 10, 10, 0, 10, 0, 0 }));
    forceCCW(p);
    EXPECT_EQ(p, (std::vector<float> { 10, 0, 10, 10, 0, 10, 0, 0 }));
}

TEST(geometry2d_tessellation, selfCrossingContourGetsCombinedVertex)
{
    // A bow tie: GLU must create the crossing point (5, 5) through the combine callback.
    FlatContours in { { 0, 0, 10, 10, 10, 0, 0, 10 } };
    std::vector<float> tris;
    tessellate(&in, &tris, nullptr, false, kWindingNonZero);
    ASSERT_EQ(tris.size(), 18u);
    bool sawCrossing = false;
    for (size_t i = 0; i < tris.size(); i += 3)
        sawCrossing |= tris[i] == 5.0f && tris[i + 1] == 5.0f;
    EXPECT_TRUE(sawCrossing);
    float total = 0;
    for (float a : triangleAreas(tris))
        total += std::abs(a);
    EXPECT_FLOAT_EQ(total, 100.0f);
}

TEST(geometry2d_tessellation, contourWithNonFiniteCoordinateIsLeftOut)
{
    // Not-a-number crashes GLU's sweep and infinity makes nonsense triangles; designs read from
    // outside files can carry both. The bad contour goes, the good one beside it stays.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : { nan, inf, -inf }) {
        FlatContours in { tessellationSquare(20, 0, 10), { 0, 0, 10, 0, bad, 10, 0, 10 } };
        std::vector<float> tris;
        FlatContours outlines;
        tessellate(&in, &tris, nullptr, false, kWindingOdd);
        tessunion(&in, nullptr, &outlines);
        EXPECT_FLOAT_EQ(sum(triangleAreas(tris)), 200.0f) << bad;
        ASSERT_EQ(outlines.size(), 1u) << bad;
        EXPECT_FLOAT_EQ(polyArea(outlines[0]), 200.0f) << bad;
    }
}

// Outlines with runs of collinear points, as a section along flat faces or a letter's straight
// strokes give them: the cap made of their triangulation spans no three of them with a flat
// triangle, covers the region exactly, and keeps every triangle counter-clockwise as the outlines
// run.
TEST(geometry2d_tessellation, capOfCollinearPointsHasNoFlatTriangles)
{
    // Points along each side of a triangle, worked out by interpolation as a cut works out its
    // section, so that they stray from the side by a rounding.
    const auto alongSides = [](std::vector<std::array<float, 2>> corners, int steps) {
        std::vector<float> out;
        for (size_t c = 0; c < corners.size(); ++c) {
            const auto& p = corners[c];
            const auto& q = corners[(c + 1) % corners.size()];
            for (int k = 0; k < steps; ++k) {
                const float t = float(k) / float(steps);
                out.push_back(p[0] * (1 - t) + q[0] * t);
                out.push_back(p[1] * (1 - t) + q[1] * t);
            }
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<float> outline;
    };
    const Case cases[] = {
        { "letter H", { 0, 0, 2, 0, 2, 4, 6, 4, 6, 0, 8, 0, 8, 10, 6, 10, 6, 6, 2, 6, 2, 10, 0, 10 } },
        { "triangle with points along its sides", alongSides({ { -9.3333f, 0 }, { 0.1f, -19.7f }, { 9.3333f, 0 } }, 30) },
        { "slanted strip", alongSides({ { 0.3f, 0.1f }, { 17.9f, 3.7f }, { 17.9f, 4.7f }, { 0.3f, 1.1f } }, 45) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatContours in { c.outline };
        std::vector<float> tris;
        ASSERT_TRUE(tessellate(&in, &tris, nullptr, false, kWindingOdd));
        captri::turnNearlyFlat(tris);
        const std::vector<float> areas = triangleAreas(tris);
        ASSERT_FALSE(areas.empty());
        for (size_t t = 0; t < areas.size(); ++t) {
            // The longest side, to tell a flat triangle from a small one.
            float longest = 0;
            for (int k = 0; k < 3; ++k) {
                const float* p = &tris[t * 9 + size_t(k) * 3];
                const float* q = &tris[t * 9 + size_t((k + 1) % 3) * 3];
                longest = std::max(longest, std::hypot(q[0] - p[0], q[1] - p[1]));
            }
            EXPECT_GT(areas[t] / longest, 1e-3f) << "triangle " << t << " is flat or turned against the outline";
        }
        EXPECT_NEAR(sum(areas), std::fabs(polyArea(c.outline)), std::fabs(polyArea(c.outline)) * 1e-5f);
    }
}

// The work bound counts crossings exactly wherever the edges are spread out: separate pentagrams
// cross themselves five times each in five points, so the allowance of 30,000 crossings plus one
// per 8 points is passed at 6,858 of them. An estimate from sampled pairs of edges could not
// tell 6,700 from 7,000 (a few dozen hits either way).
TEST(geometry2d_tessellation, workBoundCountsCrossingsOfSpreadOutShapesExactly)
{
    const auto pentagrams = [](int count) {
        FlatContours contours;
        for (int i = 0; i < count; ++i) {
            const float cx = float(i % 84), cy = float(i / 84);
            std::vector<float> star;
            for (int k = 0; k < 5; ++k) {
                const float a = 6.2831853f * float(2 * k % 5) / 5.0f;
                star.push_back(cx + 0.4f * std::cos(a));
                star.push_back(cy + 0.4f * std::sin(a));
            }
            contours.push_back(std::move(star));
        }
        return contours;
    };
    const struct {
        int count;
        bool taken;
    } cases[] = { { 6700, true }, { 7000, false } };
    for (const auto& c : cases)
        EXPECT_EQ(withinTessWork(pentagrams(c.count)), c.taken) << c.count;
    // A refused drawing gives no output.
    FlatContours boundary;
    const FlatContours refused = pentagrams(7000);
    EXPECT_FALSE(tessellate(&refused, nullptr, &boundary, true, kWindingNonZero));
    EXPECT_TRUE(boundary.empty());
}

// A drawing of a few hundred edges has every crossing counted: a star of 401 points joined 75
// places on crosses itself 29,674 times and is taken, one joined 76 places on crosses 30,075 times,
// past the allowance of 30,050 for its points, and is refused.
TEST(geometry2d_tessellation, workBoundCountsEveryCrossingOfAFewHundredEdges)
{
    EXPECT_TRUE(withinTessWork(geotest::polygram(401, 75)));
    EXPECT_FALSE(withinTessWork(geotest::polygram(401, 76)));
}

// Tessellations within one work share together take on no more crossings than one may: a star of
// 181 points joined 90 places on crosses itself 16,109 times, which one tessellation takes and two
// within a share do not. A share opened inside another takes part in it; once the outer one
// closes, each tessellation is bound on its own again.
TEST(geometry2d_tessellation, tessellationsSharingOneTasksWorkCrossNoMoreThanOneMay)
{
    const FlatContours star = geotest::polygram(181, 90);
    EXPECT_TRUE(withinTessWork(star));
    EXPECT_TRUE(withinTessWork(star));
    {
        TessWorkShare share;
        FlatContours first, second;
        EXPECT_TRUE(tessellate(&star, nullptr, &first, true, kWindingOdd));
        EXPECT_FALSE(first.empty());
        EXPECT_FALSE(tessellate(&star, nullptr, &second, true, kWindingOdd));
        EXPECT_TRUE(second.empty());
        TessWorkShare inner;
        EXPECT_FALSE(withinTessWork(star));
    }
    EXPECT_TRUE(withinTessWork(star));
    // Small pieces are counted too, and a share takes many of them.
    TessWorkShare share;
    const FlatContours pentagram = geotest::polygram(5, 2);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(withinTessWork(pentagram)) << i;
}
