#include <gtest/gtest.h>

#include <sstream>

#include "geometry2d/BezierContour.h"
#include "tests/geometry2d/GeometryTestUtil.h"

using geotest::corners;
using geotest::serialized;

TEST(geometry2d_bezier_contour, segmentFlatteningFollowsTheStepRule)
{
    struct Case {
        const char* name;
        CIwFVec2 p1, p2, p3;  // p0 = (0, 0)
        size_t points;        // start point plus interior samples
    };
    const Case cases[] = {
        { "straight", { 0, 0 }, { 30, 0 }, { 30, 0 }, 1 },
        // Legs (0,12), (16,0), (0,0): squared lengths 144 + 256 = 400 give n = 10: nine samples.
        { "legs 400", { 0, 12 }, { 16, 12 }, { 16, 12 }, 10 },
        { "tiny legs", { 0, 0.1f }, { 0.1f, 0.1f }, { 0.1f, 0 }, 8 },  // n clamped up to 8
        { "huge legs", { 0, 500 }, { 500, 500 }, { 500, 0 }, 15 },     // n clamped down to 15
    };
    for (const Case& k : cases) {
        LinearContour out;
        BezierContour::calcBezier(out, { 0, 0 }, k.p1, k.p2, k.p3);
        EXPECT_EQ(out.points.size(), k.points) << k.name;
        EXPECT_EQ(out.points.front(), CIwFVec2(0, 0)) << k.name;
    }
    LinearContour out;
    BezierContour::calcBezier(out, { 0, 0 }, { 0, 12 }, { 16, 12 }, { 16, 12 });
    EXPECT_NEAR(out.points[5].x, 8.0f, 1e-4);  // t = 0.5
    EXPECT_NEAR(out.points[5].y, 10.5f, 1e-4);
}

TEST(geometry2d_bezier_contour, closedAndOpenContoursFlattenDifferently)
{
    BezierContour tri = corners({ { 0, 0 }, { 10, 0 }, { 5, 8 } }, true);
    LinearContour closed = tri.asLinearContour();
    EXPECT_EQ(closed.points.size(), 3u);
    EXPECT_TRUE(closed.closed);
    tri.closed = 0;
    LinearContour open = tri.asLinearContour();
    ASSERT_EQ(open.points.size(), 2u);  // the final anchor is not emitted
    EXPECT_FALSE(open.closed);
    EXPECT_EQ(open.points[1], CIwFVec2(10, 0));

    BezierContour one = corners({ { 1, 1 } }, false);
    EXPECT_TRUE(one.asLinearContour().points.empty());
    LinearContour untouched;
    untouched.closed = false;
    BezierContour().LinearContourFast(untouched);
    EXPECT_FALSE(untouched.closed);
}

TEST(geometry2d_bezier_contour, polylineBecomesSmoothClosedContour)
{
    LinearContour sq = geotest::square(0, 0, 10);
    BezierContour c(sq);
    ASSERT_EQ(c.anchors.size(), 4u);
    EXPECT_EQ(c.closed, 1);
    EXPECT_NEAR(c.inHandles[1].x, -2.7615f, 1e-4);
    EXPECT_NEAR(c.inHandles[1].y, -2.7615f, 1e-4);
    EXPECT_NEAR(c.outHandles[1].x, 2.7615f, 1e-4);
    EXPECT_NEAR(c.outHandles[1].y, 2.7615f, 1e-4);
    EXPECT_EQ(c.box.max, CIwFVec2(10, 10));

    BezierContour open = linearToBezierContour(sq);
    EXPECT_EQ(open.anchors.size(), 3u);
    EXPECT_EQ(open.closed, 0);
    // Neighbours stay cyclic: the first anchor's incoming edge comes from the dropped last point.
    EXPECT_NEAR(open.inHandles[0].x, -2.7615f, 1e-4);
    EXPECT_NEAR(open.inHandles[0].y, 2.7615f, 1e-4);

    // A point on top of both neighbours gets zero handles, not not-a-number.
    BezierContour dot(geotest::contour({ { 1, 1 }, { 1, 1 }, { 1, 1 } }));
    EXPECT_EQ(dot.inHandles[0], CIwFVec2::g_Zero);
    EXPECT_EQ(dot.outHandles[2], CIwFVec2::g_Zero);
}

