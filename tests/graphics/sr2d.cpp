// Vertex tables of the screen-space drawing calls, checked through the draw recorder. No GL
// context is needed: without one the GL calls do nothing.
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/DrawRecorder.h"
#include "graphics/SR2D.h"
#include "graphics/gl.h"

namespace {

using Vertices = std::vector<std::array<float, 3>>;

// Takes the recording's single draw. It uses EXPECT because gtest's ASSERT can't be used in a
// function that returns a value; with no draw it returns an empty record, so the caller's checks
// fail instead of reading past an empty list.
gfx::RecordedDraw only(gfx::ScopedDrawRecording& recording)
{
    std::vector<gfx::RecordedDraw> draws = recording.take();
    EXPECT_EQ(draws.size(), 1u);
    return draws.empty() ? gfx::RecordedDraw {} : draws.front();
}

}  // namespace

// The second argument is a size, not a corner: 10 + 30 gives the right side 40 and 20 + 40 the
// bottom 60. The fan runs from the top left down, then across and up.
TEST(graphics_sr2d, fillRectWritesFanInVertexOrder)
{
    gfx::ScopedDrawRecording recording;
    SR2D::SetColour(10, 20, 30);
    SR2D::FillRect(CIwFVec2(10, 20), CIwFVec2(30, 40));
    const gfx::RecordedDraw draw = only(recording);
    EXPECT_EQ(draw.origin, gfx::RecordedDraw::Origin::SR2D);
    EXPECT_EQ(draw.mode, unsigned(GL_TRIANGLE_FAN));
    EXPECT_EQ(draw.count, 4);
    EXPECT_EQ(draw.vertices, (Vertices { { 10, 20, -0.9f }, { 10, 60, -0.9f }, { 40, 60, -0.9f }, { 40, 20, -0.9f } }));
    EXPECT_TRUE(draw.hasColour);
    EXPECT_EQ(draw.colour, (CIwColour { 10, 20, 30, 255 }));
    EXPECT_TRUE(draw.uvs.empty());
    EXPECT_TRUE(draw.colours.empty());
}

// A closed outline repeats its first point at the end, since a line strip does not close itself.
// Three points thus give four vertices, and a rectangle gives five.
TEST(graphics_sr2d, outlinesAreLineStrips)
{
    const CIwFVec2 pts[] = { { 0, 0 }, { 10, 5 }, { 10, 10 } };
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture anything and get the points as an
        // argument.
        void (*draw)(const CIwFVec2*);
        Vertices expected;
    };
    const Case cases[] = {
        { "closed polygon", [](const CIwFVec2* p) { SR2D::DrawPolygon(p, 3, true); },
          { { 0, 0, -0.9f }, { 10, 5, -0.9f }, { 10, 10, -0.9f }, { 0, 0, -0.9f } } },
        { "open polygon", [](const CIwFVec2* p) { SR2D::DrawPolygon(p, 3, false); },
          { { 0, 0, -0.9f }, { 10, 5, -0.9f }, { 10, 10, -0.9f } } },
        { "line", [](const CIwFVec2* p) { SR2D::DrawLine(p[1], p[2]); }, { { 10, 5, -0.9f }, { 10, 10, -0.9f } } },
        { "rectangle", [](const CIwFVec2*) { SR2D::DrawRect(CIwFVec2(1, 2), CIwFVec2(3, 4)); },
          { { 1, 2, -0.9f }, { 4, 2, -0.9f }, { 4, 6, -0.9f }, { 1, 6, -0.9f }, { 1, 2, -0.9f } } },
    };
    for (const Case& c : cases) {
        gfx::ScopedDrawRecording recording;
        c.draw(pts);
        const gfx::RecordedDraw draw = only(recording);
        EXPECT_EQ(draw.mode, unsigned(GL_LINE_STRIP)) << c.name;
        EXPECT_EQ(draw.count, int(c.expected.size())) << c.name;
        EXPECT_EQ(draw.vertices, c.expected) << c.name;
    }
}

