/*
 * Checks the quaternion and direction-frame maths against worked numbers and GLM. Quaternions are
 * turned about axes, combined, converted to matrices and read back, with GLM's results passed
 * through quaternionsFromGlm to match the row layout. The frame tests hand calcFromPyramid five
 * points, four base corners and an apex, and read back an origin, a direction and two axes, which
 * asMatrix then places in a matrix.
 */
#include <cmath>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "core/SR3DdirectionVector.h"
#include "core/SR3Dquaternion.h"
#include "tests/core/math_expect.h"

namespace {

::testing::AssertionResult nearQuat(const SR3Dquaternion& q, float x, float y, float z, float w, float tol = 1e-5f)
{
    // Signs count here: q and -q are the same rotation but do not match, so a caller must settle
    // the sign first.
    if (std::fabs(q.x - x) <= tol && std::fabs(q.y - y) <= tol && std::fabs(q.z - z) <= tol
        && std::fabs(q.w - w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

// Our matrices map row vectors, GLM's columns: our row i is GLM's column i.
CIwFMat quaternionsFromGlm(const glm::mat3& g)
{
    return { { g[0].x, g[0].y, g[0].z }, { g[1].x, g[1].y, g[1].z }, { g[2].x, g[2].y, g[2].z } };
}

} // namespace

TEST(core_quaternions, axisRotationsComposeOnTheLeft)
{
    // A new quaternion has to start as the identity for this to hold: half of 0.4 gives sin 0.2 =
    // 0.19867 and cos 0.2 = 0.98007.
    SR3Dquaternion q;
    q.rotateAboutX(0.4f);
    EXPECT_TRUE(nearQuat(q, 0.19867f, 0, 0, 0.98007f));
    SR3Dquaternion r { std::sin(0.2f), 0, 0, std::cos(0.2f) };
    r.rotateAboutY(0.4f);
    // With s = sin 0.2 and c = cos 0.2, the Y turn times the X turn has x = y = s c = 0.19471, w =
    // c c = 0.96053 and z = -s s = -0.03947. The opposite order would make z positive, so the sign
    // of z shows which side the new turn is multiplied on.
    EXPECT_TRUE(nearQuat(r, 0.19471f, 0.19471f, -0.03947f, 0.96053f));
}

TEST(core_quaternions, toMatrixFormula)
{
    // w is the square root of 1 - 0.14, which gives length 1. Row 0 then starts with 1 - 2(0.04 +
    // 0.09) = 0.74, followed by 2(xy + wz) = 0.59642.
    const SR3Dquaternion q { 0.1f, 0.2f, 0.3f, 0.92736f };
    const CIwFMat m = q.toMatrix();
    EXPECT_TRUE(near3(m.GetRow(0), { 0.74f, 0.59642f, -0.31094f }, 1e-5f));
    EXPECT_EQ(m.t, CIwFVec3());
    // The glm::quat constructor takes w first.
    EXPECT_TRUE(nearMat(m, quaternionsFromGlm(glm::mat3_cast(glm::quat(q.w, q.x, q.y, q.z))), 1e-5f));

    float gl[16];
    for (float& f : gl)
        f = -7;
    // This call writes the 3 by 3 part alone. The fourth element of each row and the whole last
    // row keep the -7, so a caller who needs a full 4 by 4 matrix must fill those beforehand.
    q.toMatrix16floats(gl);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(gl[4 * i + j], m.m[i][j]);
    for (int k : { 3, 7, 11, 12, 13, 14, 15 })
        EXPECT_EQ(gl[k], -7.0f) << k;
}

TEST(core_quaternions, matrixRoundTripAndGlmAgreement)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    // For a unit quaternion the trace is 4w² - 1, so it is positive when |w| is above 0.5. Even
    // rounds scale w by 0.05 to reach the other branches often.
    for (int n = 0; n < 200; ++n) {
        // Every branch of the conversion: large w (trace > 0) and small w (each diagonal element largest).
        glm::quat g = glm::normalize(glm::quat(d(rng) * (n % 2 ? 1.0f : 0.05f), d(rng), d(rng), d(rng)));
        if (g.w < 0)
            g = -g;
        SR3Dquaternion q;
        const CIwFMat m = quaternionsFromGlm(glm::mat3_cast(g));
        q.matrixToQuat(&m);
        // A small w takes a branch whose result may be −q, the same rotation; with trace > 0 q itself comes back.
        const bool traceBranch = m.m[0][0] + m.m[1][1] + m.m[2][2] > 0.0f;
        // A negative dot product means that the conversion returned -g, and the expected values
        // are flipped to match. The trace branch gets no such allowance, so a wrong sign there
        // fails.
        const float sign = (traceBranch || (q.x * g.x + q.y * g.y + q.z * g.z + q.w * g.w) > 0) ? 1.0f : -1.0f;
        EXPECT_TRUE(nearQuat(q, sign * g.x, sign * g.y, sign * g.z, sign * g.w, 2e-4f)) << n;

        // The 0.01 moves an all-zero draw away from length zero, which normalize could not divide
        // by.
        const glm::quat a = glm::angleAxis(d(rng) * 3, glm::normalize(glm::vec3(d(rng), d(rng), d(rng)) + 0.01f));
        SR3Dquaternion combined = q;
        // The added rotation goes on the left, as in a * g.
        combined.combineQuat({ a.x, a.y, a.z, a.w });
        glm::quat want = a * g;
        if (want.w < 0)
            want = -want;
        // The conversion picks the sign by its own branch; compare the rotations, not the signs.
        EXPECT_TRUE(nearMat(combined.toMatrix(), quaternionsFromGlm(glm::mat3_cast(want)), 2e-4f)) << n;
        EXPECT_NEAR(combined.x * combined.x + combined.y * combined.y + combined.z * combined.z
                        + combined.w * combined.w,
                    1.0f, 1e-5f);
    }
}

TEST(core_quaternions, rotationFollowsModelThenAxis)
{
    SR3Dquaternion q;
    q.rotateAboutZ(0.7f);
    q.rotateAboutY(-1.1f);
    // A row vector meets the leftmost matrix first, so the turn about Z, made first, stands on the
    // left.
    const CIwFMat want = CIwFMat::rotationZ(0.7f).inverse() * CIwFMat::rotationY(-1.1f).inverse();
    // The axis quaternions turn the other way from the scene's rotation matrices, whose transposes they are.
    EXPECT_TRUE(nearMat(q.toMatrix(), want, 1e-5f));
}

TEST(core_quaternions, halfAngleMatrixRotations)
{
    // The base has both a turn and a translation, so a wrong multiplication order or a changed
    // translation shows up.
    const CIwFMat base = CIwFMat::rotationX(0.3f) * CIwFMat::translation({ 1, 2, 3 });
    const struct {
        void (*apply)(CIwFMat*, float);
        CIwFMat R;
    } cases[] = {
        { &SR3Dquaternion::quaternionXm, CIwFMat::rotationX(0.8f).inverse() },
        { &SR3Dquaternion::quaternionYm, CIwFMat::rotationY(0.8f).inverse() },
        { &SR3Dquaternion::quaternionZm, CIwFMat::rotationZ(0.8f).inverse() },
    };
    for (const auto& c : cases) {
        CIwFMat m = base;
        // The argument is half the angle: 0.4 here matches the matrices for 0.8.
        c.apply(&m, 0.4f);
        CIwFMat want = base * c.R;
        // The full product would turn the translation as well, but the functions change the
        // rotation alone, so the old one is put back.
        want.t = base.t;
        EXPECT_TRUE(nearMat(m, want, 1e-5f));
    }
}

TEST(core_quaternions, rotateAboutAxisSetsAxisAngleRotation)
{
    // Starting away from the identity shows that the call replaces the old rotation. The axis of
    // length 3 is normalised, and the angle of 0.8 enters as its half.
    SR3Dquaternion q { 0.5f, 0.5f, 0.5f, 0.5f };
    q.rotateAboutAxis(0, 3, 0, 0.8f);
    EXPECT_TRUE(nearQuat(q, 0, std::sin(0.4f), 0, std::cos(0.4f)));
    // An axis of length zero gives the identity.
    q.rotateAboutAxis(0, 0, 0, 0.8f);
    EXPECT_TRUE(nearQuat(q, 0, 0, 0, 1));
}

TEST(core_quaternions_direction_frames, pyramidWithApexAnywhere)
{
    const std::vector<CIwFVec3> base { { 1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 }, { -1, 0, 1 } };
    const CIwFVec3 apex { 0, 3, 0 };
    // The apex is tried at each of the five positions, so it has to be found from the geometry and
    // not from its index.
    for (size_t at = 0; at <= base.size(); ++at) {
        std::vector<CIwFVec3> pts = base;
        pts.insert(pts.begin() + at, apex);
        SR3DdirectionVector f;
        f.calcFromPyramid(pts);
        EXPECT_TRUE(near3(f.origin, { 0, 0, 0 })) << at;
        // The apex is 3 above the base, yet the direction has length 1.
        EXPECT_TRUE(near3(f.direction, { 0, 1, 0 })) << at;
        EXPECT_TRUE(near3(f.axis1, { 1, 0, 0 })) << at;
        EXPECT_TRUE(near3(f.axis2, { 0, 0, 1 })) << at;
    }
}

TEST(core_quaternions_direction_frames, baseOrderPicksTheAxes)
{
    // Each axis points from the base centre to the middle of a side that touches b0, the first
    // point. In the first case these sides end at b3 and then b2, and the middle of b0 and b3 is
    // (0, 0, 1).
    const struct {
        std::vector<CIwFVec3> pts;
        CIwFVec3 first, second;
    } cases[] = {
        // b0's diagonal is b1.
        { { { 1, 0, 1 }, { -1, 0, -1 }, { 1, 0, -1 }, { -1, 0, 1 }, { 0, 3, 0 } }, { 0, 0, 1 }, { 1, 0, 0 } },
        // b0's diagonal is b3.
        { { { 1, 0, 1 }, { 1, 0, -1 }, { -1, 0, 1 }, { -1, 0, -1 }, { 0, 3, 0 } }, { 1, 0, 0 }, { 0, 0, 1 } },
        // A moved, tilted marker: the direction follows the apex.
        { { { 6, 1, 5 }, { 6, -1, 5 }, { 4, -1, 5 }, { 4, 1, 5 }, { 5, 0, 9 } }, { 1, 0, 0 }, { 0, 1, 0 } },
    };
    for (const auto& c : cases) {
        SR3DdirectionVector f;
        f.calcFromPyramid(c.pts);
        EXPECT_TRUE(near3(f.axis1, c.first));
        EXPECT_TRUE(near3(f.axis2, c.second));
    }
    SR3DdirectionVector tilted;
    tilted.calcFromPyramid(cases[2].pts);
    // The centre of the four corners is (5, 0, 5), and the apex at (5, 0, 9) lies straight along z
    // from it.
    EXPECT_TRUE(near3(tilted.origin, { 5, 0, 5 }));
    EXPECT_TRUE(near3(tilted.direction, { 0, 0, 1 }));
}

TEST(core_quaternions_direction_frames, wrongPointCountLeavesFrame)
{
    SR3DdirectionVector f;
    f.origin = { 1, 2, 3 };
    // Four points are one too few, so the call returns with the origin as set and the direction
    // still at its initial zero.
    f.calcFromPyramid({ { 1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 }, { 0, 3, 0 } });
    EXPECT_EQ(f.origin, CIwFVec3(1, 2, 3));
    EXPECT_EQ(f.direction, CIwFVec3());
}

TEST(core_quaternions_direction_frames, asMatrixMakesDirectionTheYAxis)
{
    SR3DdirectionVector f;
    // The numbers are neither unit length nor at right angles, which shows that asMatrix copies
    // them as they are: axis1, direction and axis2 become the rows, origin the translation.
    f.origin = { 1, 2, 3 };
    f.direction = { 4, 5, 6 };
    f.axis1 = { 7, 8, 9 };
    f.axis2 = { 10, 11, 12 };
    EXPECT_EQ(f.asMatrix(), CIwFMat({ 7, 8, 9 }, { 4, 5, 6 }, { 10, 11, 12 }, { 1, 2, 3 }));
}
