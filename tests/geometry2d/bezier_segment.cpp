#include <gtest/gtest.h>

#include <algorithm>

#include "geometry2d/BezierSegment.h"
#include "graphics/DrawRecorder.h"

namespace {

void expectNear(CIwFVec2 a, CIwFVec2 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
}

BezierSegment straight(CIwFVec2 a, CIwFVec2 b, unsigned idx = 0)
{
    return BezierSegment(a, a, b, b, idx);
}

}  // namespace

TEST(geometry2d_bezier_segment, stepAndBoxFollowTheControlPolygon)
{
    const BezierSegment ten = straight({ 0, 0 }, { 10, 0 });
    EXPECT_FLOAT_EQ(ten.step, 1.0f / 6.0f);  // n = 5, clamped up to 6
    EXPECT_EQ(ten.chordEnds().size(), 6u);
    const BezierSegment forty = straight({ 0, 0 }, { 40, 0 });
    EXPECT_FLOAT_EQ(forty.step, 1.0f / 14.0f);  // n = 20, clamped down to 14
    EXPECT_EQ(forty.chordEnds().size(), 14u);

    const BezierSegment curve({ 0, 0 }, { -3, 8 }, { 12, 9 }, { 5, 1 }, 4);
    EXPECT_EQ(curve.box.min, CIwFVec2(-3, 0));
    EXPECT_EQ(curve.box.max, CIwFVec2(12, 9));
    EXPECT_EQ(curve.contourIndex, 4u);
    EXPECT_EQ(curve.used, 0);
    EXPECT_TRUE(curve.insideContours.empty());
}

TEST(geometry2d_bezier_segment, lineIntersectionNeedsAProperCrossing)
{
    CIwFVec2 a1 { 0, 0 }, a2 { 2, 2 }, b1 { 0, 2 }, b2 { 2, 0 }, out;
    double tB = -1, tA = -1;
    EXPECT_TRUE(lineIntersection(a1, a2, b1, b2, out, tB, tA));
    expectNear(out, { 1, 1 }, "crossing");
    EXPECT_DOUBLE_EQ(tA, 0.5);
    EXPECT_DOUBLE_EQ(tB, 0.5);

    struct Case {
        const char* name;
        CIwFVec2 a1, a2, b1, b2;
    };
    const Case misses[] = {
        { "meeting at an end point", { 0, 2 }, { 2, 2 }, { 2, 2 }, { 4, 4 } },
        { "parallel", { 0, 0 }, { 4, 0 }, { 0, 1 }, { 4, 1 } },
        { "both vertical", { 0, 0 }, { 0, 4 }, { 0, 1 }, { 0, 5 } },
        { "lines cross beyond the pieces", { 0, 0 }, { 1, 1 }, { 3, 0 }, { 2, 1 } },
    };
    for (Case c : misses)
        EXPECT_FALSE(lineIntersection(c.a1, c.a2, c.b1, c.b2, out, tB, tA)) << c.name;

    // A vertical piece still crosses a slanted one.
    CIwFVec2 v1 { 1, -1 }, v2 { 1, 3 }, s1 { 0, 0 }, s2 { 2, 2 };
    EXPECT_TRUE(lineIntersection(v1, v2, s1, s2, out, tB, tA));
    expectNear(out, { 1, 1 }, "vertical");
}

TEST(geometry2d_bezier_segment, splitAtHalfIsDeCasteljau)
{
    const BezierSegment s({ 0, 0 }, { 0, 4 }, { 4, 4 }, { 4, 0 }, 7);
    BezierSegment first, second;
    s.split(0.5f, first, second);
    EXPECT_EQ(first.p0, CIwFVec2(0, 0));
    EXPECT_EQ(first.p1, CIwFVec2(0, 2));
    EXPECT_EQ(first.p2, CIwFVec2(1, 3));
    EXPECT_EQ(first.p3, CIwFVec2(2, 3));
    EXPECT_EQ(second.p0, CIwFVec2(2, 3));
    EXPECT_EQ(second.p1, CIwFVec2(3, 3));
    EXPECT_EQ(second.p2, CIwFVec2(4, 2));
    EXPECT_EQ(second.p3, CIwFVec2(4, 0));
    EXPECT_EQ(first.contourIndex, 7u);
    EXPECT_EQ(second.contourIndex, 7u);

    // A section from 0.25 to 0.75 is the split at 0.25, then at 2/3 of the rest.
    BezierSegment head, tail, keep, rest;
    s.split(0.25f, head, tail);
    tail.split((0.75f - 0.25f) / (1.0f - 0.25f), keep, rest);
    const BezierSegment section = s.BezierSection(0.25f, 0.75f);
    EXPECT_EQ(section.p0, keep.p0);
    EXPECT_EQ(section.p1, keep.p1);
    EXPECT_EQ(section.p2, keep.p2);
    EXPECT_EQ(section.p3, keep.p3);
    expectNear(section.p0, s.pointAt(0.25f), "section start on the curve");
    expectNear(section.p3, s.pointAt(0.75f), "section end on the curve");
}

