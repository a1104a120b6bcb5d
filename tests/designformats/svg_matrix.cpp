// SVG matrices and boxes: transform order, rotation about a centre, skews, the unset point.
#include <gtest/gtest.h>

#include "designformats/svg/SVGboundingBox.h"
#include "designformats/svg/SVGmatrix.h"
#include "geometry2d/BezierContour.h"

namespace {

// Each test builds an SVGmatrix from SVGT::identity(), adds transforms with the prepare calls, and
// checks where points land, within 1e-4 a coordinate. Prepare calls change the matrix in place, so
// their order is part of what is tested. The later tests move whole contours with the same
// matrices and measure contours and point lists with SVGboundingBox, where an unset point must be
// neither moved nor counted.
void expectNear(CIwFVec2 actual, CIwFVec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

}  // namespace

TEST(designformats_svg_matrix, theTransformPreparedLastActsFirst)
{
    SVGmatrix m = SVGT::identity();
    SVGT::prepareTranslationMatrix(m, 5, 0);
    SVGT::prepareScaleMatrix(m, 2);
    // The scale acts first: (1, 1) becomes (2, 2), then moves to (7, 2). The other order would
    // give (12, 2).
    expectNear(SVGT::TransformPoint({ 1, 1 }, m), { 7, 2 });

    SVGmatrix a = SVGT::identity();
    SVGT::prepareTranslationMatrix(a, 10, 0);
    SVGT::prepareRotateMatrix(a, 90);
    // The rotation takes (1, 0) to (0, 1), then the translation adds 10.
    expectNear(SVGT::TransformPoint({ 1, 0 }, a), { 10, 1 });
}

TEST(designformats_svg_matrix, buildsEachTransformKind)
{
    struct Case {
        const char* name;
        void (*prepare)(SVGmatrix&);
        CIwFVec2 in;
        CIwFVec2 out;
    };
    // The six matrix values are taken column by column: x = 1*1 + 3*1 + 5 = 9 and y = 2*1 + 4*1 +
    // 6 = 12.
    const Case cases[] = {
        { "rotate about a centre", [](SVGmatrix& m) { SVGT::prepareRotateMatrix(m, 90, 10, 0); }, { 20, 0 }, { 10, 10 } },
        { "rotate 0 ignores the centre", [](SVGmatrix& m) { SVGT::prepareRotateMatrix(m, 0, 10, 5); }, { 3, 4 }, { 3, 4 } },
        { "skewX", [](SVGmatrix& m) { SVGT::prepareSkewxMatrix(m, 45); }, { 0, 1 }, { 1, 1 } },
        { "skewY", [](SVGmatrix& m) { SVGT::prepareSkewyMatrix(m, 45); }, { 1, 0 }, { 1, 1 } },
        { "scale x y", [](SVGmatrix& m) { SVGT::prepareScaleMatrix(m, 2, 3); }, { 1, 1 }, { 2, 3 } },
        { "matrix", [](SVGmatrix& m) { SVGT::prepareMatrix(m, 1, 2, 3, 4, 5, 6); }, { 1, 1 }, { 9, 12 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SVGmatrix m = SVGT::identity();
        c.prepare(m);
        expectNear(SVGT::TransformPoint(c.in, m), c.out);
    }
}

TEST(designformats_svg_matrix, transformAllMovesHandlesButLeavesUnsetPoints)
{
    BezierContour contour;
    contour.anchors = { { 1, 1 } };
    contour.inHandles = { kSVGUnsetPoint };
    contour.outHandles = { { 3, 4 } };
    SVGmatrix m = SVGT::identity();
    SVGT::prepareTranslationMatrix(m, 10, 20);
    SVGT::TransformAll(m, contour);
    EXPECT_EQ(contour.anchors[0], CIwFVec2(11, 21));
    EXPECT_TRUE(isUnset(contour.inHandles[0]));
    EXPECT_EQ(contour.outHandles[0], CIwFVec2(13, 24));
}

TEST(designformats_svg_matrix, boxesGrowByTheRuleOfSetPoints)
{
    BezierContour contour;
    for (CIwFVec2 p : { CIwFVec2(1, 5), CIwFVec2(4, 2), CIwFVec2(-3, 7) })
        contour.addPoint(p);
    SVGboundingBox box;
    box.calculateBoundingBox(contour);
    EXPECT_EQ(box.getMin(), CIwFVec2(-3, 2));
    EXPECT_EQ(box.getMax(), CIwFVec2(4, 7));
    EXPECT_FLOAT_EQ(box.getWidth(), 7);

    // The same box is used again: an empty contour replaces the old corners instead of keeping
    // them, and the width of an unset box is 0.
    box.calculateBoundingBox(BezierContour());
    EXPECT_TRUE(isUnset(box.getMin()));
    EXPECT_TRUE(isUnset(box.getMax()));
    EXPECT_FLOAT_EQ(box.getWidth(), 0);

    // A fresh box is (0, 0)-(0, 0), a set corner; a point with one maximal coordinate is set.
    SVGboundingBox fresh;
    CIwFVec2 max = fresh.getMax();
    CIwFVec2 min = fresh.getMin();
    // The maximum is passed before the minimum, and both are updated in place.
    SVGboundingBox::boundaryPoints({ { 5, 5 }, kSVGUnsetPoint }, max, min);
    EXPECT_EQ(min, CIwFVec2(0, 0));
    EXPECT_EQ(max, CIwFVec2(5, 5));
    SVGboundingBox::boundaryPoints({ { 3.4028235e38f, 1 } }, max, min);
    EXPECT_EQ(max.x, 3.4028235e38f);
}

TEST(designformats_svg_matrix, containsPointWithTolerance)
{
    SVGboundingBox box;
    // The minimum stays at its starting (0, 0), so the box is 10 by 10. The tolerance widens it,
    // and the widened edge itself still counts as inside.
    box.setMax({ 10, 10 });
    EXPECT_TRUE(box.containsPoint({ 10.5f, 5 }, 0.5f));
    EXPECT_FALSE(box.containsPoint({ 10.5f, 5 }, 0.4f));
}
