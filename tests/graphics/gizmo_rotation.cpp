// Rotation dial, curved and straight arrows and scalers, checked through the draw recorder.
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
using GizmoRotationVertex = std::array<float, 3>;

const CIwFMat kIdentity;
constexpr float kTwoPi = 6.2831855f;
constexpr float kOneDegree = 0.017453292f;
constexpr float kFifteenDegrees = 0.2617994f;

template<typename Draw>
std::vector<RecordedDraw> gizmoRotationRecord(Draw&& draw)
{
    gfx::ScopedDrawRecording recording;
    draw();
    return recording.take();
}

std::vector<RecordedDraw> fan(float a, float b, unsigned short axis = 0)
{
    return gizmoRotationRecord([&] { rshapes::drawRotFan({ 0, 0, 0 }, a, b, 10, 20, 0, axis, kIdentity, kIdentity, true); });
}

std::vector<RecordedDraw> tags(float a, float b, float step, unsigned short axis = 0)
{
    return gizmoRotationRecord([&] { rshapes::drawRotTags({ 0, 0, 0 }, a, b, 10, 20, step, axis, kIdentity, kIdentity, true); });
}

}  // namespace

TEST(graphics_gizmo_rotation, dialVertexCounts)
{
    struct Case {
        const char* name;
        std::function<std::vector<RecordedDraw>()> draw;
        unsigned mode;
        size_t count;
    };
    const std::vector<Case> cases {
        { "fan full turn", [] { return fan(0, kTwoPi); }, GL_TRIANGLE_STRIP, 633 },
        { "fan equal angles", [] { return fan(1, 1); }, GL_TRIANGLE_STRIP, 1 },
        { "fan equal after reduction", [] { return fan(0.5f, 0.5f + 6.2841854f); }, GL_TRIANGLE_STRIP, 1 },
        { "fan bad axis", [] { return fan(0, 1, 3); }, GL_TRIANGLE_STRIP, 1 },
        { "ticks every 15 degrees", [] { return tags(0, kTwoPi, kFifteenDegrees); }, GL_LINES, 52 },
        { "ticks every degree", [] { return tags(0, kTwoPi, kOneDegree); }, GL_LINES, 724 },
        { "one tick for equal angles", [] { return tags(2, 2, kOneDegree); }, GL_LINES, 2 },
        { "ticks without a step", [] { return tags(0, 1, 0); }, GL_LINES, 4 },
        // Two turns apart (the most the reduction leaves) overflow the buffer: cut, not overrun.
        { "fan past the buffer", [] { return fan(-6.2f, 6.2f); }, GL_TRIANGLE_STRIP, 1000 },
        { "ticks past the buffer", [] { return tags(-6.2f, 6.2f, kOneDegree); }, GL_LINES, 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draws = c.draw();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].mode, c.mode);
        EXPECT_EQ(draws[0].vertices.size(), c.count);
    }
    EXPECT_TRUE(tags(0, 1, kOneDegree, 3).empty());
}

TEST(graphics_gizmo_rotation, dialIgnoresTheOrderOfItsAngles)
{
    EXPECT_EQ(fan(0.3f, 2.0f)[0].vertices, fan(2.0f, 0.3f)[0].vertices);
    EXPECT_EQ(tags(0.3f, 2.0f, kFifteenDegrees)[0].vertices, tags(2.0f, 0.3f, kFifteenDegrees)[0].vertices);
}

TEST(graphics_gizmo_rotation, dialReducesAnglesKeepingTheirSign)
{
    // 7 reduces to about 0.7158; −1 stays −1. Ticks on axis 0 lie at (r cos a, 0, r sin a).
    const auto reduced = tags(7, 7, kOneDegree);
    ASSERT_EQ(reduced[0].vertices.size(), 2u);
    const float a = 7.0f - 6.2841854f;
    EXPECT_NEAR(reduced[0].vertices[0][0], 10 * std::cos(a), 1e-4);
    EXPECT_NEAR(reduced[0].vertices[0][2], 10 * std::sin(a), 1e-4);
    const auto negative = tags(-1, -1, kOneDegree);
    EXPECT_NEAR(negative[0].vertices[1][2], 20 * std::sin(-1.0f), 1e-4);
}

TEST(graphics_gizmo_rotation, fanCentreSkipsTheOrientationButRingIsPlaced)
{
    CIwFMat orientation = CIwFMat::rotationY(1.0f);
    orientation.t = { 100, 0, 0 };
    CIwFMat view;
    view.t = { 0, 0, -800 };
    const auto draws = gizmoRotationRecord([&] {
        rshapes::drawRotFan({ 1, 2, 0 }, 0, 0.5f, 10, 20, 0, 0, view, orientation, false);
    });
    ASSERT_EQ(draws.size(), 1u);
    // The centre is projected on its own: at depth −800 the factor is 1.
    EXPECT_EQ(draws[0].vertices[0], (GizmoRotationVertex { 1, 2, -800 }));
    // The first ring point: (10, 0, 0) turned about y, plus the orientation's shift and the centre.
    const CIwFVec3 local = orientation.TransformVec({ 10, 0, 0 }) + CIwFVec3(1, 2, 0);
    const float f = -800.0f / (local.z - 800.0f);
    EXPECT_NEAR(draws[0].vertices[1][0], local.x * f, 1e-3);
    EXPECT_NEAR(draws[0].vertices[1][2], local.z - 800.0f, 1e-3);
}

