/*
 * Checks that lincontour splits at a self-crossing into pieces with fresh boxes, passes an uncut
 * contour through unchanged, and draws as a line strip once it sits in a linpath.
 */
#include <gtest/gtest.h>

#include "geometry2d/lincontour.h"
#include "graphics/DrawRecorder.h"

TEST(geometry2d_lincontour, figureEightSplitsIntoTwoTrianglesWithBoxes)
{
    lincontour eight({ { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } }, 5);
    linpath p;
    linpath pieces = p.splitIntersecting(eight);
    ASSERT_EQ(pieces.contours.size(), 2u);
    for (const lincontour& c : pieces.contours) {
        ASSERT_EQ(c.points.size(), 3u);
        EXPECT_EQ(c.points.back(), CIwFVec2(1, 1));
        EXPECT_EQ(c.tag, 5u);
        EXPECT_FALSE(c.box.isEmpty());  // recomputed from the points
    }
    EXPECT_EQ(pieces.contours[0].box.min, CIwFVec2(1, 0));
    EXPECT_EQ(pieces.contours[0].box.max, CIwFVec2(2, 2));
}

TEST(geometry2d_lincontour, uncutContourKeepsItsOwnFlags)
{
    lincontour open({ { 0, 0 }, { 5, 0 }, { 5, 5 } }, 0);
    open.closed = false;
    open.index = 42;
    std::vector<lincontour> out;
    open.splitSelfIntersecting(out);
    ASSERT_EQ(out.size(), 1u);
    // Nothing is cut here, so the contour is handed on with its own closed flag and index.
    EXPECT_FALSE(out[0].closed);
    EXPECT_EQ(out[0].index, 42);
    EXPECT_EQ(out[0].leftmost, CIwFVec2(0, 0));

    linpath a, b;
    b.contours.push_back(open);
    // Pushing into contours directly leaves the path's box alone, so it is grown by hand; append
    // then carries it over to a.
    b.box.grow(open.box);
    a.append(b);
    EXPECT_EQ(a.box.max, CIwFVec2(5, 5));

    // The diagnostic draw: one line strip per contour.
    gfx::ScopedDrawRecording rec;
    a.fastRender();
    const auto draws = rec.take();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 3);  // open: no closing point
}
