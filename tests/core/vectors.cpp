/*
 * Pins down the arithmetic of the float and fixed-point vector and matrix types. The float types
 * are checked for packed layout, products and normalising. The integer types are checked for a
 * scale in which 4096 stands for one, for truncation toward zero, and for overflow that wraps.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/CIwFMat2D.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "core/CIwMat2D.h"
#include "core/CIwVec2.h"
#include "tests/core/math_expect.h"

TEST(core_vectors, floatVectorsArePlainComponentsInOrder)
{
    // Model files and GL arrays read these as packed floats.
    static_assert(sizeof(CIwFVec2) == 2 * sizeof(float));
    static_assert(sizeof(CIwFVec3) == 3 * sizeof(float));
    static_assert(sizeof(CIwFMat) == 12 * sizeof(float));
    static_assert(sizeof(CIwFMat2D) == 6 * sizeof(float));
    const CIwFMat m { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 } };
    const float* f = &m.m[0][0];
    // Walking one pointer through all twelve values shows that the four groups follow each other
    // without a gap: f[9] is 10, the start of the last one.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(f[i], float(i + 1));
    EXPECT_EQ(CIwFVec3::g_Zero, CIwFVec3(0, 0, 0));
    EXPECT_EQ(CIwFVec2::g_Zero, CIwFVec2(0, 0));
}

TEST(core_vectors, crossAndDotProducts)
{
    const CIwFVec3 a { 1, 2, 3 }, b { -4, 5, 0.5f };
    // The result is (-14, -12.5, 13); swapping the operands would flip every sign.
    EXPECT_EQ(a ^ b, CIwFVec3(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4));
    EXPECT_EQ(CIwFVec3(1, 0, 0) ^ CIwFVec3(0, 1, 0), CIwFVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(a * b, -4 + 10 + 1.5f);
    EXPECT_FLOAT_EQ(CIwFVec2(1, 0) ^ CIwFVec2(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(CIwFVec3(2, 3, 6).GetLength(), 7.0f);
    EXPECT_FLOAT_EQ(CIwFVec3(2, 3, 6).GetLengthSquared(), 49.0f);
}

TEST(core_vectors, normalisingZeroVectorKeepsItZero)
{
    EXPECT_TRUE(near3(CIwFVec3(0, 3, 4).GetNormalised(), { 0, 0.6f, 0.8f }));
    // Dividing by a zero length would give NaN, so the zero vector has to be handled apart.
    EXPECT_EQ(CIwFVec3().GetNormalised(), CIwFVec3());
    EXPECT_EQ(CIwFVec2().GetNormalised(), CIwFVec2());
    EXPECT_TRUE(near2(CIwFVec2(-5, 0).GetNormalised(), { -1, 0 }));
}

TEST(core_vectors, floatMatrix2DInverseIsIdentity)
{
    const CIwFMat2D m { 2, 0, 0, 2, { 5, 5 } };
    EXPECT_EQ(m.GetInverse(), CIwFMat2D::g_Identity);
    EXPECT_EQ(CIwFMat2D::g_Identity, CIwFMat2D(1, 0, 0, 1, { 0, 0 }));
    // Scale first, then offset: 1 * 2 + 5 = 7 and 2 * 2 + 5 = 9.
    EXPECT_TRUE(near2(m.TransformVec({ 1, 2 }), { 7, 9 }));
}

TEST(core_vectors, fixedPointVectorArithmetic)
{
    EXPECT_EQ(CIwVec2(CIwFVec2(-1.7f, 2.9f)), CIwVec2(-1, 2));
    // The factor is in units of 1/4096, so 2048 is one half.
    EXPECT_EQ(CIwVec2(100, -100) * 2048, CIwVec2(50, -50));
    EXPECT_EQ(CIwVec2(8, 8) / 8192, CIwVec2(4, 4));
    // The divisor 8192 counts as 2, and -9 / 2 is cut toward zero to -4, where a right shift would
    // give -5.
    EXPECT_EQ(CIwVec2(-9, 9) / 8192, CIwVec2(-4, 4));
    EXPECT_TRUE(CIwVec2(1, 2) != CIwVec2(1, 3));
    EXPECT_FALSE(CIwVec2(1, 2) == CIwVec2(1, 3));
    EXPECT_EQ(CIwVec2(3, 4).GetLength(), 5);
    EXPECT_EQ(CIwVec2(1, 1).GetLength(), 1);
    EXPECT_EQ(CIwVec2(3, 4).GetLengthSquaredSafe(), 25);
    // The dot product is not rescaled by 4096: 3 * 2 - 4 * 5 = -14.
    EXPECT_EQ(CIwVec2(3, -4) * CIwVec2(2, 5), -14);
    EXPECT_EQ(CIwVec2(-16, 16) >> 2, CIwVec2(-4, 4));
    // Only the low five bits of the count matter, so 33 shifts by 1.
    EXPECT_EQ(CIwVec2(1, -1) << 33, CIwVec2(2, -2));
    CIwVec2 v { 1, 2 };
    v += CIwVec2(10, 20);
    v -= CIwVec2(1, 1);
    EXPECT_EQ(v, CIwVec2(10, 21));
    EXPECT_EQ(-v, CIwVec2(-10, -21));
}

TEST(core_vectors, fixedPointVectorWrapsAndNeverTraps)
{
    const CIwVec2 big { INT32_MAX, INT32_MIN };
    EXPECT_EQ(big + CIwVec2(1, -1), CIwVec2(INT32_MIN, INT32_MAX));
    // INT32_MIN has no positive counterpart, so negating it wraps back to itself.
    EXPECT_EQ(-CIwVec2(INT32_MIN, 0), CIwVec2(INT32_MIN, 0));
    // Below 4096 the divisor would be zero.
    EXPECT_EQ(CIwVec2(8, 8) / 100, CIwVec2(0, 0));
    // NaN becomes 0 and a value too large stops at INT32_MAX; a plain cast of either would be
    // undefined.
    EXPECT_EQ(CIwVec2(CIwFVec2(NAN, 1e30f)), CIwVec2(0, INT32_MAX));
}

TEST(core_vectors, fixedPointVectorInertOperations)
{
    CIwVec2 v { 3, 4 };
    EXPECT_EQ(static_cast<const CIwVec2&>(v)[1], 0);
    EXPECT_EQ(v.GetNormalised(), CIwVec2(0, 0));
    EXPECT_FALSE(v.IsZero());
    EXPECT_FALSE(v.IsNormalised());
    v.Normalise();
    EXPECT_EQ(v, CIwVec2(3, 4));
    v[1] = 7;
    EXPECT_EQ(v.y, 7);
}

TEST(core_vectors, integerMatrixFromFloatScalesByFourteen)
{
    // Entries and offset are multiplied by 14 and stored as integers: 0.5 gives 7, and 0.1 gives
    // 1.4, kept as 1.
    const CIwMat2D m { CIwFMat2D(1, 0.5f, -0.5f, 1, { 10, 0.1f }) };
    EXPECT_EQ(m.m[0][0], 14);
    EXPECT_EQ(m.m[0][1], 7);
    EXPECT_EQ(m.m[1][0], -7);
    EXPECT_EQ(m.m[1][1], 14);
    EXPECT_EQ(m.t, CIwVec2(140, 1));
    EXPECT_EQ(m.GetInverse().t, CIwVec2(0, 0));
}
