/*
 * Compares vectors and matrices component by component within an absolute tolerance and returns a
 * gtest AssertionResult, so that EXPECT_TRUE prints the actual and wanted values on a mismatch.
 * The matrix check runs the vector check on the three rows and then on t, and appends which of
 * them failed first.
 */
#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

// Component-wise comparison with a readable failure message.
inline ::testing::AssertionResult near3(const CIwFVec3& got, const CIwFVec3& want, float tol = 1e-5f)
{
    // The negated <= makes a NaN component a mismatch, since a comparison with NaN is false; a
    // plain > would let it pass.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(got[i] - want[i]) <= tol))
            return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ") want ("
                                                 << want.x << ", " << want.y << ", " << want.z << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near2(const CIwFVec2& got, const CIwFVec2& want, float tol = 1e-5f)
{
    if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ") want (" << want.x << ", "
                                         << want.y << ")";
}

inline ::testing::AssertionResult nearMat(const CIwFMat& got, const CIwFMat& want, float tol = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        if (auto r = near3(got.GetRow(i), want.GetRow(i), tol); !r)
            return r << " in row " << i;
    if (auto r = near3(got.t, want.t, tol); !r)
        return r << " in t";
    return ::testing::AssertionSuccess();
}
