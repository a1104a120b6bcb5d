// Path data of SVG path items: commands, number grammar, reflections, quadratics and arcs.
#include <gtest/gtest.h>

#include <cmath>

#include "designformats/svg/SVGPath.h"

namespace {

void svgPathExpectNear(CIwFVec2 actual, CIwFVec2 expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

std::unique_ptr<SVGPath> subpath(const std::string& d)
{
    SVGAttributes attributes { { "d", d } };
    auto path = std::make_unique<SVGPath>();
    path->run(attributes);
    return path;
}

std::vector<float> numbersOf(const std::string& d)
{
    auto path = subpath(d);
    return path->commands.empty() ? std::vector<float> {} : path->commands.front().values;
}

}  // namespace

TEST(designformats_svg_path, everySubpathIsClosed)
{
    // Z, the closing step and an end on the start point all close; extra pairs of M are linetos;
    // a value left over after the last pair is ignored.
    const char* data[] = { "M0 0 L10 0 L10 10", "M0 0 10 0 10 10 Z", "M0 0 L10 0 L10 10 L0 5 1", "M0 0 H10 V10 z" };
    for (const char* d : data) {
        SCOPED_TRACE(d);
        auto p = subpath(d);
        ASSERT_GE(p->contour.anchors.size(), 4u);
        EXPECT_EQ(p->contour.anchors[1], CIwFVec2(10, 0));
        EXPECT_EQ(p->contour.anchors[2], CIwFVec2(10, 10));
        EXPECT_EQ(p->contour.anchors.back(), CIwFVec2(0, 0));
        EXPECT_EQ(p->contour.closed, 1);
    }
}

TEST(designformats_svg_path, numbersFollowTheSvgGrammar)
{
    struct Case {
        const char* d;
        std::vector<float> numbers;
    };
    const Case cases[] = {
        { "M1.5.5", { 1.5f, 0.5f } },
        { "M3e-2 1", { 0.03f, 1 } },
        { "M3-2", { 3, -2 } },
        { "M1e+5,2", { 100000, 2 } },
        { "M+1 -.5e1", { 1, -5 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbersOf(c.d), c.numbers) << c.d;
    // Arc flags may run into the numbers after them.
    auto arc = subpath("M0 0a5 5 0 0110 0");
    ASSERT_EQ(arc->commands.size(), 2u);
    EXPECT_EQ(arc->commands[1].values, (std::vector<float> { 5, 5, 0, 0, 1, 10, 0 }));
}

TEST(designformats_svg_path, smoothCommandsReflectTheLastControlPoint)
{
    auto cubic = subpath("M0 0 C 0 10 10 10 10 0 S 20 -10 20 0");
    svgPathExpectNear(cubic->contour.outHandles[1], { 10, -10 });
    auto quad = subpath("M0 0 Q 10 10 20 0 T 40 0");
    // The T control point is (30, -10); as a cubic, its handles sit two thirds of the way to it.
    svgPathExpectNear(quad->contour.outHandles[1], { 20 + 2 * 10.0f / 3, -20.0f / 3 });
    svgPathExpectNear(quad->contour.inHandles[2], { 40 - 2 * 10.0f / 3, -20.0f / 3 });
    // A smooth command after a different kind of segment has no control point to reflect.
    auto plain = subpath("M0 0 L 10 0 S 20 10 30 0");
    svgPathExpectNear(plain->contour.outHandles[1], { 10, 0 });
}

TEST(designformats_svg_path, quadraticIsTheExactCubic)
{
    auto p = subpath("M0 0 Q 10 10 20 0");
    svgPathExpectNear(p->contour.anchors[1], { 20, 0 });
    svgPathExpectNear(p->contour.outHandles[0], { 20.0f / 3, 20.0f / 3 });
    svgPathExpectNear(p->contour.inHandles[1], { 40.0f / 3, 20.0f / 3 });
}

TEST(designformats_svg_path, halfCircleArcIsEightSegmentsOnTheCircle)
{
    auto p = subpath("M10 0 A 10 10 0 0 1 -10 0");
    const auto& c = p->contour;
    ASSERT_EQ(c.anchors.size(), 10u);  // start, eight segment ends, the closing line's end
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(std::hypot(c.anchors[i].x, c.anchors[i].y), 10.0f, 1e-3f) << i;
    svgPathExpectNear(c.anchors[8], { -10, 0 });
    // Sweep 1 turns towards positive y (down on screen): through (0, 10).
    svgPathExpectNear(c.anchors[4], { 0, 10 });
    // The midpoint of each segment lies on the circle too.
    for (std::size_t i = 0; i < 8; ++i) {
        const CIwFVec2 mid = (c.anchors[i] + c.outHandles[i] * 3.0f + c.inHandles[i + 1] * 3.0f + c.anchors[i + 1]) / 8.0f;
        EXPECT_NEAR(std::hypot(mid.x, mid.y), 10.0f, 0.01f) << i;
    }
}

TEST(designformats_svg_path, arcEdgeCases)
{
    // Radii too small for the end points grow to a half ellipse through both.
    auto small = subpath("M0 0 A 1 1 0 0 1 20 0");
    svgPathExpectNear(small->contour.anchors[4], { 10, -10 });
    // A radius of 0 is a straight line; an arc to its own start draws nothing.
    auto flat = subpath("M0 0 A 0 5 0 0 1 20 0");
    ASSERT_EQ(flat->contour.anchors.size(), 3u);
    svgPathExpectNear(flat->contour.anchors[1], { 20, 0 });
    auto none = subpath("M5 5 A 3 3 0 0 1 5 5");
    EXPECT_EQ(none->contour.anchors.size(), 1u);
    for (const auto& p : { small.get(), flat.get() })
        for (CIwFVec2 a : p->contour.anchors)
            EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y));
}

TEST(designformats_svg_path, dataWithoutMovetoDrawsNothing)
{
    const char* data[] = { "", "   ", "L 10 10 20 20", "10 20 30", "#@!" };
    for (const char* d : data)
        EXPECT_TRUE(subpath(d)->contour.anchors.empty()) << d;
}

TEST(designformats_svg_path, restStartsAtTheNextMoveto)
{
    SVGAttributes attributes { { "d", "m 5 5 l 10 0 l 0 10 z m 2 2 l 1 0 l 0 1 z" } };
    SVGPath first;
    first.run(attributes);
    ASSERT_TRUE(first.hasMore());
    SVGPath second;
    second.continueFrom(first);
    second.run(attributes);
    EXPECT_FALSE(second.hasMore());
    EXPECT_EQ(first.contour.anchors.front(), CIwFVec2(5, 5));
    // The relative moveto starts where the first subpath closed: (5, 5) + (2, 2).
    EXPECT_EQ(second.contour.anchors.front(), CIwFVec2(7, 7));
    EXPECT_EQ(second.contour.anchors[1], CIwFVec2(8, 7));

    // Without a Z the next relative moveto counts from the last point drawn, as SVG defines.
    SVGAttributes open { { "d", "M0 0 L10 0 m 5 5 l 1 0" } };
    SVGPath a;
    a.run(open);
    SVGPath b;
    b.continueFrom(a);
    b.run(open);
    EXPECT_EQ(b.contour.anchors.front(), CIwFVec2(15, 5));
}