TEST(geometry2d_bezier_segment, crossingParametersMapChordsBackToTheCurve)
{
    // A horizontal segment of length 15 (n = 7.5) crossed by a vertical one in its last chord.
    const BezierSegment h = straight({ 0, 0 }, { 15, 0 });
    ASSERT_FLOAT_EQ(h.step, 1.0f / 7.5f);
    const std::vector<CIwFVec2> ends = h.chordEnds();
    ASSERT_EQ(ends.size(), 8u);  // seven samples, then p3
    const float x = ends[6].x + 0.5f * (15.0f - ends[6].x);
    const BezierSegment v = straight({ x, -2 }, { x, 4 });
    std::vector<double> ts;
    EXPECT_TRUE(v.BezierSplit(h, ts));
    ASSERT_EQ(ts.size(), 1u);
    // The chord from 7/7.5 to p3 is taken to cover 1 - step .. 1: s = 0.5 on it.
    EXPECT_NEAR(ts[0], (1.0 - 1.0 / 7.5) + 0.5 / 7.5, 1e-5);

    // Boxes apart: nothing added.
    const BezierSegment far = straight({ 100, 100 }, { 110, 110 });
    EXPECT_FALSE(far.BezierSplit(h, ts));
    EXPECT_EQ(ts.size(), 1u);

    // Segment against segment: both are split where they cross.
    const BezierSegment a = straight({ 0, 0 }, { 10, 10 });
    const BezierSegment b = straight({ 0, 10 }, { 10, 0 });
    CIwFVec2 out;
    BezierSegment af, as, bf, bs;
    double tOther = 0, tSelf = 0;
    ASSERT_TRUE(a.BezierIntersect(b, out, af, as, bf, bs, tOther, tSelf));
    expectNear(out, { 5, 5 }, "X crossing");
    // The chord parameter is linear within the chord, so the split lands near, not at, (5, 5).
    EXPECT_NEAR(tSelf, 0.5, 0.02);
    EXPECT_NEAR(tOther, 0.5, 0.02);
    EXPECT_NEAR(af.p3.x, 5.0f, 0.2f);
    EXPECT_NEAR(bs.p0.x, 5.0f, 0.2f);
    EXPECT_EQ(af.p3, as.p0);

    // Segment against a straight piece.
    CIwFVec2 l0 { 3, -5 }, l1 { 3, 5 };
    double tSeg = 0, tLine = 0;
    ASSERT_TRUE(a.BezLineIntersect(l0, l1, out, tSeg, tLine));
    expectNear(out, { 3, 3 }, "line crossing");
    EXPECT_NEAR(tLine, 0.8, 1e-5);
    EXPECT_NEAR(a.pointAt(float(tSeg)).x, 3.0f, 0.05f);
}

TEST(geometry2d_bezier_segment, drawingIsAPolylineWithOptionalControls)
{
    const BezierSegment s = straight({ 0, 0 }, { 10, 0 });
    gfx::ScopedDrawRecording rec;
    s.draw(false);
    size_t samples = 0;
    for (float t = s.step; t < 1.0f; t += s.step)
        ++samples;
    EXPECT_EQ(rec.take().size(), samples + 1);  // one line per piece, the last to p3
    s.draw(true);
    // The lines, a circle per sample and the two handle lines.
    EXPECT_EQ(rec.take().size(), 2 * samples + 1 + 2);
}
