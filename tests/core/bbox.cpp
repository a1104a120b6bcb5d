/*
 * Pins down an axis-aligned box that carries a radius beside its corners. An empty box is inside
 * out, with min at 1e8 and max at -1e8, so the first point added becomes both corners. The radius
 * is measured in the x/z plane and ignores height. It follows its own rules, and several tests
 * preset it to odd values to show which operations grow it, replace it or leave it alone. The
 * later tests cover triangle overlap and the polygon that a plane cuts out of the box, including
 * its winding.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/bbox3d.h"
#include "tests/core/math_expect.h"

namespace {

// Assigns the corners directly, because the two-vector constructor is expected to leave min at its
// empty value.
bbox3d box(CIwFVec3 lo, CIwFVec3 hi)
{
    bbox3d b;
    b.min = lo;
    b.max = hi;
    return b;
}

} // namespace

TEST(core_bbox, emptyBoxAndGrowingByPoints)
{
    bbox3d b;
    EXPECT_EQ(b.min, CIwFVec3(1e8f, 1e8f, 1e8f));
    EXPECT_EQ(b.max, CIwFVec3(-1e8f, -1e8f, -1e8f));
    EXPECT_EQ(bbox3d({ 1, 1, 1 }, { 2, 2, 2 }).min, CIwFVec3(1e8f, 1e8f, 1e8f));
    b.update(CIwFVec3 { 1, 2, 3 });
    EXPECT_EQ(b.min, CIwFVec3(1, 2, 3));
    EXPECT_EQ(b.max, CIwFVec3(1, 2, 3));
    EXPECT_EQ(b.radius, 0.0f);

    bbox3d c = box({ 0, 0, 0 }, { 2, 2, 2 });
    c.update(CIwFVec3 { 4, -1, 1 });
    EXPECT_EQ(c.min, CIwFVec3(0, -1, 0));
    EXPECT_EQ(c.max, CIwFVec3(4, 2, 2));
    // The box now spans 0..4 in x and 0..2 in z, and the radius is half that diagonal: sqrt(2 * 2
    // + 1 * 1). The extent in y does not count.
    EXPECT_FLOAT_EQ(c.radius, std::sqrt(5.0f));

    // The three-float form leaves the radius alone; the radius never shrinks.
    c.update(10, 0, 0);
    EXPECT_EQ(c.max.x, 10.0f);
    EXPECT_FLOAT_EQ(c.radius, std::sqrt(5.0f));
    // The corners alone would give sqrt(5 * 5 + 1 * 1), about 5.1, so the larger stored value has
    // to survive the next point.
    c.radius = 100;
    c.update(CIwFVec3 { 0, 0, 0 });
    EXPECT_EQ(c.radius, 100.0f);
    c.init();
    EXPECT_EQ(c.radius, 0.0f);
    EXPECT_EQ(c.min.x, 1e8f);
}

TEST(core_bbox, mergingTransformedBox)
{
    CIwFMat m = CIwFMat::rotationY(30.0f * 3.14159265f / 180.0f);
    m.t = { 10, 0, 5 };
    bbox3d b;
    b.update(box({ -1, -2, -3 }, { 1, 2, 3 }), &m);
    // Turned by 30 degrees, the half extents become 0.866 * 1 + 0.5 * 3 = 2.366 in x and 0.5 * 1 +
    // 0.866 * 3 = 3.098 in z. With the offset, min.x is 10 - 2.366 = 7.634. The radius is the
    // length of (2.366, 3.098), which is 3.898.
    EXPECT_TRUE(near3(b.min, { 7.634f, -2, 1.902f }, 1e-3f));
    EXPECT_TRUE(near3(b.max, { 12.366f, 2, 8.098f }, 1e-3f));
    EXPECT_NEAR(b.radius, 3.898f, 1e-3f);

    const bbox3d fresh = box({ -1, -2, -3 }, { 1, 2, 3 }).bboxFromTbbox(m);
    EXPECT_EQ(fresh.min, b.min);
    EXPECT_EQ(fresh.max, b.max);
    bbox3d set = box({ 50, 50, 50 }, { 60, 60, 60 });
    set.set(box({ -1, -2, -3 }, { 1, 2, 3 }), &m);
    EXPECT_EQ(set.min, b.min);
}

TEST(core_bbox, mergingEmptyBoxSpansEverything)
{
    bbox3d b = box({ 0, 0, 0 }, { 1, 1, 1 });
    // Both corners of the added box count as points, so an empty one brings in 1e8 and -1e8 at
    // once. A caller that wants a bounded result must skip empty boxes itself.
    b.update(bbox3d());
    EXPECT_EQ(b.min, CIwFVec3(-1e8f, -1e8f, -1e8f));
    EXPECT_EQ(b.max, CIwFVec3(1e8f, 1e8f, 1e8f));

    bbox3d c = box({ 0, 0, 0 }, { 1, 1, 1 });
    c.update(box({ -1, 0.5f, 0 }, { 0.5f, 3, 0.5f }));
    EXPECT_EQ(c.min, CIwFVec3(-1, 0, 0));
    EXPECT_EQ(c.max, CIwFVec3(1, 3, 1));
}

TEST(core_bbox, boxFromVerticesUsesFarthestVertexRadius)
{
    const std::vector<CIwFVec3> v { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 0, 1 }, { 0, 0, -1 }, { 0, 2, 0 } };
    bbox3d b;
    // The preset 50 shows that building from vectors replaces the radius instead of growing it.
    // The centre is (0, 1, 0), and the vertex (0, 2, 0) lies straight above it and adds nothing,
    // which leaves 1.
    b.radius = 50;
    b.bboxFromVerts(v);
    EXPECT_EQ(b.min, CIwFVec3(-1, 0, -1));
    EXPECT_EQ(b.max, CIwFVec3(1, 2, 1));
    EXPECT_FLOAT_EQ(b.radius, 1.0f);

    const CIwFMat m = CIwFMat::translation({ 5, 0, 0 });
    b.bboxFromTVerts(v, &m);
    EXPECT_EQ(b.min, CIwFVec3(4, 0, -1));
    EXPECT_FLOAT_EQ(b.radius, 1.0f);
    // The matrix moves the vertices but not the given centre: (1, 0, 0) lands on (6, 0, 0), 6 away
    // from the origin.
    EXPECT_FLOAT_EQ(b.radiusFromTVerts(v, { 0, 0, 0 }, &m), 6.0f);
    EXPECT_EQ(b.radiusFromTVerts({}, { 0, 0, 0 }, &m), 0.0f);
    b.radiusFromVerts(v, { 3, 9, 4 });
    EXPECT_FLOAT_EQ(b.radius, std::sqrt(9.0f + 25.0f)); // from (0, 0, -1)

    bbox3d f;
    f.radius = 7;
    // Flat floats are taken in threes, here (1, 2, 3) and (-1, 5, 0). Unlike the vector form, this
    // one keeps the old radius.
    f.bboxFromVerts(std::vector<float> { 1, 2, 3, -1, 5, 0 });
    EXPECT_EQ(f.min, CIwFVec3(-1, 2, 0));
    EXPECT_EQ(f.max, CIwFVec3(1, 5, 3));
    EXPECT_EQ(f.radius, 7.0f);
}

TEST(core_bbox, emptyOrBrokenVertexListsLeaveBoxEmpty)
{
    bbox3d b = box({ 0, 0, 0 }, { 1, 1, 1 });
    b.bboxFromVerts(std::vector<CIwFVec3> {});
    EXPECT_EQ(b.min.x, 1e8f);
    b = box({ 0, 0, 0 }, { 1, 1, 1 });
    // Four floats are not whole triples, so even the complete first one is dropped, and the
    // previous box is gone as well.
    b.bboxFromVerts(std::vector<float> { 1, 2, 3, 4 });
    EXPECT_EQ(b.max.x, -1e8f);
}

TEST(core_bbox, movingKeepsRadius)
{
    bbox3d b = box({ 0, 0, 0 }, { 2, 4, 6 });
    b.radius = 3;
    b.translate({ 1, 1, 1 });
    EXPECT_EQ(b.min, CIwFVec3(1, 1, 1));
    // Scaling works about the origin and so shifts the box too. The centre is then (4, 3, 2),
    // which moveto puts on the given point.
    b.scale({ 2, 1, 0.5f });
    EXPECT_EQ(b.min, CIwFVec3(2, 1, 0.5f));
    EXPECT_EQ(b.max, CIwFVec3(6, 5, 3.5f));
    b.moveto({ 0, 0, 0 });
    EXPECT_EQ(b.min, CIwFVec3(-2, -2, -1.5f));
    EXPECT_EQ(b.max, CIwFVec3(2, 2, 1.5f));
    EXPECT_EQ(b.radius, 3.0f);

    float lo, hi;
    // The axis is not normalised: half extents 2 and 2 along (1, 1, 0) give 2 + 2 = 4.
    b.projectBox({ 1, 1, 0 }, lo, hi);
    EXPECT_EQ(lo, -4.0f);
    EXPECT_EQ(hi, 4.0f);
}

TEST(core_bbox, triangleTest)
{
    const bbox3d b = box({ 0, 0, 0 }, { 1, 1, 1 });
    // Touching counts differently by axis: contact with a box face from outside is a miss, while
    // contact found on an edge axis is a hit. The corner cases turn on x + y + z, which is 3 at
    // (1, 1, 1): a plane at 3.2 misses and one at 2.5 cuts. In the edge-axis case the nearest
    // triangle edge has x + y = 2.1, just past the box's 2.
    const struct {
        const char* what;
        CIwFVec3 tri[3];
        bool want;
    } cases[] = {
        { "crosses the middle", { { -1, 0.5f, -1 }, { 2, 0.5f, -1 }, { 0.5f, 0.5f, 2 } }, true },
        { "inside", { { 0.2f, 0.2f, 0.2f }, { 0.8f, 0.2f, 0.2f }, { 0.2f, 0.8f, 0.8f } }, true },
        { "touches the x face from outside", { { -1, 0.5f, 0.5f }, { 0, 0.2f, 0.2f }, { 0, 0.8f, 0.8f } }, false },
        { "far away", { { 5, 5, 5 }, { 6, 5, 5 }, { 5, 6, 5 } }, false },
        { "plane passes beyond the corner", { { 3.2f, 0, 0 }, { 0, 3.2f, 0 }, { 0, 0, 3.2f } }, false },
        { "plane cuts the corner", { { 2.5f, 0, 0 }, { 0, 2.5f, 0 }, { 0, 0, 2.5f } }, true },
        { "separated only by an edge axis", { { 0.5f, 1.6f, 0.5f }, { 1.6f, 0.5f, 0.5f }, { 1.6f, 1.6f, 0.5f } },
          false },
        { "edge seen along z touches a vertical box edge",
          { { 0.5f, 1.5f, 0.2f }, { 1.5f, 0.5f, 0.8f }, { 2, 2, 0.5f } }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.intersectsTriangle(c.tri), c.want) << c.what;
}

TEST(core_bbox, planeSection)
{
    // The leftover point must vanish: a hit replaces the list's contents and a miss leaves it
    // empty.
    std::vector<CIwFVec3> out { { 9, 9, 9 } };
    const bbox3d b = box({ 0, 0, 0 }, { 2, 1, 1 });
    ASSERT_TRUE(b.intersectsPlane({ 0, 1, 0 }, { 0, 0.5f, 0 }, out));
    EXPECT_EQ(out, (std::vector<CIwFVec3> { { 0, 0.5f, 0 }, { 2, 0.5f, 0 }, { 2, 0.5f, 1 }, { 0, 0.5f, 1 } }));

    EXPECT_FALSE(b.intersectsPlane({ 0, 1, 0 }, { 0, 1.5f, 0 }, out));
    EXPECT_TRUE(out.empty());
}

TEST(core_bbox, planeSectionThroughCornersRepeatsThem)
{
    const bbox3d b = box({ 0, 0, 0 }, { 2, 1, 1 });
    std::vector<CIwFVec3> out;
    ASSERT_TRUE(b.intersectsPlane({ 1, 1, 1 }, { 2, 0, 0 }, out));
    ASSERT_EQ(out.size(), 8u);
    const auto count = [&](CIwFVec3 p) { return std::count(out.begin(), out.end(), p); };
    // The plane is x + y + z = 2. Three box edges meet at each corner it passes through and each
    // reports the corner, while a crossing inside an edge is reported once: 3 + 3 + 1 + 1 = 8.
    EXPECT_EQ(count({ 2, 0, 0 }), 3);
    EXPECT_EQ(count({ 0, 1, 1 }), 3);
    EXPECT_EQ(count({ 1, 1, 0 }), 1);
    EXPECT_EQ(count({ 1, 0, 1 }), 1);
    // The first point found stays first and its repeats hold their places; the rest run clockwise about it.
    EXPECT_EQ(out, (std::vector<CIwFVec3> { { 2, 0, 0 }, { 1, 0, 1 }, { 0, 1, 1 }, { 1, 1, 0 }, { 2, 0, 0 },
                                            { 0, 1, 1 }, { 2, 0, 0 }, { 0, 1, 1 } }));
}

TEST(core_bbox, planeSectionOfTiltedPlaneIsOrderedClockwise)
{
    const bbox3d b = box({ -1, -1, -1 }, { 1, 1, 1 });
    // On this plane y = -(0.2x + 0.3z) stays within 0.5 of zero inside the box, so only the four
    // upright edges are cut.
    const CIwFVec3 n { 0.2f, 1, 0.3f };
    std::vector<CIwFVec3> out;
    ASSERT_TRUE(b.intersectsPlane(n, { 0, 0, 0 }, out));
    ASSERT_EQ(out.size(), 4u);
    // Seen from the side n points to, every turn is clockwise.
    for (size_t i = 0; i < out.size(); ++i) {
        // Indices wrap, so the closing corners are checked too. The cross product of two
        // successive sides points against n when the turn is clockwise.
        const CIwFVec3 &a = out[i], &c = out[(i + 1) % 4], &d = out[(i + 2) % 4];
        EXPECT_LT(((c - a) ^ (d - c)) * n, 0.0f) << i;
        EXPECT_NEAR(a * n, 0.0f, 1e-6f);
    }
}