TEST(geometry2d_bezier_contour, touchReportsFirstPieceWithinReach)
{
    BezierContour sq = corners({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    EXPECT_EQ(sq.touch({ 30, 5 }, 1, 100), 1e20f);  // outside the grown box
    EXPECT_EQ(sq.touch({ 5, 5 }, 1, 2), 1e20f);     // inside, far from every piece
    EXPECT_EQ(sq.touch({ 5, 0.3f }, 1, 0.5f), 1e20f);  // every sample piece is longer than the reach
    EXPECT_EQ(sq.touch({ 5, 0 }, 1, 0.5f), 0.0f);     // on the line: the piece spanning x = 5
    // With a wide reach the first piece answers (its midpoint (0.37, 0)), not the nearest one.
    EXPECT_NEAR(sq.touch({ 5, 0.3f }, 1, 100), 4.6394f, 1e-3);

    // A point beyond the piece along either axis measures to the midpoint; otherwise the signed
    // distance to the line, positive on the left.
    EXPECT_FLOAT_EQ(BezierContour::linePoint({ 0, 0 }, { 10, 0 }, { 5, -3 }), 3.0f);
    EXPECT_FLOAT_EQ(BezierContour::linePoint({ 0, 0 }, { 10, 0 }, { 14, 3 }), std::sqrt(90.0f));
    EXPECT_NEAR(BezierContour::linePoint({ 0, 0 }, { 10, 10 }, { 4, 6 }), std::sqrt(2.0f), 1e-5);
    EXPECT_NEAR(BezierContour::linePoint({ 0, 0 }, { 10, 10 }, { 6, 4 }), -std::sqrt(2.0f), 1e-5);
    EXPECT_FLOAT_EQ(BezierContour::linePoint2({ 0, 0 }, { 10, 0 }, { 14, 3 }), 3.0f);
}

TEST(geometry2d_bezier_contour, measuresAndBoxFollowTheCurve)
{
    BezierContour arc;
    arc.addPoint({ 0, 0 }, { 0, 0 }, { 0, 12 });
    arc.addPoint({ 16, 0 }, { 0, 12 }, { 0, 0 });
    arc.calcBBox();
    // The curve's top is y = 9; the box of an open contour never samples t = 1.
    EXPECT_NEAR(arc.box.max.y, 9.0f, 0.05f);
    EXPECT_EQ(arc.box.min, CIwFVec2(0, 0));
    EXPECT_LT(arc.box.max.x, 16.0f);

    const float straight = BezierContour::BezierDistance({ 0, 0 }, { 0, 0 }, { 6, 0 }, { 6, 0 });
    EXPECT_GT(straight, 0.0f);
    EXPECT_LT(straight, 6.0f);  // one root over the summed squares, not the length
    BezierContour line = corners({ { 0, 0 }, { 6, 0 } }, false);
    EXPECT_FLOAT_EQ(line.calcDistance({ 0, 0 }, 1), straight);
    EXPECT_FLOAT_EQ(line.calcDistance({ 5, 5 }, 2), BezierContour::BezierDistance({ 5, 5 }, { 5, 5 }, { 17, 5 }, { 17, 5 }));
    EXPECT_EQ(corners({ { 0, 0 } }, false).calcDistance({ 0, 0 }, 1), 0.0f);
}

TEST(geometry2d_bezier_contour, scaleKeepsBoxOrdered)
{
    BezierContour c = corners({ { 1, 2 }, { 5, 7 } }, false);
    c.outHandles[0] = { 1, 1 };
    c.scale(-1.0f);
    EXPECT_EQ(c.box.min, CIwFVec2(-5, -7));
    EXPECT_EQ(c.box.max, CIwFVec2(-1, -2));
    EXPECT_EQ(c.outHandles[0], CIwFVec2(-1, -1));
    c.scale(CIwFVec2 { -2, 1 });
    EXPECT_EQ(c.box.min, CIwFVec2(2, -7));
    EXPECT_EQ(c.box.max, CIwFVec2(10, -2));
    c.translate({ 1, 1 });
    EXPECT_EQ(c.anchors[0], CIwFVec2(3, -1));
    EXPECT_EQ(c.outHandles[0], CIwFVec2(2, -1));  // handles are offsets and stay
    EXPECT_EQ(c.box.min, CIwFVec2(3, -6));
    EXPECT_FLOAT_EQ(c.area(), 8 * 5);
    BezierContour empty;
    empty.scale(2.0f);
    EXPECT_TRUE(empty.box.isEmpty());
}

TEST(geometry2d_bezier_contour, joinAcceptsEndsCloserThanTwoUnits)
{
    struct Case {
        float gap;
        bool joins;
    };
    for (const Case& k : { Case { 1.9f, true }, Case { 2.0f, false } }) {
        BezierContour a = corners({ { 0, 0 }, { 10, 0 } }, false);
        BezierContour b = corners({ { 10 + k.gap, k.gap }, { 20, 0 }, { 30, 5 } }, false);
        b.outHandles[0] = { 1, 2 };
        EXPECT_EQ(a.join(b), k.joins) << "gap " << k.gap;
        if (k.joins) {
            ASSERT_EQ(a.anchors.size(), 4u);
            EXPECT_EQ(a.outHandles[1], CIwFVec2(1, 2));
            EXPECT_EQ(a.anchors[3], CIwFVec2(30, 5));
            EXPECT_EQ(a.closed, 0);
        } else {
            EXPECT_EQ(a.anchors.size(), 2u);
            EXPECT_EQ(b.anchors.size(), 3u);
        }
        EXPECT_EQ(a.anchors.size(), a.inHandles.size());
    }
}

TEST(geometry2d_bezier_contour, joinClosesAndWorksBackwards)
{
    // b ends where a begins: a's anchors are appended to b and a takes b's shape.
    BezierContour a = corners({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, false);
    BezierContour b = corners({ { 10.5f, 10.5f }, { 0, 10 }, { 0.5f, 0.5f } }, false);
    ASSERT_TRUE(a.join(b));
    // a's last anchor meets b's first: b's anchors 1, 2 are appended, and anchor 2 closes the loop.
    EXPECT_EQ(a.anchors.size(), 4u);
    EXPECT_EQ(a.closed, 1);

    BezierContour c = corners({ { 0, 0 }, { 5, 5 } }, false);
    BezierContour d = corners({ { 20, 20 }, { 0.5f, 0 } }, false);
    ASSERT_TRUE(c.join(d));
    EXPECT_EQ(c.anchors.size(), 3u);
    EXPECT_EQ(c.anchors.front(), CIwFVec2(20, 20));
    EXPECT_EQ(c.anchors.back(), CIwFVec2(5, 5));
    EXPECT_EQ(d.anchors.size(), 3u);  // the other contour is modified too
}

TEST(geometry2d_bezier_contour, serialisesAsClassTenOTwo)
{
    BezierContour c;
    c.addPoint({ 1, 2 }, { -1, 0 }, { 1, 0 });
    c.addPoint({ 3, 4 }, { 0, -1 }, { 0, 1 });
    c.closed = 1;
    c.selected = 1;
    const std::string bytes = serialized(c);
    ASSERT_EQ(bytes.size(), 2u + 3 * (4 + 2 * 8) + 1 + 18);
    EXPECT_EQ(uint8_t(bytes[0]), 0xEA);
    EXPECT_EQ(uint8_t(bytes[1]), 0x03);
    EXPECT_EQ(uint8_t(bytes[2]), 2);  // u32 anchor count, little-endian
    EXPECT_EQ(uint8_t(bytes[bytes.size() - 18]), 0xEB);

    std::istringstream is(bytes);
    BinaryInputStream in(is);
    BezierContour back;
    ASSERT_TRUE(back.deserialize(in));
    EXPECT_EQ(back.anchors, c.anchors);
    EXPECT_EQ(back.inHandles, c.inHandles);
    EXPECT_EQ(back.outHandles, c.outHandles);
    EXPECT_EQ(back.closed, 1);
    EXPECT_EQ(back.selected, 0);  // not stored
    EXPECT_EQ(back.box.min, c.box.min);
    EXPECT_EQ(back.box.max, c.box.max);
}

TEST(geometry2d_bezier_contour, shortOrInconsistentRecordFailsCleanly)
{
    BezierContour c;
    c.addPoint({ 1, 2 }, { -1, 0 }, { 1, 0 });
    c.addPoint({ 3, 4 }, { 0, -1 }, { 0, 1 });
    const std::string bytes = serialized(c);

    // Every truncation, and a record whose in-handle count says 1 where the anchors say 2.
    std::vector<std::string> bad;
    for (size_t len = 2; len < bytes.size(); ++len)
        bad.push_back(bytes.substr(0, len));
    std::string mismatch = bytes;
    mismatch[2 + 4 + 16] = 1;
    bad.push_back(mismatch.substr(0, 2 + 4 + 16 + 4 + 8) + mismatch.substr(2 + 4 + 16 + 4 + 16));
    for (const std::string& b : bad) {
        std::istringstream is(b);
        BinaryInputStream in(is);
        BezierContour back = c;
        EXPECT_FALSE(back.deserialize(in)) << "length " << b.size();
        EXPECT_TRUE(back.anchors.empty());
        EXPECT_TRUE(back.inHandles.empty());
        EXPECT_TRUE(back.outHandles.empty());
        EXPECT_TRUE(back.box.isEmpty());
        EXPECT_TRUE(is.fail());
        EXPECT_TRUE(back.asLinearContour().points.empty());
    }

    // A wrong class id is refused before anything is read; the contour stays as it was.
    std::istringstream is(std::string("\xE9\x03", 2) + bytes.substr(2));
    BinaryInputStream in(is);
    BezierContour back = c;
    EXPECT_FALSE(back.deserialize(in));
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(back.anchors.size(), 2u);
}
