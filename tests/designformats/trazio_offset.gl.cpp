// The offset outline of a design path: drawn off screen, read back and traced again. The traced
// outline lies within about a pixel of the grown or shrunk shape.
#include <gtest/gtest.h>

#include "designformats/trazio/InternalShape.h"
#include "designformats/trazio/PointAction.h"
#include "designformats/trazio/TrazioFile.h"
#include "tests/graphics/GlFixture.h"

namespace {

class designformats_trazio_offset : public t3dtest::GlTest {
protected:
    // A 40 x 30 rectangle at (100, 200) in the visitor's collected path.
    void SetUp() override
    {
        t3dtest::GlTest::SetUp();
        BezierContour c;
        for (CIwFVec2 p : { CIwFVec2(100, 200), CIwFVec2(140, 200), CIwFVec2(140, 230), CIwFVec2(100, 230) })
            c.addPoint(p);
        c.closed = 1;
        v.collected.append(c);
    }

    // The box of the anchors, which lie on the traced edge (the smooth curves between them
    // swing out at corners).
    static boundingBox boundsOf(const BezierPath& path)
    {
        boundingBox b;
        for (const BezierContour& c : path.contours)
            for (CIwFVec2 p : c.anchors)
                b.grow(p);
        return b;
    }

    TrazioFile doc;
    PointAction v;
};

}  // namespace

TEST_F(designformats_trazio_offset, outlineGrowsAndShrinksByTheOffset)
{
    struct Case {
        float offset;
        float grow;
    };
    for (Case c : { Case { 0.0f, 0.0f }, Case { 6.0f, 6.0f }, Case { -5.0f, -5.0f } }) {
        BezierPath outline = doc.offsetPath(v, c.offset);
        ASSERT_EQ(outline.contours.size(), 1u) << c.offset;
        EXPECT_EQ(outline.contours[0].closed, 1);
        const boundingBox b = boundsOf(outline);
        // Design coordinates again, around the same centre.
        EXPECT_NEAR(b.min.x, 100.0f - c.grow, 1.5f) << c.offset;
        EXPECT_NEAR(b.max.x, 140.0f + c.grow, 1.5f) << c.offset;
        EXPECT_NEAR(b.min.y, 200.0f - c.grow, 1.5f) << c.offset;
        EXPECT_NEAR(b.max.y, 230.0f + c.grow, 1.5f) << c.offset;
    }
    // The document is untouched, and drawing goes back to the window with its viewport.
    EXPECT_EQ(doc.scene().shapes.shapes.size(), 0u);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLint view[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, view);
    EXPECT_EQ(view[2], kWidth);
    EXPECT_EQ(view[3], kHeight);
    EXPECT_EQ(SGVars::Gxwindow, window());
}

TEST_F(designformats_trazio_offset, outlineBecomesAShapeOfTheDesign)
{
    BezierPath outline = doc.offsetPath(v, 4.0f);
    doc.setOffsetPath(outline);
    ASSERT_EQ(doc.scene().shapes.shapes.size(), 1u);
    EXPECT_EQ(doc.scene().shapes.shapes[0].internal().name, "offset");
}

TEST_F(designformats_trazio_offset, emptyOrHugePathsGiveNoOutline)
{
    PointAction empty;
    EXPECT_TRUE(doc.offsetPath(empty, 3.0f).contours.empty());
    BezierContour far;
    far.addPoint(CIwFVec2(0, 0));
    far.addPoint(CIwFVec2(1e7f, 0));
    far.addPoint(CIwFVec2(1e7f, 10));
    far.closed = 1;
    v.collected.append(far);
    EXPECT_TRUE(doc.offsetPath(v, 3.0f).contours.empty());
}
