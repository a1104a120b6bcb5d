/*
 * Checks CIwFMat against hand-worked values and, for products and inverses, against GLM. Points
 * are row vectors, p * M + t, so the rows are the images of the axes and a product applies its
 * left operand first. toGlm and fromGlm carry matrices between the two conventions, and the
 * tolerant comparisons come from math_expect.h.
 */
#include <cmath>
#include <random>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "core/CIwFMat.h"
#include "tests/core/math_expect.h"

namespace {

constexpr float kMatricesPi = 3.14159274f;
constexpr float kMatricesTwoPi = 6.28318548f;

// GLM maps column vectors, so the column-vector form of a row-vector matrix is its transpose.
glm::mat4 toGlm(const CIwFMat& m)
{
    // g[i] is a column in GLM, so storing row i there is already the transpose. The fourth
    // components, 0 for the axes and 1 for t, make the translation move points but not directions.
    glm::mat4 g(1.0f);
    for (int i = 0; i < 3; ++i)
        g[i] = glm::vec4(m.m[i][0], m.m[i][1], m.m[i][2], 0.0f);
    g[3] = glm::vec4(m.t.x, m.t.y, m.t.z, 1.0f);
    return g;
}

// Drops the fourth component of each column, so it suits affine matrices, where these are 0, 0, 0
// and 1.
CIwFMat fromGlm(const glm::mat4& g)
{
    return { { g[0].x, g[0].y, g[0].z }, { g[1].x, g[1].y, g[1].z }, { g[2].x, g[2].y, g[2].z },
             { g[3].x, g[3].y, g[3].z } };
}

} // namespace

TEST(core_matrices, productAppliesLeftOperandFirst)
{
    // Each factor both turns and moves, so swapping the operands would give a different point.
    const CIwFMat model = CIwFMat::rotationZ(0.3f) * CIwFMat::translation({ 1, 2, 3 });
    const CIwFMat view = CIwFMat::rotationX(-0.7f) * CIwFMat::translation({ -4, 0, 9 });
    const CIwFVec3 p { 0.5f, -2.0f, 7.0f };
    EXPECT_TRUE(near3((model * view).TransformVec(p), view.TransformVec(model.TransformVec(p))));
    // A direction ignores t; rows are the images of the axes.
    EXPECT_TRUE(near3(model.RotateVec({ 1, 0, 0 }), model.GetRow(0)));
    EXPECT_TRUE(near3(model.TransformVec({ 0, 0, 0 }), model.t));
    // The same product as GLM's column-vector view * model.
    EXPECT_TRUE(nearMat(model * view, fromGlm(toGlm(view) * toGlm(model))));
}

TEST(core_matrices, sceneRotationsTurnAxesTheWayTheSceneExpects)
{
    // About Y by π/2, x goes to (c, 0, s) = +z.
    EXPECT_TRUE(near3(CIwFMat::rotationY(kMatricesPi / 2).RotateVec({ 1, 0, 0 }), { 0, 0, 1 }));
    // About X, y goes to (0, c, -s) = -z; about Z, x goes to (c, -s, 0) = -y.
    EXPECT_TRUE(near3(CIwFMat::rotationX(kMatricesPi / 2).RotateVec({ 0, 1, 0 }), { 0, 0, -1 }));
    EXPECT_TRUE(near3(CIwFMat::rotationZ(kMatricesPi / 2).RotateVec({ 1, 0, 0 }), { 0, -1, 0 }));
}

TEST(core_matrices, inverseOfSwapWithTranslation)
{
    // m takes (x, y, z) to (y + 3, x + 4, z + 5). Solving back gives x = y' - 4 and y = x' - 3, so
    // the inverse's translation is swapped as well as negated.
    const CIwFMat m { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 3, 4, 5 } };
    const CIwFMat inv = m.inverse();
    EXPECT_EQ(inv, CIwFMat({ 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { -4, -3, -5 }));
}

TEST(core_matrices, inverseMatchesGlmOnRandomAffineMatrices)
{
    // The fixed seed gives the same samples on each run, so a reported sample number can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int n = 0; n < 200; ++n) {
        CIwFMat m { { d(rng), d(rng), d(rng) }, { d(rng), d(rng), d(rng) }, { d(rng), d(rng), d(rng) },
                    { d(rng) * 10, d(rng) * 10, d(rng) * 10 } };
        const glm::mat4 g = toGlm(m);
        // A small determinant magnifies rounding errors beyond the tolerances below, so such
        // samples are left out.
        if (std::fabs(glm::determinant(g)) < 0.5f)
            continue;
        const CIwFMat inv = m.inverse();
        EXPECT_TRUE(nearMat(inv, fromGlm(glm::inverse(g)), 2e-3f)) << "sample " << n;
        EXPECT_TRUE(nearMat(m * inv, CIwFMat::g_Identity, 1e-3f)) << "sample " << n;
    }
}

