/*
 * Runs welding, erasing, regrouping and segment linking of BezierPath on small axis-aligned
 * squares whose results can be worked out by hand. Each test builds a path, calls combinePaths,
 * erase or connectSegments on it, and inspects the contours of the path that comes back. Outlines
 * are mostly checked by anchor count plus the presence or absence of chosen corners, so a result
 * may start at a different anchor and still pass.
 */
#include <gtest/gtest.h>

#include "geometry2d/BezierPath.h"
#include "tests/geometry2d/GeometryTestUtil.h"

using geotest::cornerBox;

namespace {


// Contours keep the order of the list, and the tests rely on it: some index the source contours,
// and the mode 2 test puts the cutting square second.
BezierPath weldErasePathOf(std::initializer_list<BezierContour> contours)
{
    BezierPath p;
    for (const BezierContour& c : contours)
        p.append(c);
    return p;
}

// Compares each axis on its own and strictly, so a match lies inside a square of half-width tol
// around p. Crossings need a wider tol than corners, which are copied rather than computed.
bool hasAnchor(const BezierContour& c, CIwFVec2 p, float tol = 0.05f)
{
    for (const CIwFVec2& a : c.anchors)
        if (std::fabs(a.x - p.x) < tol && std::fabs(a.y - p.y) < tol)
            return true;
    return false;
}

}  // namespace

TEST(geometry2d_weld_erase, weldingTwoOverlappingSquaresGivesOneOutline)
{
    BezierPath p = weldErasePathOf({ cornerBox(0, 0, 10, 10), cornerBox(4, 3, 14, 13) });
    BezierPath welded = p.combinePaths(1);
    ASSERT_EQ(welded.contours.size(), 1u);
    const BezierContour& c = welded.contours[0];
    EXPECT_EQ(c.closed, 1);
    // In order round the outline: (0,0), (10,0), (10,3), (14,3), (14,13), (4,13), (4,10), (0,10).
    EXPECT_EQ(c.anchors.size(), 8u);  // four pieces of each square
    EXPECT_TRUE(hasAnchor(c, { 0, 0 }));
    EXPECT_TRUE(hasAnchor(c, { 14, 13 }));
    EXPECT_FALSE(hasAnchor(c, { 10, 10 }));  // inside the other square: gone
    EXPECT_FALSE(hasAnchor(c, { 4, 3 }));
    EXPECT_TRUE(hasAnchor(c, { 10, 3 }, 0.2f));  // the crossings, found on sampled chords
    EXPECT_TRUE(hasAnchor(c, { 4, 10 }, 0.2f));
    // The path operated on keeps its contours; the result has no count and no box.
    EXPECT_EQ(p.contours.size(), 2u);
    EXPECT_EQ(welded.anchorCount, 0u);
    EXPECT_TRUE(welded.box.isEmpty());
}

TEST(geometry2d_weld_erase, weldingARingKeepsTheOuterContour)
{
    BezierPath ring = weldErasePathOf({ cornerBox(0, 0, 20, 20), cornerBox(5, 5, 15, 15) });
    BezierPath welded = ring.combinePaths(1);
    ASSERT_EQ(welded.contours.size(), 1u);
    // Exact equality, with no tolerance: the squares never cross, so the outer one must come
    // through uncut and in its original anchor order.
    EXPECT_EQ(welded.contours[0].anchors, ring.contours[0].anchors);
    EXPECT_EQ(welded.contours[0].closed, 1);
}

TEST(geometry2d_weld_erase, eraserContourCutsAndClosesWithItsEdge)
{
    BezierPath p = weldErasePathOf({ cornerBox(0, 0, 20, 20), cornerBox(14, 4, 24, 14) });
    BezierPath erased = p.combinePaths(2);
    ASSERT_EQ(erased.contours.size(), 1u);
    const BezierContour& c = erased.contours[0];
    EXPECT_EQ(c.closed, 1);
    // Four corners of the large square, two crossings on x = 20 and the two eraser corners at x =
    // 14.
    EXPECT_EQ(c.anchors.size(), 8u);
    EXPECT_TRUE(hasAnchor(c, { 14, 4 }));  // the eraser's corners inside the square
    EXPECT_TRUE(hasAnchor(c, { 14, 14 }));
    EXPECT_FALSE(hasAnchor(c, { 24, 4 }));  // its part outside is dropped
    EXPECT_FALSE(hasAnchor(c, { 24, 14 }));
    EXPECT_TRUE(hasAnchor(c, { 20, 4 }, 0.2f));
    EXPECT_TRUE(hasAnchor(c, { 20, 14 }, 0.2f));
}

