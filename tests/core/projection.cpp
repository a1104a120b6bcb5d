/*
 * Compares the single-precision projection helpers with GLU. makeSetup builds one camera in float
 * and in double, a point goes through Projectf to window coordinates, and the second test brings
 * it back through UnProjectf. The other tests check that failing calls keep their hands off the
 * outputs, and that the matrix product, vector product and inverse follow the column-major layout.
 */
#include <cmath>
#include <random>

#include <GL/glu.h>
#include <gtest/gtest.h>

#include "core/glu_project.h"

// GLU's own gluProject / gluUnProject, in double precision, are the oracle for the single-precision helpers.

namespace {

// The float matrices go to the helpers and the double ones to GLU; both read the same viewport.
struct Camera {
    float modelview[16];
    float projection[16];
    int viewport[4] { 0, 0, 800, 600 };
    double modelviewD[16];
    double projectionD[16];
};

// A standard perspective (as glFrustum builds it) and a modelview that turns and moves the scene away.
Camera makeSetup(bool identityModelview)
{
    Camera s {};
    // r / t is 4 : 3, like the 800 by 600 viewport. Visible points have an eye-space z between -10
    // and -2500.
    const float n = 10, f = 2500, r = 5, t = 3.75f;
    // In column-major order the -1 at index 11 is row 3 of column 2. It makes clip-space w equal
    // to -z, the divisor of the perspective step.
    const float P[16] = { n / r, 0, 0, 0, 0, n / t, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0 };
    const float c = std::cos(0.5f), si = std::sin(0.5f);
    const float M[16] = { c, 0, -si, 0, 0, 1, 0, 0, si, 0, c, 0, 10, -20, -300, 1 };
    for (int i = 0; i < 16; ++i) {
        s.projection[i] = P[i];
        // Indices 0, 5, 10 and 15 form the diagonal, and they are the multiples of 5.
        s.modelview[i] = identityModelview ? (i % 5 == 0 ? 1.0f : 0.0f) : M[i];
        // The doubles are copied from the rounded floats, not computed again, so a difference in
        // the results comes from the arithmetic and not from the input.
        s.projectionD[i] = s.projection[i];
        s.modelviewD[i] = s.modelview[i];
    }
    return s;
}

} // namespace

TEST(core_projection, projectMatchesGlu)
{
    for (bool identity : { true, false }) {
        Camera s = makeSetup(identity);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> d(-50.0f, 50.0f);
        for (int k = 0; k < 100; ++k) {
            // Under the identity modelview the point is already in eye space, so z is shifted to
            // between -250 and -150 to lie in front of the camera. The other modelview moves the
            // scene back by 300 itself.
            const float x = d(rng), y = d(rng), z = identity ? d(rng) - 200 : d(rng);
            float win[3];
            ASSERT_EQ(glu::Projectf(x, y, z, s.modelview, s.projection, s.viewport, win), 1);
            double wx, wy, wz;
            ASSERT_EQ(gluProject(x, y, z, s.modelviewD, s.projectionD, s.viewport, &wx, &wy, &wz), GL_TRUE);
            EXPECT_NEAR(win[0], wx, 1e-2) << k;
            EXPECT_NEAR(win[1], wy, 1e-2) << k;
            EXPECT_NEAR(win[2], wz, 1e-5) << k;
        }
    }
}

TEST(core_projection, unprojectMatchesGluAndInvertsProject)
{
    for (bool identity : { true, false }) {
        Camera s = makeSetup(identity);
        const float points[][3] = { { 0, 0, -100 }, { 12.5f, -7, -40 }, { -30, 20, -250 }, { 1, 1, -11 } };
        for (const auto& p : points) {
            float win[3];
            ASSERT_EQ(glu::Projectf(p[0], p[1], p[2], s.modelview, s.projection, s.viewport, win), 1);
            float ox = 0, oy = 0, oz = 0;
            ASSERT_EQ(glu::UnProjectf(win[0], win[1], win[2], s.modelview, s.projection, s.viewport, ox, oy, oz), 1);
            double gx, gy, gz;
            ASSERT_EQ(gluUnProject(win[0], win[1], win[2], s.modelviewD, s.projectionD, s.viewport, &gx, &gy, &gz),
                      GL_TRUE);
            // Window depth loses float precision with distance, so the tolerance grows with it.
            const double tol = 1e-5 * std::fabs(p[2]) + 1e-4;
            // For z = -250 this allows 0.0026, for z = -11 about 0.0002.
            EXPECT_NEAR(ox, gx, tol);
            EXPECT_NEAR(oy, gy, tol);
            EXPECT_NEAR(oz, gz, tol);
            // GLU received the same rounded window values, so the checks above measure UnProjectf
            // alone. Comparing with the starting point adds the rounding done by Projectf.
            if (identity) {
                EXPECT_NEAR(ox, p[0], tol);
                EXPECT_NEAR(oy, p[1], tol);
                EXPECT_NEAR(oz, p[2], tol);
            }
        }
    }
}

TEST(core_projection, failuresLeaveOutputsUnwritten)
{
    Camera s = makeSetup(true);
    float win[3] = { 7, 7, 7 };
    // Eye-space z of 0.
    EXPECT_EQ(glu::Projectf(1, 2, 0, s.modelview, s.projection, s.viewport, win), 0);
    // Clip-space w is -z, here 0, so there is nothing to divide by and win keeps its 7.
    EXPECT_EQ(win[0], 7.0f);

    // Column 1 is all zeros, so the matrix has no inverse.
    float singular[16] = { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    float out[16];
    for (float& f : out)
        f = 9;
    EXPECT_EQ(glu::glhInvertMatrixf2(singular, out), 0);
    for (float f : out)
        EXPECT_EQ(f, 9.0f);

    float ox = 5, oy = 5, oz = 5;
    // A singular modelview makes its product with the projection singular too, so the failed
    // inversion must surface here.
    EXPECT_EQ(glu::UnProjectf(1, 1, 0.5f, singular, s.projection, s.viewport, ox, oy, oz), 0);
    EXPECT_EQ(ox, 5.0f);
}

TEST(core_projection, matrixHelpers)
{
    // Column-major: element (row r, column c) is at 4c + r.
    float a[16], b[16];
    // a holds 1 to 16 and b repeats -2, 0, 2, -1, 1. Sums of such small integers are exact in
    // float, which allows EXPECT_EQ below.
    for (int i = 0; i < 16; ++i) {
        a[i] = float(i + 1);
        b[i] = float((i * 7) % 5 - 2);
    }
    float ab[16];
    glu::MultiplyMatrices4by4OpenGL_FLOAT(ab, a, b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float want = 0;
            for (int k = 0; k < 4; ++k)
                want += a[4 * k + r] * b[4 * c + k];
            EXPECT_EQ(ab[4 * c + r], want);
        }
    const float v[4] = { 1, -1, 2, 0.5f };
    float mv[4];
    glu::MultiplyMatrixByVector4by4OpenGL_FLOAT(mv, a, v);
    // Row 0 of a is 1, 5, 9, 13, so the sum is 1 - 5 + 18 + 6.5 = 20.5.
    EXPECT_EQ(mv[0], 1 * 1 - 5 + 2 * 9 + 0.5f * 13);

    Camera s = makeSetup(false);
    float inv[16], product[16];
    ASSERT_EQ(glu::glhInvertMatrixf2(s.projection, inv), 1);
    glu::MultiplyMatrices4by4OpenGL_FLOAT(product, s.projection, inv);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
}