TEST(core_matrices, inverseOfSingularMatrixIsIdentity)
{
    // The dependent third row is the sum of the first two. The whole result must be the identity,
    // so the input's translation is dropped too.
    const struct {
        const char* what;
        CIwFMat m;
    } cases[] = {
        { "zero row", { { 1, 2, 3 }, { 0, 0, 0 }, { 4, 5, 6 }, { 1, 1, 1 } } },
        { "two equal rows", { { 1, 2, 3 }, { 1, 2, 3 }, { 0, 0, 1 }, { 7, 8, 9 } } },
        { "all zero", { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 5, 0, 0 } } },
        { "dependent third row", { { 1, 0, 1 }, { 0, 1, 1 }, { 1, 1, 2 }, {} } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.m.inverse(), CIwFMat::g_Identity) << c.what;
}

TEST(core_matrices, nearlySingularMatrixStillInverts)
{
    // No tolerance: only an exact zero pivot is singular.
    const CIwFMat m { { 1, 0, 0 }, { 0, 1e-20f, 0 }, { 0, 0, 1 } };
    // 1 / 1e-20 = 1e20 still fits a float, so the tiny pivot gives a finite result.
    EXPECT_FLOAT_EQ(m.inverse().m[1][1], 1e20f);
}

TEST(core_matrices, getrotsReadsBackSingleRotations)
{
    // Angles come back in the range from 0 to 2π, so -0.5 reads as 2π - 0.5, about 5.783. A half
    // turn about y equals half turns about x and z together; the first two cases pin the reading
    // (0, π, 0) rather than (π, 0, π).
    const struct {
        const char* what;
        CIwFMat m;
        CIwFVec3 want;
    } cases[] = {
        { "half turn about y, exact", { { -1, 0, 0 }, { 0, 1, 0 }, { 0, 0, -1 } }, { 0, kMatricesPi, 0 } },
        { "half turn about y, built", CIwFMat::rotationY(kMatricesPi), { 0, kMatricesPi, 0 } },
        { "x by -0.5 wraps", CIwFMat::rotationX(-0.5f), { kMatricesTwoPi - 0.5f, 0, 0 } },
        { "x by 1.2", CIwFMat::rotationX(1.2f), { 1.2f, 0, 0 } },
        { "y by 0.9", CIwFMat::rotationY(0.9f), { 0, 0.9f, 0 } },
        { "y by -0.3", CIwFMat::rotationY(-0.3f), { 0, kMatricesTwoPi - 0.3f, 0 } },
        { "z by 2.5", CIwFMat::rotationZ(2.5f), { 0, 0, 2.5f } },
        { "z by 4", CIwFMat::rotationZ(4.0f), { 0, 0, 4.0f } },
        { "identity", CIwFMat::g_Identity, { 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        const CIwFVec3 r = CIwFMat::getrots(c.m);
        EXPECT_TRUE(near3(r, c.want, 1e-5f)) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(r[i], 0.0f) << c.what;
            EXPECT_LT(r[i], kMatricesTwoPi + 1e-6f) << c.what;
        }
    }
}

TEST(core_matrices, getrotsGimbalCaseUsesSecondRow)
{
    // A quarter turn about y puts the matrix at cy = 0: x comes from the second row, z is 0.
    const CIwFMat m = CIwFMat { { 0, 0, -1 }, { 0, 1, 0 }, { 1, 0, 0 } } * CIwFMat::rotationX(0.4f);
    // The typed matrix has the first row (0, 0, -1), which is rotationY's (c, 0, s) with s = -1: a
    // turn of -π/2, read back as 3π/2. x and z then turn about the same axis, so the whole 0.4
    // goes to x.
    const CIwFVec3 r = CIwFMat::getrots(m);
    EXPECT_NEAR(r.x, 0.4f, 1e-6f);
    EXPECT_NEAR(r.y, kMatricesTwoPi - kMatricesPi / 2, 1e-6f);
    EXPECT_EQ(r.z, 0.0f);
}

TEST(core_matrices, getRotationIgnoresScale)
{
    const CIwFMat rot = CIwFMat::rotationZ(0.8f) * CIwFMat::rotationX(0.3f);
    // scale() multiplies row i by factor i. The rows of rot have unit length, so the scaled rows
    // have lengths 2, 3 and 4.
    const CIwFMat scaled = rot.scale({ 2, 3, 4 });
    EXPECT_TRUE(near3(scaled.getScale(), { 2, 3, 4 }));
    EXPECT_TRUE(near3(scaled.getRotation(), rot.getRotation()));
    EXPECT_TRUE(nearMat(scaled.getRotationMatrixNoScale(), rot));
}

TEST(core_matrices, rotateNoScaleKeepsAxisLengthsAndTranslation)
{
    const CIwFMat R = CIwFMat::rotationY(kMatricesPi / 2);
    for (const CIwFVec3 pivot : { CIwFVec3 {}, CIwFVec3 { 5, -7, 11 } }) {
        CIwFMat m { { 2, 0, 0 }, { 0, 3, 0 }, { 0, 0, 4 }, { 1, 2, 3 } };
        m.rotateNoScale(R, pivot);
        // R turns x to +z and z to -x while each row keeps its own length, so (2, 0, 0) becomes
        // (0, 0, 2); the plain product R * m would give (0, 0, 4). The translation stays the same
        // for both pivots.
        EXPECT_TRUE(nearMat(m, { { 0, 0, 2 }, { 0, 3, 0 }, { -4, 0, 0 }, { 1, 2, 3 } })) << pivot.x;
        CIwFMat pre { { 2, 0, 0 }, { 0, 3, 0 }, { 0, 0, 4 }, { 1, 2, 3 } };
        pre.preRotateNoScale(R, pivot);
        // The unit axes of this matrix are the identity, so turning before or after them comes to
        // the same.
        EXPECT_EQ(pre, m);
    }
}

TEST(core_matrices, rotateNoScaleMovesByTranslationInOwnAxes)
{
    CIwFMat m = CIwFMat::rotationZ(kMatricesPi / 2).scale({ 2, 2, 2 });
    m.t = { 10, 0, 0 };
    // The step of 1 follows m's unit x axis; along the scaled row it would end at (10, -2, 0).
    // With no turn in the argument, the pivot does not show in the result.
    m.rotateNoScale(CIwFMat::translation({ 1, 0, 0 }), { 3, 3, 3 });
    // The unit x axis of m is (0, -1, 0).
    EXPECT_TRUE(near3(m.t, { 10, -1, 0 }));
}

TEST(core_matrices, scaleRemovalOperations)
{
    const CIwFMat m { { 3, 4, 0 }, { 0, 0, 0 }, { 0, 0, 2 }, { 1, 2, 3 } };
    // Row (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). The zero row stays zero instead of
    // turning into NaN, and t is kept.
    const CIwFMat unit = m.inverseRotation();
    EXPECT_TRUE(nearMat(unit, { { 0.6f, 0.8f, 0 }, { 0, 0, 0 }, { 0, 0, 1 }, { 1, 2, 3 } }));

    const CIwFMat s { { 0, 2, 0 }, { -3, 0, 0 }, { 0, 0, 1 }, { 9, 9, 9 } };
    // The result is the vector's dot product with each unit row: (1, 0, 0) against (-1, 0, 0)
    // gives -1 in y. RotateVec would give the first row, (0, 2, 0).
    EXPECT_TRUE(near3(s.rotateVecNoScale({ 1, 0, 0 }), { 0, -1, 0 }));
    EXPECT_TRUE(nearMat(s.inverseScale(), { { 0.5f, 0, 0 }, { 0, 1.0f / 3, 0 }, { 0, 0, 1 } }));
    // Unlike inverseRotation, inverseScale does not special-case a zero row: its reciprocal length
    // is infinite.
    EXPECT_TRUE(std::isinf(m.inverseScale().m[1][1]));
    EXPECT_EQ(s.scale({ 2, 1, 0.5f }), CIwFMat({ 0, 4, 0 }, { -3, 0, 0 }, { 0, 0, 0.5f }, { 9, 9, 9 }));
}

TEST(core_matrices, reorientatePutsSecondArgumentFirst)
{
    // Twelve distinct numbers show where each argument lands: the first two rows trade places, the
    // third and t stay.
    const CIwFMat r = CIwFMat::reorientate({ 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 });
    EXPECT_EQ(r, CIwFMat({ 4, 5, 6 }, { 1, 2, 3 }, { 7, 8, 9 }, { 10, 11, 12 }));
}
