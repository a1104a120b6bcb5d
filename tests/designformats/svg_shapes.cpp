// SVG shape items: anchors and absolute handles of circles, ellipses, lines, polylines, polygons
// and rectangles, before the reader makes the handles offsets.
#include <gtest/gtest.h>

#include "designformats/svg/SVGCircle.h"
#include "designformats/svg/SVGEllipse.h"
#include "designformats/svg/SVGLine.h"
#include "designformats/svg/SVGPolygon.h"
#include "designformats/svg/SVGPolyline.h"
#include "designformats/svg/SVGRect.h"

namespace {

void svgShapesExpectNear(CIwFVec2 actual, CIwFVec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// Calls commandCheck before run on the same attributes. EXPECT_TRUE only records a refusal and run
// still follows, so requiredAttributes calls commandCheck directly for input that must be refused.
template <class Shape>
std::unique_ptr<Shape> build(SVGAttributes attributes)
{
    auto shape = std::make_unique<Shape>();
    EXPECT_TRUE(shape->commandCheck(attributes));
    shape->run(attributes);
    return shape;
}

}  // namespace

TEST(designformats_svg_shapes, circleHasFourQuarterArcsAndIsClosed)
{
    const auto c = build<SVGCircle>({ { "r", "10" } });  // cx and cy default to 0
    ASSERT_EQ(c->contour.anchors.size(), 4u);
    const CIwFVec2 anchors[] = { { 0, -10 }, { 10, 0 }, { 0, 10 }, { -10, 0 } };
    for (int i = 0; i < 4; ++i)
        svgShapesExpectNear(c->contour.anchors[i], anchors[i]);
    // Handles are absolute points on the tangent, 10 * 0.5523 = 5.523 to either side of the
    // anchor. The tolerance is narrow enough to notice another factor: 0.5522847 would give
    // 5.52285, about 1.5e-4 off.
    svgShapesExpectNear(c->contour.outHandles[0], { 5.523f, -10 });
    svgShapesExpectNear(c->contour.inHandles[0], { -5.523f, -10 });
    EXPECT_EQ(c->contour.closed, 1);
    EXPECT_EQ(c->box.getMin(), CIwFVec2(-10, -10));
    EXPECT_EQ(c->box.getMax(), CIwFVec2(10, 10));
}

TEST(designformats_svg_shapes, ellipseHandlesFollowEachRadius)
{
    const auto e = build<SVGEllipse>({ { "rx", "20" }, { "ry", "10" } });
    // Anchor 1 lies at (rx, 0), where the tangent runs along y, so its handles take ry: 10 *
    // 0.5523 = 5.523. Using rx would put them 11.046 away.
    svgShapesExpectNear(e->contour.anchors[1], { 20, 0 });
    svgShapesExpectNear(e->contour.inHandles[1], { 20, -5.523f });
    svgShapesExpectNear(e->contour.outHandles[1], { 20, 5.523f });
    EXPECT_EQ(e->contour.closed, 1);
}

TEST(designformats_svg_shapes, lineHandlesSitAtTheThirds)
{
    const auto l = build<SVGLine>({ { "x1", "0" }, { "y1", "0" }, { "x2", "3" }, { "y2", "0" } });
    ASSERT_EQ(l->contour.anchors.size(), 2u);
    // Both anchors carry the same two handles: the out handle one third along the line, at 1, and
    // the in handle two thirds along, at 2.
    svgShapesExpectNear(l->contour.inHandles[0], { 2, 0 });
    svgShapesExpectNear(l->contour.outHandles[0], { 1, 0 });
    svgShapesExpectNear(l->contour.inHandles[1], { 2, 0 });
    svgShapesExpectNear(l->contour.outHandles[1], { 1, 0 });
    EXPECT_EQ(l->contour.closed, 0);
}

TEST(designformats_svg_shapes, filledPolylineEndsOnItsFirstPoint)
{
    struct Case {
        const char* points;
        const char* fill;
        std::size_t anchors;
        CIwFVec2 last;
    };
    // Without a fill attribute the first point is repeated at the end, so three points give four
    // anchors; with fill none the path stays as given.
    const Case cases[] = {
        { "0,0 10,0 10,10", "", 4, { 0, 0 } },
        { "0,0 10,0 10,10", "none", 3, { 10, 10 } },
        { "0,0 10,0 10", "none", 3, { 10, 10 } },  // an odd count: the last number gives x and y
        { "0,0,10,0,10,10", "none", 3, { 10, 10 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        SVGAttributes a { { "points", c.points } };
        // An empty entry in the table stands for no fill attribute at all, so the key is not set.
        if (*c.fill)
            a["fill"] = c.fill;
        const auto p = build<SVGPolyline>(a);
        ASSERT_EQ(p->contour.anchors.size(), c.anchors);
        EXPECT_EQ(p->contour.anchors.back(), c.last);
    }
    // A polygon repeats its first point even when fill is none, unlike the polyline above.
    const auto polygon = build<SVGPolygon>({ { "points", "0,0 10,0 10,10" }, { "fill", "none" } });
    ASSERT_EQ(polygon->contour.anchors.size(), 4u);
    EXPECT_EQ(polygon->contour.anchors.back(), CIwFVec2(0, 0));
}

TEST(designformats_svg_shapes, polylineWithoutPointsStaysEmpty)
{
    const auto p = build<SVGPolyline>({ { "points", "" } });
    EXPECT_TRUE(p->contour.anchors.empty());
}

TEST(designformats_svg_shapes, rectangleCornerRadiiFollowSvg)
{
    struct Case {
        SVGAttributes attributes;
        std::size_t anchors;
        CIwFVec2 first;
        CIwFVec2 firstIn;
    };
    // firstIn shows what leads into anchor 0. With square corners it lies a third of the way along
    // the closing side, 4 / 3 from the corner; with rx 2 it belongs to the corner arc, 2 - 0.5523
    // * 2 = 0.8954. A negative radius counts as none.
    const Case cases[] = {
        // square corners
        { { { "width", "10" }, { "height", "4" } }, 4, { 0, 0 }, { 0, 4.0f / 3 } },
        // rx alone serves both axes
        { { { "width", "10" }, { "height", "4" }, { "rx", "2" } }, 8, { 2, 0 }, { 2 - 0.5523f * 2, 0 } },
        { { { "width", "10" }, { "height", "4" }, { "rx", "2" }, { "ry", "1" } }, 8, { 2, 0 }, { 0.8954f, 0 } },
        // radii clamped to half the side
        { { { "width", "10" }, { "height", "4" }, { "ry", "30" } }, 8, { 5, 0 }, { 5 - 0.5523f * 5, 0 } },
        { { { "width", "10" }, { "height", "4" }, { "rx", "-2" } }, 4, { 0, 0 }, { 0, 4.0f / 3 } },
    };
    for (const Case& c : cases) {
        const auto r = build<SVGRect>(c.attributes);
        ASSERT_EQ(r->contour.anchors.size(), c.anchors);
        svgShapesExpectNear(r->contour.anchors[0], c.first);
        svgShapesExpectNear(r->contour.inHandles[0], c.firstIn);
        EXPECT_EQ(r->contour.closed, 1);
        if (c.attributes.count("ry") && c.attributes.at("ry") == "30") {
            // ry clamped to 2, rx taken from it (5 is then clamped to half the width)
            svgShapesExpectNear(r->contour.anchors[1], { 5, 0 });
            // The arc ends at y = min(30, 4 / 2) = 2, while anchors 0 and 1 meet at x = min(30, 10
            // / 2) = 5, because the two corners leave no straight part on that side.
            svgShapesExpectNear(r->contour.anchors[2], { 10, 2 });
        }
    }
}

TEST(designformats_svg_shapes, requiredAttributes)
{
    EXPECT_FALSE(SVGCircle().commandCheck({ { "cx", "1" } }));
    EXPECT_FALSE(SVGEllipse().commandCheck({ { "cx", "1" } }));
    // stroke-width must not pass for the missing width.
    EXPECT_FALSE(SVGRect().commandCheck({ { "stroke-width", "2" } }));
    EXPECT_FALSE(SVGPolygon().commandCheck({}));
}
