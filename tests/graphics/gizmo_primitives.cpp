// Boxes, flat shapes, lines, circles, arcs and snap markers of the handle drawing, checked through
// the draw recorder (no GL context needed: the GL calls are harmless without one).
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/DrawRecorder.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"

namespace {

using gfx::RecordedDraw;
using Vertex = std::array<float, 3>;

// What the model core's connector offers the marker: a size and the letter (box-marker) flag.
struct Connector {
    float size = 0.5f;
    bool boxMarker = false;
};

template<typename Draw>
std::vector<RecordedDraw> record(Draw&& draw)
{
    gfx::ScopedDrawRecording recording;
    draw();
    return recording.take();
}

void expectNear(const Vertex& v, float x, float y, float z, float eps = 1e-4f)
{
    EXPECT_NEAR(v[0], x, eps);
    EXPECT_NEAR(v[1], y, eps);
    EXPECT_NEAR(v[2], z, eps);
}

}  // namespace

TEST(graphics_gizmo_primitives, snapMarkerDiscAndRingVertexCounts)
{
    struct Case {
        bool filled;
        unsigned mode;
        size_t count;
    };
    for (const Case& c : { Case { true, GL_TRIANGLE_FAN, 317 }, Case { false, GL_LINE_STRIP, 316 } }) {
        SCOPED_TRACE(c.filled);
        CIwFVec3 at { 10, 20, -50 };
        const auto draws = record([&] { rshapes::drawSnapPoint(at, Connector { 0.5f, false }, 1.0f, c.filled); });
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].mode, c.mode);
        ASSERT_EQ(draws[0].vertices.size(), c.count);
        const size_t first = c.filled ? 1 : 0;
        if (c.filled)
            expectNear(draws[0].vertices[0], 10, 20, -50);
        // Size 0.5 at scale 1: radius 4, starting at angle 0.
        expectNear(draws[0].vertices[first], 14, 20, -50);
        // The closing vertex sits at 6.28 exactly, a hair short of the start: the ring has a gap.
        expectNear(draws[0].vertices.back(), 10 + 4 * std::cos(6.28f), 20 + 4 * std::sin(6.28f), -50);
        EXPECT_LT(draws[0].vertices.back()[1], 20.0f);
    }
}

TEST(graphics_gizmo_primitives, snapMarkerLetterSitsBelowRightAndScalesWithSize)
{
    CIwFVec3 at { 0, 0, -10 };
    const auto filled = record([&] { rshapes::drawSnapPoint(at, Connector { 0.5f, true }, 1.0f, true); });
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled[0].mode, unsigned(GL_TRIANGLES));
    ASSERT_EQ(filled[0].vertices.size(), 30u);
    // First triangle (6, 5, 4): glyph points (−5, −5), (−3, −5), (−2, −2) × 2 from origin (10, −10).
    expectNear(filled[0].vertices[0], 0, -20, -10);
    expectNear(filled[0].vertices[1], 4, -20, -10);
    expectNear(filled[0].vertices[2], 6, -14, -10);
    EXPECT_EQ(filled[1].vertices.size(), 317u);

    const auto outline = record([&] { rshapes::drawSnapPoint(at, Connector { 0.5f, true }, 1.0f, false); });
    ASSERT_EQ(outline.size(), 11u);  // ten glyph segments, then the ring
    std::vector<Vertex> ends;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(outline[size_t(i)].mode, unsigned(GL_LINE_STRIP));
        ASSERT_EQ(outline[size_t(i)].vertices.size(), 2u);
    }
    // The counter closes after 2-3 and the outer outline starts at point 4, not joined to 3.
    expectNear(outline[2].vertices[1], 8, -10, -10);   // point 3 (−1, 0)
    expectNear(outline[3].vertices[0], 6, -14, -10);   // point 4 (−2, −2)
    expectNear(outline[9].vertices[1], 6, -14, -10);   // point 11 (−2, −2)
    EXPECT_EQ(outline[10].vertices.size(), 316u);

    // The view struct carries the same two fields for callers without a connector object.
    const auto viaView = record([&] { rshapes::drawSnapPoint(at, rshapes::SnapMarker { 0.5f, true }, 1.0f, true); });
    EXPECT_EQ(viaView[0].vertices, filled[0].vertices);
}

TEST(graphics_gizmo_primitives, circlesAndArcsFollowTheSamplingRule)
{
    struct Case {
        const char* name;
        std::function<void()> draw;
        unsigned mode;
        size_t count;
    };
    const float pi = 3.14159265f;
    const std::vector<Case> cases {
        { "drawCirc full", [] { rshapes::drawCirc({ 0, 0, 0 }, 5, 0, 6.28f); }, GL_LINE_STRIP, 316 },
        { "fillCirc full", [] { rshapes::fillCirc({ 0, 0, 0 }, 5, 0, 6.28f); }, GL_TRIANGLE_FAN, 317 },
        { "drawCirc empty sweep", [] { rshapes::drawCirc({ 0, 0, 0 }, 5, 1, 1); }, GL_LINE_STRIP, 1 },
        { "drawArc empty sweep", [] { rshapes::drawArc({ 0, 0, 0 }, 0, 1, 2, 0, 0); }, GL_TRIANGLE_STRIP, 2 },
        { "drawArc full turn", [&] { rshapes::drawArc({ 0, 0, 0 }, 0, 1, 2, -pi / 2, 3 * pi / 2); },
          GL_TRIANGLE_STRIP, 632 },
        // A sweep past the buffer is cut to it instead of writing beyond it.
        { "drawCirc runaway", [] { rshapes::drawCirc({ 0, 0, 0 }, 5, 0, 100); }, GL_LINE_STRIP, 1000 },
        { "drawArc runaway", [] { rshapes::drawArc({ 0, 0, 0 }, 0, 1, 2, 0, 100); }, GL_TRIANGLE_STRIP, 1000 },
        { "drawArc2 short", [] { rshapes::drawArc2({ 0, 0, 0 }, 0, 10, 1, 0, 0.09f, 0.2f, 1); }, GL_TRIANGLE_STRIP,
          1 + 2 + 2 * 6 + 2 + 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draws = record(c.draw);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].mode, c.mode);
        EXPECT_EQ(draws[0].vertices.size(), c.count);
    }
}