// The 64 vertices are the centre, 62 points at angles 0 to 6.1 in steps of 0.1, and one point
// exactly at the end angle.
TEST(graphics_sr2d, fullCircleFanHas64VerticesEndingOnTheStart)
{
    gfx::ScopedDrawRecording recording;
    const CIwFVec2 c(100, 50);
    SR2D::FillArc(c, CIwFVec2(5, 5), 0.0f, 6.2831855f, 32);
    const gfx::RecordedDraw draw = only(recording);
    ASSERT_EQ(draw.count, 64);
    EXPECT_EQ(draw.mode, unsigned(GL_TRIANGLE_FAN));
    EXPECT_EQ(draw.vertices[0], (std::array<float, 3> { 100, 50, -0.9f }));
    // Angle 0 is straight up on screen (y down), angles run clockwise.
    EXPECT_FLOAT_EQ(draw.vertices[1][0], 100);
    EXPECT_FLOAT_EQ(draw.vertices[1][1], 45);
    // The angle is summed up step by step, because k * 0.1f would round differently from repeated
    // addition.
    float offset = 0.0f;
    for (int k = 0; k < 62; ++k, offset += 0.1f) {
        EXPECT_FLOAT_EQ(draw.vertices[1 + k][0], 100 + 5 * std::sin(offset)) << k;
        EXPECT_FLOAT_EQ(draw.vertices[1 + k][1], 50 - 5 * std::cos(offset)) << k;
    }
    // The sine of a float near a full turn is not exactly 0, so the end meets the start only
    // within a tolerance.
    EXPECT_NEAR(draw.vertices[63][0], 100, 1e-4);
    EXPECT_NEAR(draw.vertices[63][1], 45, 1e-4);
}

// The last step before the end gives way to the end angle itself: from 0 to 0.25 the points lie at
// 0, 0.1 and 0.25, with none at 0.2. Equal angles leave a single point.
TEST(graphics_sr2d, arcOutlineEndsExactlyOnItsLastAngle)
{
    struct Case {
        float start, end;
        std::vector<float> angles;
    };
    const Case cases[] = {
        { 0.0f, 0.25f, { 0.0f, 0.1f, 0.25f } },
        { 0.25f, 0.0f, { 0.0f, 0.1f, 0.25f } },  // reversed angles run from the smaller one
        { 1.0f, 1.0f, { 1.0f } },
    };
    for (const Case& c : cases) {
        gfx::ScopedDrawRecording recording;
        // Two different radii show that x uses the first and y the second. The y value is negated
        // because angle 0 points up while screen y grows downwards.
        SR2D::DrawArc(CIwFVec2(0, 0), CIwFVec2(10, 20), c.start, c.end, 0);
        const gfx::RecordedDraw draw = only(recording);
        ASSERT_EQ(draw.vertices.size(), c.angles.size()) << c.start << ".." << c.end;
        for (size_t k = 0; k < c.angles.size(); ++k) {
            EXPECT_FLOAT_EQ(draw.vertices[k][0], 10 * std::sin(c.angles[k]));
            EXPECT_FLOAT_EQ(draw.vertices[k][1], -20 * std::cos(c.angles[k]));
        }
    }
}

// The factor scales alpha alone and the fraction is cut off: 255 * 0.5 = 127.5 becomes 127. A
// factor of 1 keeps the alpha given, and the form with three numbers sets it to 255.
TEST(graphics_sr2d, colourWithFactorTruncatesAlpha)
{
    SR2D::SetColour(CIwColour { 1, 2, 3, 255 }, 0.5f);
    EXPECT_EQ(*SR2D::GetColour(), (CIwColour { 1, 2, 3, 127 }));
    SR2D::SetColour(CIwColour { 1, 2, 3, 200 }, 1.0f);
    EXPECT_EQ(SR2D::GetColour()->a, 200);
    SR2D::SetColour(4, 5, 6);
    EXPECT_EQ(*SR2D::GetColour(), (CIwColour { 4, 5, 6, 255 }));
}

TEST(graphics_sr2d, oversizedPolygonIsClampedToTheBuffer)
{
    std::vector<CIwFVec2> pts(SR2D::kMaxVertices + 100);
    // The x value equals the index, so the last vertex drawn tells which input point was the last
    // one kept.
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = CIwFVec2(float(i), 1.0f);
    gfx::ScopedDrawRecording recording;
    SR2D::FillPolygon(pts.data(), int(pts.size()));
    // Clamping also drops the closing point: the outline ends on point kMaxVertices - 1 and not
    // back on point 0.
    SR2D::DrawPolygon(pts.data(), int(pts.size()), true);
    const std::vector<gfx::RecordedDraw> draws = recording.take();
    ASSERT_EQ(draws.size(), 2u);
    for (const gfx::RecordedDraw& draw : draws) {
        EXPECT_EQ(draw.count, SR2D::kMaxVertices);
        EXPECT_EQ(draw.vertices.back()[0], float(SR2D::kMaxVertices - 1));
    }
}

TEST(graphics_sr2d, recorderIsSilentWhenOff)
{
    // Drawn before the recording starts, so it must not turn up in the list taken below.
    SR2D::FillRect(CIwFVec2(0, 0), CIwFVec2(1, 1));
    gfx::ScopedDrawRecording recording;
    EXPECT_TRUE(recording.take().empty());
}
