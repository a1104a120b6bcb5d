/*
 * Pins the sign, winding, rounding and fallback conventions of the u3d geometry functions with
 * values worked out by hand, largely in tables of cases. Degenerate input stands beside the
 * ordinary: collinear points, zero-length edges and lines parallel to a plane have fixed results
 * that callers can test for. The projection tests share a camera convention, with a focal length
 * of -800 and a matrix that moves points along negative z. The near helpers allow a small
 * tolerance where rounding is expected.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/u3d.h"
#include "tests/core/math_expect.h"

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.2831855f;

} // namespace

TEST(core_geometry_helpers, normals)
{
    // The normal is (b - a) x (c - a): (2, 0, 0) x (0, 0, 3) = (0, -6, 0). The unit version scales
    // it to length 1, while normal below keeps the 6, twice the triangle's area.
    EXPECT_EQ(u3d::unitNormal({ 0, 0, 0 }, { 2, 0, 0 }, { 0, 0, 3 }), CIwFVec3(0, -1, 0));
    // Collinear points have a zero cross product; the result is the zero vector rather than a
    // division by zero.
    EXPECT_EQ(u3d::unitNormal({ 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 }), CIwFVec3(0, 0, 0));
    EXPECT_EQ(u3d::normal({ 0, 0, 0 }, { 2, 0, 0 }, { 0, 0, 3 }), CIwFVec3(0, -6, 0));
    // The middle point has no influence. The edge from (1, 1) to (1, 4) is (0, 3), and a quarter
    // turn counter-clockwise makes it (-3, 0), of unit length (-1, 0).
    EXPECT_TRUE(near2(u3d::unitNormal2D({ 1, 1 }, { 99, 99 }, { 1, 4 }), { -1, 0 }));
    EXPECT_EQ(u3d::unitNormal2D({ 1, 1 }, {}, { 1, 1 }), CIwFVec2(0, 0));
    EXPECT_EQ(u3d::normalise({ 0, 0, 0 }), CIwFVec3(0, 0, 0));
    // The second vector turned by a quarter counter-clockwise, (x, y) to (-y, x); the first does
    // not enter.
    EXPECT_EQ(u3d::crossProduct2D({ 9, 9 }, { 2, 3 }), CIwFVec2(-3, 2));
    // The differences are 2, 3 and 6, and the root of 4 + 9 + 36 is 7.
    EXPECT_FLOAT_EQ(u3d::distanceBetween({ 1, 1, 1 }, { 3, 4, 7 }), 7.0f);
}

TEST(core_geometry_helpers, windings)
{
    EXPECT_TRUE(u3d::tri2Dwinding({ 0, 0 }, { 1, 0 }, { 0, 1 }));
    EXPECT_FALSE(u3d::tri2Dwinding({ 0, 0 }, { 0, 1 }, { 1, 0 }));
    // Points on one line have no winding and count as not counter-clockwise, whereas the empty
    // polygon below counts as counter-clockwise.
    EXPECT_FALSE(u3d::tri2Dwinding({ 0, 0 }, { 1, 1 }, { 2, 2 }));
    const std::vector<CIwFVec2> ccw { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } };
    const std::vector<CIwFVec2> cw(ccw.rbegin(), ccw.rend());
    const std::vector<CIwFVec2> empty;
    EXPECT_TRUE(u3d::checkPolyWinding(&ccw));
    EXPECT_FALSE(u3d::checkPolyWinding(&cw));
    EXPECT_TRUE(u3d::checkPolyWinding(&empty));
}

TEST(core_geometry_helpers, calcOffsets)
{
    // Each pair lies one width to either side of cur, a on the right of the direction of travel
    // and b on the left. At the square corner the shift is (0.70711, -0.70711), of length 1: it is
    // not lengthened to a full mitre. Where no direction can be found, both points fall on cur.
    const struct {
        CIwFVec2 prev, cur, next;
        float width;
        CIwFVec2 wantA, wantB;
    } cases[] = {
        { { 0, 0 }, { 1, 0 }, { 1, 1 }, 1, { 1.70711f, -0.70711f }, { 0.29289f, 0.70711f } },
        { { 0, 0 }, { 1, 0 }, { 0, 0 }, 1, { 1, 0 }, { 1, 0 } },       // full reversal
        { { 1, 0 }, { 1, 0 }, { 3, 0 }, 1, { 1, 0 }, { 1, 0 } },       // zero-length edge
        { { 0, 0 }, { 1, 0 }, { 2, 0 }, 0.5f, { 1, -0.5f }, { 1, 0.5f } },
    };
    for (const auto& c : cases) {
        CIwFVec2 a, b;
        u3d::calcOffsets(c.prev, c.cur, c.next, c.width, a, b);
        EXPECT_TRUE(near2(a, c.wantA)) << c.cur.x << "," << c.next.x;
        EXPECT_TRUE(near2(b, c.wantB)) << c.cur.x << "," << c.next.x;
    }
}

TEST(core_geometry_helpers, gridSnap)
{
    // Halves go up, toward positive infinity, as in floor(v / 10 + 0.5) * 10: 5 gives 10 but -5
    // gives 0, and -15 gives -10 while -15.01 already gives -20.
    EXPECT_EQ(u3d::gridSnap(10, { 4.9f, 5, -5 }), CIwFVec3(0, 10, 0));
    EXPECT_EQ(u3d::gridSnap(10, { 14.99f, -15, -15.01f }), CIwFVec3(10, -10, -20));
}

TEST(core_geometry_helpers, gridSnappingAdvancesInWholeSteps)
{
    // Both vectors carry over from one step to the next, so the order of the table matters. The
    // function returns how far the snapped position moved: x accumulates 3, 6, 9, 1 and snaps to
    // 0, 10, 10, 0, which makes the steps 0, 10, 0, -10. Snapping each small delta by itself would
    // lose the movement.
    CIwFVec3 accumulated, snapped;
    const struct {
        CIwFVec3 delta, wantStep, wantAccumulated;
    } steps[] = {
        { { 3, 0, 0 }, { 0, 0, 0 }, { 3, 0, 0 } },
        { { 3, 0, 0 }, { 10, 0, 0 }, { 6, 0, 0 } },
        { { 3, 0, 0 }, { 0, 0, 0 }, { 9, 0, 0 } },
        { { -8, 0, 17 }, { -10, 0, 20 }, { 1, 0, 17 } },
    };
    for (const auto& s : steps) {
        EXPECT_EQ(u3d::gridSnapping(s.delta, 10, accumulated, snapped), s.wantStep);
        EXPECT_TRUE(near3(accumulated, s.wantAccumulated));
    }
    EXPECT_EQ(snapped, CIwFVec3(0, 0, 20));
}

TEST(core_geometry_helpers, nearestQuadrant)
{
    // Angles are rounded to the nearest quarter turn: 3.9 / 1.5708 = 2.48 gives 2, 4.0 gives 2.55
    // and so 3, and 5.6 gives 3.57, a full turn and so 0. One quarter about x counts 4. A quarter
    // backwards about y is -1, which reads 255 in eight unsigned bits.
    const struct {
        CIwFVec3 r;
        unsigned want;
    } cases[] = {
        { { 0, 1, 0 }, 1 }, { { 0, 3.9f, 0 }, 2 }, { { 0, 5.6f, 0 }, 0 }, { { 0.9f, 0, 0 }, 4 },
        { { 0, -0.9f, 0 }, 255 }, { { 0, 0, 0 }, 0 }, { { 0, 4.0f, 0 }, 3 }, { { 6.0f, 2.0f, 0 }, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(u3d::nearestQuadrant(c.r), c.want) << c.r.x << ", " << c.r.y;
}

TEST(core_geometry_helpers, verticalLineAgainstTriangle)
{
    // The triangle lies in the plane z = x + y, so the vertical line at (0.2, 0.3) meets it at
    // 0.5. The z of the last argument, -1, does not limit the line.
    EXPECT_TRUE(near3(u3d::calculateIntersection({ 0, 0, 0 }, { 1, 0, 1 }, { 0, 1, 1 }, { 0.2f, 0.3f, -1 }),
                      { 0.2f, 0.3f, 0.5f }));
    // The other winding hits too.
    EXPECT_TRUE(near3(u3d::calculateIntersection({ 0, 0, 0 }, { 0, 1, 1 }, { 1, 0, 1 }, { 0.2f, 0.3f, -1 }),
                      { 0.2f, 0.3f, 0.5f }));
    // 0.8 + 0.8 is more than 1, so the line passes outside the triangle. A miss keeps x and y and
    // reports z as -1e20, which callers have to test for.
    EXPECT_EQ(u3d::calculateIntersection({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0.8f, 0.8f, -1 }),
              CIwFVec3(0.8f, 0.8f, -1e20f));
    // This triangle stands upright, so the vertical line runs parallel to its plane and counts as
    // a miss.
    EXPECT_EQ(u3d::calculateIntersection({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0.2f, 0, -1 }).z, -1e20f);
    // A corner counts as a hit.
    EXPECT_TRUE(near3(u3d::calculateIntersection({ 0, 0, 2 }, { 1, 0, 2 }, { 0, 1, 2 }, { 1, 0, 0 }), { 1, 0, 2 }));
}

TEST(core_geometry_helpers, segmentAndLineAgainstPlane)
{
    // The first form takes direction, start, normal n and offset o, with the plane where n.p + o =
    // 0. Its segment ends at start plus direction: from (1, 0, 1) along (0, 2, 0) it just touches
    // y = 2, while a length of 1.9 falls short.
    const CIwFVec3 n { 0, 1, 0 };
    CIwFVec3 hit { 9, 9, 9 };
    // The plane y = 2: o = -2. The segment reaches it at its far end.
    EXPECT_TRUE(u3d::intersectPlane({ 0, 2, 0 }, { 1, 0, 1 }, n, -2, hit));
    EXPECT_EQ(hit, CIwFVec3(1, 2, 1));
    EXPECT_FALSE(u3d::intersectPlane({ 0, 1.9f, 0 }, { 1, 0, 1 }, n, -2));
    EXPECT_FALSE(u3d::intersectPlane({ 5, 0, 0 }, { 1, 0, 1 }, n, -2));
    EXPECT_TRUE(u3d::intersectPlane({ 0, -1, 0 }, { 0, 3, 0 }, n, -2));

    // This form takes a point on the plane and treats the line as endless both ways: along (0, -1,
    // 1) the plane y = 2 is met at parameter -2, behind the start. A parallel line leaves out
    // unchanged.
    CIwFVec3 out { 7, 7, 7 };
    EXPECT_FALSE(u3d::intersectPlane(out, { 1, 0, 0 }, { 0, 0, 0 }, n, { 0, 2, 0 }));
    EXPECT_EQ(out, CIwFVec3(7, 7, 7));
    EXPECT_TRUE(u3d::intersectPlane(out, { 0, -1, 1 }, { 0, 0, 0 }, n, { 0, 2, 0 }));
    EXPECT_TRUE(near3(out, { 0, 2, -2 }));
}

TEST(core_geometry_helpers, point3Dto2D)
{
    const CIwFMat M = CIwFMat::translation({ 10, 20, -100 });
    // The matrix moves the point to (11, 22, -105). Perspective divides by that depth: -800 * 11 /
    // -105 = 83.8095. Parallel projection divides by the matrix's own -100 instead, so the point's
    // z has no effect: 88.
    EXPECT_TRUE(near2(u3d::point3Dto2D({ 1, 2, -5 }, -800, M, false), { 83.8095f, 167.619f }, 1e-3f));
    EXPECT_TRUE(near2(u3d::point3Dto2D({ 1, 2, -5 }, -800, M, true), { 88, 176 }, 1e-4f));
}

TEST(core_geometry_helpers, touchPointPerspectiveFollowsLineThroughEyePoint)
{
    // s scaled by depth / f = 0.125 gives (5, 0, 0); Q = that minus c; E = R((0, 0, 99)) = (0, 0, 99).
    const CIwFMat M = CIwFMat::translation({ 0, 0, -100 });
    // Second case: from z = 99 through (5, 0, 0) down to z = -99 is twice the way, so x doubles to
    // 10. Third case: Q is (4, -2, -3), 102 below E, and the plane is 198 below it, which gives
    // the factor 198 / 102.
    const struct {
        CIwFVec3 c, planePoint, want;
    } cases[] = {
        { {}, { 0, 0, 0 }, { 5, 0, 0 } },
        { {}, { 0, 0, -99 }, { 10, 0, -99 } },
        { { 1, 2, 3 }, { 0, 0, -99 }, { 4 * 198.0f / 102, -2 * 198.0f / 102, -99 } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near3(u3d::touchPoint2Dto3D({ 40, 0 }, -800, -100, false, c.c, M, { 0, 0, 1 }, c.planePoint, false),
                          c.want, 1e-4f))
            << c.planePoint.z;
    // A turned camera: R(v) is the inverse rotation of v (the camera turns x to +z, so screen x reads as -z).
    const CIwFMat turned = CIwFMat::rotationY(kPi / 2);
    EXPECT_TRUE(near3(u3d::touchRay({ 40, 0 }, -800, -100, {}, turned), { 0, 0, -5 }));
}

TEST(core_geometry_helpers, touchPointParallelCases)
{
    const CIwFMat M = CIwFMat::translation({ 0, 0, -100 });
    const CIwFVec2 s { 40, 0 };
    const CIwFVec3 Q = u3d::touchRay(s, -800, -100, {}, M);
    EXPECT_TRUE(near3(Q, { 5, 0, 0 }));
    EXPECT_EQ(u3d::touchPoint2Dto3D(s, -800, -100, false, {}, M, { 0, 0, 1 }, {}, true), Q);
    // E = (0, 0, 99). Perspective: the line through E and Q is parallel to a plane whose normal is
    // perpendicular to Q − E = (5, 0, -99).
    EXPECT_EQ(u3d::touchPoint2Dto3D(s, -800, -100, false, {}, M, { 99, 0, 5 }, { 1, 1, 1 }, false), CIwFVec3());
    // Orthographic: the view direction E lies in the plane (n·E = 0): Q comes back.
    EXPECT_EQ(u3d::touchPoint2Dto3D(s, -800, -100, true, {}, M, { 1, 0, 0 }, { 9, 9, 9 }, false), Q);
    // Orthographic onto z = -20 runs along E from Q.
    EXPECT_TRUE(near3(u3d::touchPoint2Dto3D(s, -800, -100, true, {}, M, { 0, 0, 1 }, { 0, 0, -20 }, false),
                      { 5, 0, -20 }));
}

TEST(core_geometry_helpers, angles)
{
    // The table fixes the sign: turning from x to z is negative, from y to z positive. The third
    // size is acos(1 / sqrt(3)) = 0.95532. A zero vector has no direction and gives 0.
    const struct {
        CIwFVec3 u, w;
        float want;
    } cases3[] = {
        { { 1, 0, 0 }, { 0, 0, 1 }, -kPi / 2 },
        { { 0, 1, 0 }, { 0, 0, 1 }, kPi / 2 },
        { { 1, 0, 0 }, { 1, 1, 1 }, -0.95532f },
        { { 0, 0, 0 }, { 1, 1, 1 }, 0 },
    };
    for (const auto& c : cases3)
        EXPECT_NEAR(u3d::angleBetweenTwoVectors3D(c.u, {}, c.w), c.want, 1e-5f) << c.w.x;
    // b is the vertex of the angle.
    EXPECT_NEAR(u3d::angleBetweenTwoVectors3D({ 2, 1, 1 }, { 1, 1, 1 }, { 1, 1, 2 }), -kPi / 2, 1e-5f);

    EXPECT_NEAR(u3d::angleBetweenTwoVectors2D({ 1, 0 }, { 0, 1 }), kPi / 2, 1e-6f);
    EXPECT_NEAR(u3d::angleBetweenTwoVectors2D({ 1, 0 }, { 0, -1 }), -kPi / 2, 1e-6f);
    EXPECT_EQ(u3d::angleBetweenTwoVectors2D({ 0, 0 }, { 0, -1 }), 0.0f);

    // The result is not negative: an eighth of a turn backwards comes out as 2 pi - pi / 4, about
    // 5.498.
    EXPECT_NEAR(u3d::getAngle({ 0, 0 }, { 1, 0 }, { 0, 1 }), kTwoPi - kPi / 4, 1e-5f);
    EXPECT_NEAR(u3d::getAngle({ 0, 0 }, { 0, 1 }, { 1, 0 }), kPi / 4, 1e-5f);
    EXPECT_EQ(u3d::getAngle({ 0, 0 }, { 1, 0 }, { 1, 1 }), 0.0f);
}

TEST(core_geometry_helpers, switchEndiannessReversesIntoNewBuffer)
{
    std::shared_ptr<char[]> buf(new char[4] { 1, 2, 3, 4 });
    // The second owner keeps the old array alive. Without it the memory could be freed and reused,
    // and comparing the two addresses would prove nothing. Other holders of the old buffer go on
    // seeing the unreversed bytes.
    const std::shared_ptr<char[]> old = buf;
    u3d::switchEndianness(buf, 4);
    EXPECT_NE(buf.get(), old.get());
    EXPECT_EQ(std::vector<char>(buf.get(), buf.get() + 4), (std::vector<char> { 4, 3, 2, 1 }));
    EXPECT_EQ(std::vector<char>(old.get(), old.get() + 4), (std::vector<char> { 1, 2, 3, 4 }));
    u3d::switchEndianness(buf, 0);
    EXPECT_NE(buf.get(), nullptr);
}

TEST(core_geometry_helpers, orientationCodesAndHelpers)
{
    // Angles match within a tolerance, 4.712 standing for three quarter turns. 0 is the answer for
    // a rotation that matches none, such as 1.0 about x; zero x and y give 1 even with z at 7.
    const struct {
        CIwFVec3 r;
        int want;
    } cases[] = {
        { { 4.712f, -3.142f, 0 }, 6 }, { { 1.0f, 0, 0 }, 0 }, { { 0, 0, 7 }, 1 }, { { 0, 1.5708f, 0 }, 2 },
        { { 0, 3.1416f, 0 }, 3 }, { { 0, 4.7124f, 0 }, 4 }, { { 1.5708f, 0, 0 }, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(u3d::checkOrientation(c.r), c.want) << c.r.x << ", " << c.r.y;

    const CIwFMat o = u3d::orientateToVector({ 0, 2, 0 }, { 1, 0, 0 });
    // The second triple is the second argument and the third is the first argument at its own
    // length, 2. The first triple is their unit cross product: (1, 0, 0) x (0, 2, 0) = (0, 0, 2),
    // scaled to (0, 0, 1).
    EXPECT_TRUE(nearMat(o, { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 2, 0 } }));

    // At 90 degrees the cotangent of the half angle is 1; the aspect ratio of 2 halves it for x.
    // Near 10 and far 2500 give the two depth terms, about -1.008 and -20.08.
    const CIwFMat proj = u3d::calcProjMatrix(90, 2, 10, 2500);
    EXPECT_NEAR(proj.m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(proj.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(proj.m[2][2], 2510.0f / -2490.0f, 1e-6f);
    EXPECT_NEAR(proj.t.z, 2.0f * 2500 * 10 / -2490.0f, 1e-4f);
    EXPECT_EQ(proj.m[0][1], 0.0f);
    EXPECT_EQ(proj.t.x, 0.0f);

    EXPECT_TRUE(near2(u3d::persp({ 2, 4, -8 }, -800), { 200, 400 }));
    const auto e = u3d::getEuler2({ 1, 1, 0 });
    EXPECT_NEAR(e.first, kPi / 4, 1e-6f);
    EXPECT_NEAR(e.second, kPi / 2, 1e-6f);
}
