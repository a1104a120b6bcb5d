// Rounded shapes, textured quads and stroke lettering, checked through the draw recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/DrawRecorder.h"
#include "graphics/GxQuad.h"
#include "graphics/SR3Dbutton.h"
#include "graphics/gl.h"
#include "graphics/qshape.h"

TEST(graphics_shapes_lettering, roundRectHasTwoEdgePointsAndFourCorners)
{
    CIwFVec2 pts[20];
    int n = 0;
    qshape::RoundRect(pts, n, 10, 20, 100, 50, 3, 5);
    ASSERT_EQ(n, 14);
    EXPECT_EQ(pts[0], CIwFVec2(15, 20));
    EXPECT_EQ(pts[1], CIwFVec2(105, 20));
    EXPECT_NEAR(pts[2].x, 105, 1e-4);  // top-right corner starts straight up from its centre
    EXPECT_NEAR(pts[2].y, 20, 1e-4);
    EXPECT_NEAR(pts[5].x, 110, 1e-4);  // bottom-right starts pointing right
    EXPECT_NEAR(pts[5].y, 65, 1e-4);
    n = 0;
    qshape::RoundRect(pts, n, 0, 0, 10, 10, 0, 2);
    EXPECT_EQ(n, 2);

    n = 0;
    qshape::addCorner(pts, n, 2, 0, 0, 0, 180, 10);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(pts[1].x, 10, 1e-4);  // 90 degrees: to the right
    EXPECT_NEAR(pts[1].y, 0, 1e-4);
}

TEST(graphics_shapes_lettering, shadowLayersGrowAroundTheRectangle)
{
    gfx::ScopedDrawRecording rec;
    qshape::DrawRoundRect(100, 100, 40, 30, 3, 4, 0xFFFFFFFF, 0xFF000000, true, 0x40000000, 1.0f);
    const auto draws = rec.take();
    // Six shadow layers, the fill and the outline.
    ASSERT_EQ(draws.size(), 8u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_TRIANGLE_FAN));
    // The outermost layer: (90, 90) grown by 20, corner radius 4 + 5.
    EXPECT_FLOAT_EQ(draws[0].vertices[0][0], 90 + 9);
    EXPECT_FLOAT_EQ(draws[0].vertices[0][1], 90);
    EXPECT_FLOAT_EQ(draws[0].vertices[1][0], 90 + 60 - 9);
    EXPECT_EQ(draws[7].mode, unsigned(GL_LINE_STRIP));
    EXPECT_EQ(draws[7].count, 14 + 1);

    qshape::drawBalloon(50, 50, 100, 40, 5, 0xFFFFFFFF, 0xFF000000);
    const auto balloon = rec.take();
    ASSERT_EQ(balloon.size(), 4u);
    EXPECT_EQ(balloon[2].count, 49);
    EXPECT_EQ(balloon[3].count, 53);  // 52 points, closed

    qshape::DrawArrow({ 0, 0 }, { 20, 40 }, 0.5f, 0.25f, 0xFF0000FF, true);
    const auto arrow = rec.take();
    ASSERT_EQ(arrow.size(), 1u);
    EXPECT_EQ(arrow[0].count, 7);
    EXPECT_FLOAT_EQ(arrow[0].vertices[0][0], 10);  // the tip
    EXPECT_FLOAT_EQ(arrow[0].vertices[2][0], 15);  // shaft half-width 0.5 * 20 / 2
}

TEST(graphics_shapes_lettering, strokeLettersSkipUnknownBytes)
{
    gfx::ScopedDrawRecording rec;
    SR3Dbutton::drawString(":", { 0, 0, 0 }, 0, { 9, 16 });
    auto draws = rec.take();
    ASSERT_EQ(draws.size(), 2u);  // two dots and no line
    for (const auto& d : draws) {
        EXPECT_EQ(d.mode, unsigned(GL_LINES));
        EXPECT_EQ(d.count, 4);
    }
    EXPECT_FLOAT_EQ(draws[0].vertices[0][0], 3);  // the centre (column 1)
    EXPECT_FLOAT_EQ(draws[0].vertices[0][1], 8);
    EXPECT_FLOAT_EQ(draws[0].vertices[1][0], 3 - 1);  // dot radius w / 9

    // A, tilde, B: the tilde only advances, so B starts two cells on.
    SR3Dbutton::drawString("A~B", { 0, 0, 0 }, 0, { 10, 15 });
    draws = rec.take();
    float maxAX = 0, minBX = 1e9f;
    const size_t aLines = 6;  // "2137871": six lines
    ASSERT_GT(draws.size(), aLines);
    for (size_t i = 0; i < draws.size(); ++i) {
        for (const auto& v : draws[i].vertices) {
            if (i < aLines)
                maxAX = std::max(maxAX, v[0]);
            else
                minBX = std::min(minBX, v[0]);
        }
    }
    EXPECT_LE(maxAX, 10.0f);
    EXPECT_GE(minBX, 20.0f);

    // Every printable character but space and tilde has a path on the 3 x 3 grid.
    for (int c = 33; c <= 125; ++c) {
        const char* path = SR3Dbutton::glyphPath(static_cast<unsigned char>(c));
        ASSERT_NE(path, nullptr) << char(c);
        EXPECT_GT(std::strlen(path), 0u);
        for (const char* s = path; *s; ++s)
            EXPECT_TRUE((*s >= '0' && *s <= '8') || *s == '.') << char(c);
    }
    EXPECT_EQ(SR3Dbutton::glyphPath(' '), nullptr);
    EXPECT_EQ(SR3Dbutton::glyphPath('~'), nullptr);
    EXPECT_STREQ(SR3Dbutton::glyphPath('T'), "0635");
}

TEST(graphics_shapes_lettering, quadTouchAndTextureRotation)
{
    GxQuad q({ 10, 20 }, { 30, 40 });
    EXPECT_TRUE(q.touch(11, 21, 0));
    EXPECT_FALSE(q.touch(10, 30, 0));  // on the border
    EXPECT_TRUE(q.touch(10, 30, 1));
    EXPECT_FALSE(q.touch(41, 30, 0));

    gfx::ScopedDrawRecording rec;
    q.render(1);
    const auto draws = rec.take();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_QUADS));
    EXPECT_TRUE(draws[0].screenSpace);
    const CIwFVec2 want[4] = { { 1, 0 }, { 0, 0 }, { 0, 1 }, { 1, 1 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q.uvs[i], want[i]) << i;
    EXPECT_FLOAT_EQ(draws[0].vertices[2][0], 40);
    EXPECT_FLOAT_EQ(draws[0].vertices[2][1], 60);
}
