/*
 * Checks the polygon operations of LinearContour and LinearPath on small shapes whose results can
 * be worked out by hand. Contours are built through addPoint, which keeps the box and the leftmost
 * point current, and are then tested for containment, split at crossings or stroked into bands.
 * Several operations change or rely on that state: stroking rewrites its source contour, and some
 * results come back with an empty box. Orientation is read from the sign of shoelace, positive for
 * counter-clockwise.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "geometry2d/LinearPath.h"
#include "tests/geometry2d/GeometryTestUtil.h"

using geotest::contour;
using geotest::square;

namespace {

// The size is asserted first so that the loop cannot index past the end; a failure there leaves
// this helper, not the calling test.
void expectPoints(const LinearContour& c, const std::vector<CIwFVec2>& want, float tol = 1e-4f)
{
    ASSERT_EQ(c.points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(c.points[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(c.points[i].y, want[i].y, tol) << "point " << i;
    }
}

}  // namespace

TEST(geometry2d_linear_contour, emptyContourIsNeverInsideAndNeverStroked)
{
    LinearContour c;
    CIwFVec2 p { 0, 0 };
    EXPECT_FALSE(c.pointInside(p));
    EXPECT_FALSE(c.pointInsideSimple(p));
    EXPECT_TRUE(c.box.isEmpty());
    // An empty box is inverted, minimum far above maximum, so that the first point added replaces
    // both limits.
    EXPECT_EQ(c.box.min.x, 1e20f);
    EXPECT_EQ(c.box.max.y, -1e20f);
    EXPECT_TRUE(c.asThickLinearPath(1).empty());
}

TEST(geometry2d_linear_contour, pointInsideUsesStrictBoxAndOpenContoursHoldNothing)
{
    struct Case {
        CIwFVec2 p;
        bool closed;
        bool inside;
        bool simple;
    };
    const Case cases[] = {
        { { 5, 5 }, true, true, true },
        { { 5, 10 }, true, false, true },  // on the box border: only the box guard says no
        { { 15, 5 }, true, false, false },
        { { 5, 5 }, false, false, true },  // open: pointInside is always false
    };
    for (const Case& k : cases) {
        LinearContour c = square(0, 0, 10);
        c.closed = k.closed;
        CIwFVec2 p = k.p;
        EXPECT_EQ(c.pointInside(p), k.inside) << p.x << "," << p.y;
        EXPECT_EQ(c.pointInsideSimple(p), k.simple) << p.x << "," << p.y;
    }
}

TEST(geometry2d_linear_contour, pathInsideNeedsBothClosedAndStrictlyNested)
{
    LinearContour outer = square(0, 0, 10);
    LinearContour inner = square(2, 2, 3);
    EXPECT_TRUE(outer.pathInside(inner));
    EXPECT_FALSE(inner.pathInside(outer));
    LinearContour touching = square(0, 2, 3);  // shares the left border
    EXPECT_FALSE(outer.pathInside(touching));
    inner.closed = false;
    EXPECT_FALSE(outer.pathInside(inner));
    // An L-shape whose box holds the square but whose outline does not.
    LinearContour ell = contour({ { 0, 0 }, { 10, 0 }, { 10, 4 }, { 4, 4 }, { 4, 10 }, { 0, 10 } });
    // Its box, 5 to 8 both ways, fits strictly in the outer box of 0 to 10, but its corners have x
    // and y above 4 and lie in the notch, so a box test alone would say yes.
    LinearContour inTheNotch = square(5, 5, 3);
    EXPECT_FALSE(ell.pathInside(inTheNotch));
}

TEST(geometry2d_linear_contour, findIntersectionOfClosedSegments)
{
    struct Case {
        CIwFVec2 a0, a1, b0, b1;
        bool hit;
        CIwFVec2 at;
    };
    const Case cases[] = {
        { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 }, true, { 1, 1 } },
        { { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 }, true, { 1, 0 } },   // touching at an end point
        { { 0, 0 }, { 2, 0 }, { 1, 0 }, { 3, 0 }, false, {} },        // collinear overlap: den = 0
        { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, false, {} },        // parallel
        { { 0, 0 }, { 1, 0 }, { 2, -1 }, { 2, 1 }, false, {} },       // the lines cross beyond a
    };
    for (const Case& k : cases) {
        // A marker value that no case produces shows whether a failed call wrote to the result.
        CIwFVec2 out { -7, -7 };
        EXPECT_EQ(polyline::findIntersection(k.a0, k.a1, k.b0, k.b1, out), k.hit);
        if (k.hit) {
            EXPECT_FLOAT_EQ(out.x, k.at.x);
            EXPECT_FLOAT_EQ(out.y, k.at.y);
        } else {
            EXPECT_EQ(out, CIwFVec2(-7, -7));  // untouched on failure
        }
    }
    EXPECT_FLOAT_EQ(polyline::v2dist({ 0, 0 }, { 3, 4 }), 5.0f);
}

TEST(geometry2d_linear_contour, figureEightSplitsIntoTwoTriangles)
{
    LinearContour eight = contour({ { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } });
    eight.tag = 7;
    LinearPath path;
    path.splitSelfIntersecting(eight);
    ASSERT_EQ(path.contours.size(), 2u);
    // The first edge meets the third at (1, 1). One piece takes vertices 1 and 2, the other 3 and
    // 0, and both end with the crossing point.
    expectPoints(path.contours[0], { { 2, 2 }, { 2, 0 }, { 1, 1 } });
    expectPoints(path.contours[1], { { 0, 2 }, { 0, 0 }, { 1, 1 } });
    for (const LinearContour& c : path.contours) {
        EXPECT_EQ(c.tag, 7u);
        EXPECT_FALSE(c.box.isEmpty());  // pieces are rebuilt through addPoint
    }
    // Splitting adds contours without growing the box of the path that receives them.
    EXPECT_TRUE(path.box.isEmpty());

    // The result is a new path: the two pieces already held by path are not carried over.
    LinearPath fresh = path.splitIntersecting(eight);
    EXPECT_EQ(fresh.contours.size(), 2u);
}

TEST(geometry2d_linear_contour, splitKeepsSimpleContoursAndDropsSlivers)
{
    LinearPath path;
    LinearContour sq = square(0, 0, 4);
    path.splitSelfIntersecting(sq);
    ASSERT_EQ(path.contours.size(), 1u);
    EXPECT_EQ(path.contours[0].points.size(), 4u);

    LinearContour two = contour({ { 0, 0 }, { 1, 1 } });
    LinearPath none;
    none.splitSelfIntersecting(two);
    EXPECT_TRUE(none.contours.empty());
}

TEST(geometry2d_linear_contour, longZigZagSplitsWithoutRecursionTrouble)
{
    // A closed zig-zag band that crosses itself many times.
    std::vector<CIwFVec2> pts;
    const int n = 400;
    for (int i = 0; i < n; ++i)
        pts.push_back({ float(i), (i % 2) ? 1.0f : -1.0f });
    // The way back is shifted by half a step and has the opposite sign, so it crosses the way out
    // about once per step, first at (0.75, 0.5).
    for (int i = n - 1; i >= 0; --i)
        pts.push_back({ float(i) + 0.5f, (i % 2) ? -1.0f : 1.0f });
    LinearContour zig(pts, 0);
    std::vector<LinearContour> out;
    zig.splitSelfIntersecting(out);
    EXPECT_GT(out.size(), 10u);
    for (const LinearContour& c : out)
        EXPECT_GE(c.points.size(), 3u);
}

TEST(geometry2d_linear_contour, getSubPolyWrapsAndCopiesAll)
{
    LinearContour c = contour({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } });
    c.tag = 3;
    // Equal indices mean the whole contour, starting at vertex 0 and not at 3.
    expectPoints(c.getSubPoly(3, 3), c.points);
    expectPoints(c.getSubPoly(4, 1), { { 4, 0 }, { 0, 0 }, { 1, 0 } });
    LinearContour sub = c.getSubPoly(6, 8);  // reduced modulo 5: 1 .. 3
    expectPoints(sub, { { 1, 0 }, { 2, 0 }, { 3, 0 } });
    // The box is not filled in for a sub-polygon, so it must be computed before anything relies on
    // it.
    EXPECT_TRUE(sub.box.isEmpty());
    EXPECT_EQ(sub.tag, 3u);
    EXPECT_TRUE(LinearContour().getSubPoly(0, 1).points.empty());
}

TEST(geometry2d_linear_contour, addPointTracksBoxAndFirstLeftmost)
{
    LinearContour c = contour({ { 3, 1 }, { 1, 5 }, { 1, -2 }, { 4, 0 } });
    // (1, 5) and (1, -2) share the smallest x, and the first one added wins. The reversal below
    // puts (1, -2) ahead in the list but does not choose again.
    EXPECT_EQ(c.leftmost, CIwFVec2(1, 5));
    EXPECT_EQ(c.box.min, CIwFVec2(1, -2));
    EXPECT_EQ(c.box.max, CIwFVec2(4, 5));
    c.reverse();
    EXPECT_EQ(c.points.front(), CIwFVec2(4, 0));
    EXPECT_EQ(c.leftmost, CIwFVec2(1, 5));
}

TEST(geometry2d_linear_contour, createRectangleAppendsCounterClockwise)
{
    LinearContour c;
    c.closed = false;
    // The margin of 5 widens 0..10 by 0..5 to -5..15 by -5..10, and the call also closes the
    // contour.
    c.createRectangle(boundingBox({ 0, 0 }, { 10, 5 }), 5);
    expectPoints(c, { { -5, -5 }, { 15, -5 }, { 15, 10 }, { -5, 10 } });
    EXPECT_TRUE(c.closed);
    EXPECT_GT(c.shoelace(), 0.0f);
}

TEST(geometry2d_linear_contour, clockwiseSquareStrokesIntoBand)
{
    LinearContour sq = square(0, 0, 10, false);
    std::vector<LinearContour> out = sq.asThickLinearPath(1);
    // The source is normalised in place first.
    EXPECT_GT(sq.shoelace(), 0.0f);
    ASSERT_EQ(out.size(), 2u);
    // Corners move by the width along the bisector, so at a right angle x and y shift by 1 /
    // sqrt(2).
    const float a = 0.70710678f;
    EXPECT_NEAR(out[0].box.min.x, -a, 1e-4);
    EXPECT_NEAR(out[0].box.min.y, -a, 1e-4);
    EXPECT_NEAR(out[0].box.max.x, 10 + a, 1e-4);
    EXPECT_NEAR(out[0].box.max.y, 10 + a, 1e-4);
    EXPECT_GT(out[0].shoelace(), 0.0f);
    EXPECT_NEAR(out[1].box.min.x, a, 1e-4);
    EXPECT_NEAR(out[1].box.max.y, 10 - a, 1e-4);
    // The inner outline runs clockwise, against the outer one, which marks it as the hole of the
    // band.
    EXPECT_LT(out[1].shoelace(), 0.0f);
    for (const LinearContour& c : out) {
        EXPECT_EQ(c.points.size(), 4u);
        EXPECT_TRUE(c.closed);
        EXPECT_EQ(c.tag, 0u);
    }
    // Both start with the offsets of vertex 1, which after the reversal is (10, 10).
    EXPECT_NEAR(out[0].points[0].x, 10 + a, 1e-4);
    EXPECT_NEAR(out[0].points[0].y, 10 + a, 1e-4);
    // The inner outline is stored backwards, so the offset of vertex 1 comes last, at index 3.
    EXPECT_NEAR(out[1].points[3].x, 10 - a, 1e-4);
    EXPECT_NEAR(out[1].points[3].y, 10 - a, 1e-4);
}

TEST(geometry2d_linear_contour, strokeThresholdIsTenOnTheShoelaceSum)
{
    struct Case {
        float h;
        size_t outlines;
    };
    // The sum is twice the area: 2 * 2 * 2.4 = 9.6 gives no stroke, 2 * 2 * 2.5 = 10 does, so the
    // limit itself passes.
    for (const Case& k : { Case { 2.4f, 0 }, Case { 2.5f, 2 } }) {
        LinearContour r = contour({ { 0, 0 }, { 2, 0 }, { 2, k.h }, { 0, k.h } });
        EXPECT_EQ(r.asThickLinearPath(0.1f).size(), k.outlines) << "height " << k.h;
    }
}

TEST(geometry2d_linear_contour, strokeDropsDuplicatesInPlace)
{
    // The repeated (10, 0) and the final (0, 0), which equals the first point, are removed from c
    // itself, leaving 4 of 6 points.
    LinearContour c = contour({ { 0, 0 }, { 10, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } });
    std::vector<LinearContour> out = c.asThickLinearPath(1);
    EXPECT_EQ(c.points.size(), 4u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].points.size(), 4u);

    LinearContour same = contour({ { 1, 1 }, { 1, 1 }, { 1, 1 } });
    EXPECT_TRUE(same.asThickLinearPath(1).empty());
}

TEST(geometry2d_linear_contour, openLineStrokesIntoOneClosedOutline)
{
    // An open arch: the outline runs along one side and back along the other, counter-clockwise,
    // with square ends at width 1 from the end points.
    LinearContour arch = contour({ { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } }, false);
    std::vector<LinearContour> out = arch.asThickLinearPath(1);
    ASSERT_EQ(out.size(), 1u);
    const LinearContour& o = out[0];
    ASSERT_EQ(o.points.size(), 8u);
    EXPECT_GT(o.shoelace(), 0.0f);
    // Corner offsets lie at distance 1 along the bisector (no mitre), so the band narrows towards
    // the corners: outer quad 125.35 minus inner quad 77.07.
    EXPECT_NEAR(o.shoelace() / 2, 48.284f, 1e-2);
    EXPECT_NEAR(o.points.front().y, 0.0f, 1e-5);  // square end at the first point
    EXPECT_NEAR(o.points.back().y, 0.0f, 1e-5);
    // The first and last outline points are the two sides of the line's first vertex, so they lie
    // twice the width apart.
    EXPECT_NEAR(std::abs(o.points.front().x - o.points.back().x), 2.0f, 1e-5);
}

TEST(geometry2d_linear_contour, pathStrokeAppendsEveryOutline)
{
    LinearPath p;
    p.append(square(0, 0, 10));
    p.append(square(20, 0, 1));  // too small to stroke
    p.append(square(40, 0, 10));
    EXPECT_EQ(p.box.min, CIwFVec2(0, 0));
    EXPECT_EQ(p.box.max, CIwFVec2(50, 10));
    LinearPath thick = p.asThickLinearPath(0.5f);
    // Two outlines for each large square; the small one has a shoelace sum of 2, below the limit
    // of 10.
    EXPECT_EQ(thick.contours.size(), 4u);
    EXPECT_NEAR(thick.box.max.x, 50 + 0.3536f, 1e-3);
}

TEST(geometry2d_linear_contour, calcCurveHandlesFollowTheChord)
{
    CIwFVec2 in, out;
    LinearContour::calcCurve({ 0, 0 }, { 10, 0 }, { 10, 10 }, in, out);
    // Both handles are offsets from the middle point and parallel to the chord from (0, 0) to (10,
    // 10): the incoming one points back along it, the outgoing one forwards, with equal length.
    EXPECT_NEAR(in.x, -2.7615f, 1e-4);
    EXPECT_NEAR(in.y, -2.7615f, 1e-4);
    EXPECT_NEAR(out.x, 2.7615f, 1e-4);
    EXPECT_NEAR(out.y, 2.7615f, 1e-4);
}