TEST(geometry2d_weld_erase, eraseByAnOutsideContourLeavesOpenEndsOrClosesThem)
{
    BezierContour eraser = cornerBox(14, 4, 24, 14);
    BezierPath p = weldErasePathOf({ cornerBox(0, 0, 20, 20), cornerBox(50, 50, 60, 60) });

    BezierPath open = p.erase(eraser, false);
    // erase writes its marks into the path it is called on: the eraser reaches the first square
    // but not the one at 50 to 60. The second erase below therefore starts from a path that is
    // already marked.
    EXPECT_EQ(p.contours[0].eraseMark, 1);
    EXPECT_EQ(p.contours[1].eraseMark, 0);
    size_t openCount = 0, closedCount = 0;
    // The conditional yields the counter itself, so the increment lands on whichever one was
    // chosen.
    for (const BezierContour& c : open.contours)
        (c.closed ? closedCount : openCount) += 1;
    EXPECT_EQ(closedCount, 1u);  // the untouched square, whole
    EXPECT_GE(openCount, 1u);    // the cut square's parts end at the cuts
    for (const BezierContour& c : open.contours)
        EXPECT_FALSE(hasAnchor(c, { 14, 4 }));

    BezierPath closedUp = p.erase(eraser, true);
    ASSERT_EQ(closedUp.contours.size(), 2u);
    for (const BezierContour& c : closedUp.contours)
        EXPECT_EQ(c.closed, 1);
    // Either contour may be the cut one, as the order of the results is left open.
    EXPECT_TRUE(hasAnchor(closedUp.contours[0], { 14, 14 }) || hasAnchor(closedUp.contours[1], { 14, 14 }));
}

TEST(geometry2d_weld_erase, regroupingAndOtherModes)
{
    BezierPath p = weldErasePathOf({ cornerBox(0, 0, 10, 10), cornerBox(30, 0, 40, 10) });
    BezierPath same = p.combinePaths(0);
    ASSERT_EQ(same.contours.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(same.contours[i].anchors, p.contours[i].anchors);
        EXPECT_EQ(same.contours[i].inHandles, p.contours[i].inHandles);
        EXPECT_EQ(same.contours[i].outHandles, p.contours[i].outHandles);
        EXPECT_EQ(same.contours[i].closed, 1);
    }
    // Mode 0 does fill in the count, two squares of four anchors, whereas a weld leaves it at 0.
    EXPECT_EQ(same.anchorCount, 8u);
    EXPECT_TRUE(p.combinePaths(3).contours.empty());
    EXPECT_TRUE(BezierPath().combinePaths(1).contours.empty());
}

TEST(geometry2d_weld_erase, linkingReversesPiecesAndHonoursTheTolerance)
{
    BezierPath p;
    // The second piece runs backwards: its end meets the first one's end.
    std::vector<BezierSegment> pieces { BezierSegment({ 0, 0 }, { 0, 0 }, { 10, 0 }, { 10, 0 }, 0),
                                        BezierSegment({ 10, 10 }, { 10, 10 }, { 11.9f, 1.9f }, { 11.9f, 1.9f }, 0) };
    BezierPath linked = p.connectSegments(pieces);
    ASSERT_EQ(linked.contours.size(), 1u);
    EXPECT_EQ(linked.contours[0].anchors.size(), 3u);  // open: the last end point is added
    EXPECT_EQ(linked.contours[0].anchors[2], CIwFVec2(10, 10));

    std::vector<BezierSegment> apart { BezierSegment({ 0, 0 }, { 0, 0 }, { 10, 0 }, { 10, 0 }, 0),
                                       BezierSegment({ 12, 0 }, { 12, 0 }, { 20, 0 }, { 20, 0 }, 0) };
    // The tolerance applies per axis: the pieces above joined with gaps of 1.9 in both x and y,
    // about 2.69 in a straight line, while 2.0 in x alone is already too far.
    EXPECT_EQ(p.connectSegments(apart).contours.size(), 2u);  // 2.0 apart does not join
    std::vector<BezierSegment> none;
    EXPECT_TRUE(p.connectSegments(none).contours.empty());
}

TEST(geometry2d_weld_erase, openContoursContainNothing)
{
    BezierContour open = cornerBox(0, 0, 20, 20);
    // Only the flag changes; the four anchors stay, so the contour still surrounds the small
    // square geometrically.
    open.closed = 0;
    BezierPath p = weldErasePathOf({ open, cornerBox(5, 5, 8, 8) });
    BezierPath welded = p.combinePaths(1);
    size_t anchors = 0;
    for (const BezierContour& c : welded.contours)
        anchors += c.anchors.size();
    // Summed over all contours because the split into pieces is not fixed. Were the outer square
    // closed, the inner one would vanish as in the ring test, leaving 4.
    EXPECT_GE(anchors, 4u + 4u);  // the small square survives inside the open one
}