TEST(graphics_gizmo_rotation, curvedArrowHasTipsHeadsAndAHalfWidthShaft)
{
    const auto one = gizmoRotationRecord([] {
        rshapes::drawArcArrows2D({ 0, 0, 0 }, false, 1, 10, 2, 0, 0.1f, 0.3f, 3, kIdentity, kIdentity, true);
    });
    ASSERT_EQ(one.size(), 1u);
    const auto& v = one[0].vertices;
    ASSERT_GE(v.size(), 12u);
    // Start tip: two coincident points on the circle at −0.3 (axis 1 is the XY plane).
    EXPECT_EQ(v[0], v[1]);
    EXPECT_NEAR(v[0][0], 10 * std::cos(-0.3f), 1e-4);
    // Head base across the radius: 10 ± 1.5; shaft: 10 ± 0.5 (half of the shaft width 2).
    EXPECT_NEAR(v[2][0], 11.5f, 1e-4);
    EXPECT_NEAR(v[3][0], 8.5f, 1e-4);
    EXPECT_NEAR(v[4][0], 10.5f, 1e-4);
    EXPECT_NEAR(v[5][0], 9.5f, 1e-4);
    EXPECT_EQ(v[v.size() - 1], v[v.size() - 2]);

    // An empty sweep still draws both heads and tips: pairs 1, 2, 4, 5 and 6.
    const auto empty = gizmoRotationRecord([] {
        rshapes::drawArcArrows2D({ 0, 0, 0 }, true, 0, 10, 2, 1, 1, 0.3f, 3, kIdentity, kIdentity, true);
    });
    EXPECT_EQ(empty[0].vertices.size(), 10u);
}

TEST(graphics_gizmo_rotation, doubleArrowCrossesABandAcrossAndOneAlongTheRadius)
{
    const auto draws = gizmoRotationRecord([] {
        rshapes::drawDblArrows2D({ 0, 0, 0 }, 0, 10, 2, 0, 0, 0.3f, 3, kIdentity, kIdentity, true);
    });
    ASSERT_EQ(draws.size(), 2u);
    // Axis 0 (XZ plane): the first strip's head spreads along y, the second's along the radius (x).
    EXPECT_EQ(draws[0].vertices[2], (GizmoRotationVertex { 10, 1.5f, 0 }));
    EXPECT_EQ(draws[1].vertices[2], (GizmoRotationVertex { 11.5f, 0, 0 }));
}

TEST(graphics_gizmo_rotation, crossSectionAppendsAPairOrNothing)
{
    unsigned short next = 4;
    rshapes::arcp({ 1, 1, 1 }, 0.5f, 3, 0, true, 2, next, kIdentity, kIdentity, true);
    EXPECT_EQ(next, 6);
    EXPECT_EQ(rshapes::bverts[4], rshapes::bverts[5]);
    EXPECT_EQ(rshapes::binds[5], 5u);
    rshapes::arcp({ 0, 0, 0 }, 0, 3, 1, true, 3, next, kIdentity, kIdentity, true);
    EXPECT_EQ(next, 6);
    // A pair that would not fit the buffer is dropped rather than written past it.
    next = 999;
    rshapes::arcp({ 0, 0, 0 }, 0, 3, 1, true, 0, next, kIdentity, kIdentity, true);
    EXPECT_EQ(next, 999);
}

TEST(graphics_gizmo_rotation, straightArrowOnlyAlongTheFirstAxis)
{
    const auto draws = gizmoRotationRecord([] {
        rshapes::drawArrow2D({ 0, 1, 0 }, 5, 3, 0.15f, 2.5f, 0.4f, 0, kIdentity, kIdentity, true);
    });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_TRIANGLE_STRIP));
    ASSERT_EQ(draws[0].vertices.size(), 20u);
    EXPECT_EQ(draws[0].vertices[0], (GizmoRotationVertex { -0.15f, 6, -0.15f }));
    EXPECT_EQ(draws[0].vertices[12], (GizmoRotationVertex { 0, 1 + 5 + 3 + 2.5f, 0 }));  // the tip
    for (unsigned short axis : { 1, 2 })
        EXPECT_TRUE(gizmoRotationRecord([&] {
            rshapes::drawArrow2D({ 0, 0, 0 }, 5, 3, 0.15f, 2.5f, 0.4f, axis, kIdentity, kIdentity, true);
        }).empty());
}

TEST(graphics_gizmo_rotation, arrowsAndScalersMoveToTheirAxis)
{
    // createArrow's tip (0, 0, 25s): along z for axis 0, along y for axis 1, along x for axis 2.
    struct Case {
        unsigned axis;
        GizmoRotationVertex tip;
    };
    for (const Case& c : { Case { 0, { 1, 2, 3 + 25 } }, Case { 1, { 1, 2 + 25, 3 } }, Case { 2, { 1 + 25, 2, 3 } } }) {
        const auto draws = gizmoRotationRecord([&] { rshapes::drawArrow({ 1, 2, 3 }, c.axis, 2, 0.1f); });
        ASSERT_EQ(draws[0].vertices.size(), 20u);
        EXPECT_EQ(draws[0].vertices[13], c.tip) << "axis " << c.axis;
    }
    const auto scaler = gizmoRotationRecord([] { rshapes::drawScaler({ 10, 0, 0 }, 1, 2); });
    ASSERT_EQ(scaler[0].vertices.size(), 22u);
    EXPECT_EQ(scaler[0].vertices[13], (GizmoRotationVertex { 11.5f, 21.5f, -1.5f }));
    EXPECT_TRUE(gizmoRotationRecord([] { rshapes::drawScaler({ 0, 0, 0 }, 3, 2); }).empty());
}
