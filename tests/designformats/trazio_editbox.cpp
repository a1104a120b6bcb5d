#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "designformats/trazio/editBox.h"

namespace {

constexpr float kTiny = 1.1754944e-38f;

editBox boxAt(CIwFVec2 centre, CIwFVec2 size)
{
    editBox b;
    b.set(centre, size, centre, true, false, 0.0f);
    return b;
}

}  // namespace

// The plotter import relies on this: set with pivot (min x, max y), flip, and every point (x, y)
// of a shape lands on (x - min x, max y - y).
TEST(designformats_trazio_editbox, flippedBoxMirrorsToTheOrigin)
{
    editBox b;
    b.set(CIwFVec2(0, 0), CIwFVec2(1, 1), CIwFVec2(10, 50), false, false, 0.0f);
    b.flip();
    const CIwFMat r = b.ToMatrix();
    const float rows[3][3] = { { 1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 } };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(r.m[i][j], rows[i][j], 1e-6f) << i << j;
    CIwFMat shape;
    shape.t = CIwFVec3(2, 3, 0);  // the shape itself sits at (2, 3)
    const CIwFMat placed = b.setShapeMatrix2(shape);
    const CIwFVec3 p = placed.TransformVec(CIwFVec3(10, 20, 0));  // design point (12, 23)
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 27.0f, 1e-5f);
}

TEST(designformats_trazio_editbox, notZerofAndRotPoint)
{
    struct Case { float in; float out; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { -0.5f, -0.5f }, { kTiny, kTiny }, { 1e-40f, kTiny }, { 0.0f, kTiny },
        { std::nanf(""), kTiny }, { inf, kTiny }, { -inf, kTiny },
    };
    for (const Case& c : cases)
        EXPECT_EQ(notZerof(c.in), c.out) << c.in;
    const CIwFVec2 p = rotPoint(0, 0, 1, 0, 90);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

TEST(designformats_trazio_editbox, draggingHandles)
{
    // Side 6 of an unrotated box of width 10 dragged by (4, 0): width 14, centre 2 to the right.
    editBox side = boxAt(CIwFVec2(0, 0), CIwFVec2(10, 6));
    side.dragPoint(6, CIwFVec2(9, 0), CIwFVec2(5, 0));
    EXPECT_NEAR(side.size.x, 14.0f, 1e-5f);
    EXPECT_NEAR(side.size.y, 6.0f, 1e-5f);
    EXPECT_NEAR(side.scale.x, 1.4f, 1e-5f);
    EXPECT_NEAR(side.centre.x, 2.0f, 1e-5f);

    // Corner 2 dragged half way onto the opposite corner would make the box empty: nothing changes.
    editBox corner = boxAt(CIwFVec2(1, 1), CIwFVec2(10, 6));
    corner.dragPoint(2, CIwFVec2(-4, -2), CIwFVec2(6, 4));
    EXPECT_EQ(corner.size.x, 10.0f);
    EXPECT_EQ(corner.size.y, 6.0f);
    EXPECT_EQ(corner.centre.x, 1.0f);
    EXPECT_EQ(corner.scale.x, 1.0f);

    // Corner 2 dragged outwards scales both sides by one factor; the opposite corner stays put.
    editBox grow = boxAt(CIwFVec2(0, 0), CIwFVec2(10, 6));
    grow.dragPoint(2, CIwFVec2(15, 9), CIwFVec2(5, 3));
    EXPECT_NEAR(grow.size.x, 20.0f, 1e-4f);
    EXPECT_NEAR(grow.size.y, 12.0f, 1e-4f);
    EXPECT_NEAR(grow.centre.x - grow.size.x / 2, -5.0f, 1e-4f);
    EXPECT_NEAR(grow.centre.y - grow.size.y / 2, -3.0f, 1e-4f);
}

TEST(designformats_trazio_editbox, touchPicksTheClosestHandleStrictly)
{
    editBox b = boxAt(CIwFVec2(0, 0), CIwFVec2(100, 100));
    b.handleSize = 5;
    struct Case { CIwFVec2 p; int handle; };
    const Case cases[] = {
        { { 54.9f, 0 }, 6 },
        { { 55, 0 }, 0 },       // exactly the handle size away: outside
        { { -50, 50 }, 1 },
        { { 50, -50 }, 3 },
        { { 0, 0 }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.touch(c.p, 0), c.handle) << c.p.x << " " << c.p.y;

    // Corner 1 and side 5 three units apart, the point half way: the lower id wins.
    editBox narrow = boxAt(CIwFVec2(0, 0), CIwFVec2(6, 40));
    narrow.handleSize = 5;
    EXPECT_EQ(narrow.touch(CIwFVec2(-1.5f, 20), 0), 1);
    b.handlesShown = false;
    EXPECT_EQ(b.touch(CIwFVec2(50, 0), 0), 0);
}
