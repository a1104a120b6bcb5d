#include <gtest/gtest.h>

#include <cmath>

#include "geometry2d/CapTriangles.h"

namespace {

using Tri = std::array<float, 6>;

std::vector<float> soup(const std::vector<Tri>& tris)
{
    std::vector<float> out;
    for (const Tri& t : tris)
        out.insert(out.end(), { t[0], t[1], -0.9f, t[2], t[3], -0.9f, t[4], t[5], -0.9f });
    return out;
}

double area(const std::vector<float>& t, size_t i)
{
    const float* p = &t[i * 9];
    return ((double(p[3]) - p[0]) * (double(p[7]) - p[1]) - (double(p[4]) - p[1]) * (double(p[6]) - p[0])) / 2.0;
}

}  // namespace

TEST(geometry2d_cap_triangles, flatTriangleSplitsItsNeighbourAtItsMiddleCorner)
{
    // A 2 x 2 square whose diagonal carries a corner in its middle on one side only: the flat
    // triangle (0,0)-(2,2)-(1,1) closes the gap, and admesh would drop it and open the cap.
    std::vector<float> t = soup({ { 0, 0, 2, 0, 2, 2 }, { 0, 0, 2, 2, 1, 1 }, { 0, 0, 1, 1, 0, 2 }, { 1, 1, 2, 2, 0, 2 } });
    captri::removeFlat(t);
    ASSERT_EQ(t.size(), 4u * 9u);
    double total = 0;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GT(area(t, i), 0.0) << "triangle " << i;
        total += area(t, i);
    }
    EXPECT_DOUBLE_EQ(total, 4.0);
    EXPECT_EQ(t[2], -0.9f);  // the third value is carried along
    // The border is the square's outline, each side once, the cap on its left.
    const auto border = captri::borderEdges(t);
    ASSERT_EQ(border.size(), 4u);
    for (const auto& e : border)
        EXPECT_TRUE((e.ax == 0 || e.ax == 2) && (e.bx == 0 || e.bx == 2)) << e.ax << "," << e.ay;
}

TEST(geometry2d_cap_triangles, flatTrianglesWithoutANeighbourOrDoubledGoWithoutSplits)
{
    // (5,5)-(6,6)-(7,7) shares no edge; (0,2)-(0,2)-(2,2) has two corners in one.
    std::vector<float> t =
        soup({ { 0, 0, 2, 0, 2, 2 }, { 0, 0, 2, 2, 0, 2 }, { 5, 5, 6, 6, 7, 7 }, { 0, 2, 0, 2, 2, 2 } });
    captri::removeFlat(t);
    EXPECT_EQ(t, soup({ { 0, 0, 2, 0, 2, 2 }, { 0, 0, 2, 2, 0, 2 } }));
}

TEST(geometry2d_cap_triangles, flatTriangleOutsideABorderEdgeBendsTheBorderThroughItsMiddle)
{
    // (2,0)-(0,0)-(1,0) lies against the square's lower side from outside: the side is split at
    // (1, 0) and the border runs through it.
    std::vector<float> t = soup({ { 0, 0, 2, 0, 2, 2 }, { 0, 0, 2, 2, 0, 2 }, { 2, 0, 0, 0, 1, 0 } });
    captri::removeFlat(t);
    ASSERT_EQ(t.size(), 3u * 9u);
    EXPECT_EQ(captri::borderEdges(t).size(), 5u);
}

TEST(geometry2d_cap_triangles, wallsFollowTheOutlinesAndSplitWhereTheCapDoes)
{
    // The tessellator put a corner at (1, 0) on the outline's first side.
    const std::vector<std::vector<float>> outline { { 0, 0, 2, 0, 2, 2, 0, 2 } };
    const std::vector<float> t = soup({ { 0, 0, 1, 0, 0, 2 }, { 1, 0, 2, 0, 2, 2 }, { 1, 0, 2, 2, 0, 2 } });
    const auto walls = captri::wallEdges(outline, t);
    ASSERT_EQ(walls.size(), 5u);
    // The outline's unsplit sides first, in its order; then the halves of the split one.
    const float expected[5][4] = { { 2, 0, 2, 2 }, { 2, 2, 0, 2 }, { 0, 2, 0, 0 }, { 0, 0, 1, 0 }, { 1, 0, 2, 0 } };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walls[i].ax, expected[i][0]);
        EXPECT_EQ(walls[i].ay, expected[i][1]);
        EXPECT_EQ(walls[i].bx, expected[i][2]);
        EXPECT_EQ(walls[i].by, expected[i][3]);
    }
    // An outline the cap does not follow at all gets no wall: a wall there would stand open.
    EXPECT_TRUE(captri::wallEdges({ { 5, 5, 6, 5, 6, 6 } }, {}).empty());
}

TEST(geometry2d_cap_triangles, lobesTouchingAtACornerGetCornersOfTheirOwn)
{
    // A bow tie: two triangles meeting at (1, 1), the border passing through it twice.
    std::vector<float> t = soup({ { 0, 0, 1, 1, 0, 2 }, { 1, 1, 2, 0, 2, 2 } });
    captri::separateTouchingCorners(t);
    ASSERT_EQ(t.size(), 18u);
    // The first lobe keeps the corner; the second's moved a hair into it, towards +x.
    EXPECT_EQ(t[3], 1.0f);
    EXPECT_EQ(t[4], 1.0f);
    EXPECT_GT(t[9], 1.0f);
    EXPECT_LT(t[9], 1.001f);
    EXPECT_EQ(t[10], 1.0f);
    EXPECT_GT(area(t, 1), 0.0);
    // Each corner now starts one stretch of the border only.
    const auto border = captri::borderEdges(t);
    ASSERT_EQ(border.size(), 6u);
    for (size_t i = 0; i < border.size(); ++i)
        for (size_t j = i + 1; j < border.size(); ++j)
            EXPECT_FALSE(border[i].ax == border[j].ax && border[i].ay == border[j].ay) << i << " " << j;
    // A region without such corners is left alone.
    std::vector<float> square = soup({ { 0, 0, 2, 0, 2, 2 }, { 0, 0, 2, 2, 0, 2 } });
    const std::vector<float> before = square;
    captri::separateTouchingCorners(square);
    EXPECT_EQ(square, before);
}