TEST(graphics_gizmo_primitives, arcRadiiSwapOnlyInTheXYPlane)
{
    for (unsigned short axis : { 0, 1, 2 }) {
        SCOPED_TRACE(axis);
        const auto draws = record([&] { rshapes::drawArc({ 0, 0, 0 }, axis, 1, 2, 0, 0); });
        ASSERT_EQ(draws[0].vertices.size(), 2u);
        const Vertex even = draws[0].vertices[0];
        const float length = std::sqrt(even[0] * even[0] + even[1] * even[1] + even[2] * even[2]);
        EXPECT_FLOAT_EQ(length, axis == 1 ? 2.0f : 1.0f);
    }
    EXPECT_TRUE(record([] { rshapes::drawArc({ 0, 0, 0 }, 3, 1, 2, 0, 1); }).empty());
}

TEST(graphics_gizmo_primitives, boxSpansCentrePlusMinusHalfSizeFaceByFace)
{
    const auto draws = record([] { rshapes::drawBox({ 0, 0, 0 }, { 1, 2, 3 }); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_QUADS));
    ASSERT_EQ(draws[0].vertices.size(), 24u);
    // Faces −z, +x, +z, −x, −y, +y: the first corner of each lies on that face.
    const Vertex firsts[6] = { { -1, 2, -3 }, { 1, 2, -3 }, { 1, 2, 3 }, { -1, 2, 3 }, { -1, -2, -3 }, { 1, 2, -3 } };
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(draws[0].vertices[size_t(4 * f)], firsts[f]) << "face " << f;
}

TEST(graphics_gizmo_primitives, flatWireBoxRetracesIntoAClosedRectangle)
{
    const auto draws = record([] { rshapes::drawWireBox({ 0, 0, -20 }, { 4, 3, -20 }); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_LINE_STRIP));
    ASSERT_EQ(draws[0].vertices.size(), 16u);
    EXPECT_EQ(draws[0].vertices.front(), draws[0].vertices[4]);
    for (const Vertex& v : draws[0].vertices)
        EXPECT_EQ(v[2], -20.0f);
}

TEST(graphics_gizmo_primitives, screenRectangleFollowsTheProjectionAndHidesBehindTheEye)
{
    CIwFMat view;
    view.t = { 0, 0, -100 };
    const auto draws = record([&] { rshapes::drawRect2D({ 2, 3, 0 }, { 10, 6 }, view, true, false); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_TRIANGLE_FAN));
    // 100 units in front: the point lands at 8 × (2, 3); the corners keep their screen size.
    EXPECT_EQ(draws[0].vertices[0], (Vertex { 16 - 5, 24 - 3, -100 }));
    EXPECT_EQ(draws[0].vertices[2], (Vertex { 16 + 5, 24 + 3, -100 }));

    const auto outline = record([&] { rshapes::drawRect2D({ 2, 3, 0 }, { 10, 6 }, view, false, true); });
    ASSERT_EQ(outline[0].vertices.size(), 5u);
    EXPECT_EQ(outline[0].vertices.front(), outline[0].vertices.back());

    view.t = { 0, 0, 2 };
    EXPECT_TRUE(record([&] { rshapes::drawRect2D({ 2, 3, 0 }, { 10, 6 }, view, true, false); }).empty());
}

TEST(graphics_gizmo_primitives, thickLineOffsetsAcrossItsDirection)
{
    const auto draws = record([] { rshapes::drawThickLine({ 0, 0, -5 }, { 10, 0, -7 }, 2); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices, (std::vector<Vertex> { { 0, 2, -5 }, { 0, -2, -5 }, { 10, 2, -7 }, { 10, -2, -7 } }));
    // Coinciding ends have no direction: nothing is drawn rather than not-a-number corners.
    EXPECT_TRUE(record([] { rshapes::drawThickLine({ 1, 1, 0 }, { 1, 1, 5 }, 2); }).empty());
}

TEST(graphics_gizmo_primitives, projectionDividesUnlessOrthographic)
{
    CIwFMat view;
    view.t = { 0, 0, -400 };
    const CIwFVec3 p = rshapes::point3D2D({ 1, 2, 0 }, view, false);
    EXPECT_EQ(p, CIwFVec3(2, 4, -400));
    EXPECT_EQ(rshapes::point3D2D({ 1, 2, 0 }, view, true), CIwFVec3(1, 2, -400));
}
