/*
 * Builds, inverts and takes apart affine transforms whose rows are the images of the axes. Since a
 * row's length is the scale and its direction the rotation, most methods here divide rows by their
 * lengths to separate the two. getrots turns the resulting unit rows back into angles, matching
 * the signs used by the three rotation builders.
 */
#include "core/CIwFMat.h"

#include <cmath>

#include "core/invert4x4.h"

namespace {

constexpr float kPi = 3.14159274f;     // π as a float
constexpr float kTwoPi = 6.28318548f;  // 2π as a float

float rowLength(const CIwFMat& mat, int i)
{
    return mat.GetRow(i).GetLength();
}

} // namespace

const CIwFMat CIwFMat::g_Identity {};

CIwFMat CIwFMat::rotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return { { 1, 0, 0 }, { 0, c, -s }, { 0, s, c } };
}

CIwFMat CIwFMat::rotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return { { c, 0, s }, { 0, 1, 0 }, { -s, 0, c } };
}

CIwFMat CIwFMat::rotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return { { c, -s, 0 }, { s, c, 0 }, { 0, 0, 1 } };
}

// The 4x4 form has rows (r0, 0), (r1, 0), (r2, 0), (t, 1); its inverse has the same shape.
CIwFMat CIwFMat::inverse() const
{
    const float in[4][4] = {
        { m[0][0], m[0][1], m[0][2], 0.0f },
        { m[1][0], m[1][1], m[1][2], 0.0f },
        { m[2][0], m[2][1], m[2][2], 0.0f },
        { t.x, t.y, t.z, 1.0f },
    };
    float out[4][4];
    // Starts as the identity, which is what a singular matrix returns.
    CIwFMat result;
    if (!invert4x4(in, out))
        return result;
    for (int i = 0; i < 3; ++i)
        result.SetRow(i, { out[i][0], out[i][1], out[i][2] });
    result.t = { out[3][0], out[3][1], out[3][2] };
    return result;
}

CIwFMat CIwFMat::inverseRotation() const
{
    CIwFMat result = *this;
    for (int i = 0; i < 3; ++i) {
        const float len = rowLength(*this, i);
        result.SetRow(i, len == 0.0f ? CIwFVec3 {} : GetRow(i) / len);
    }
    return result;
}

CIwFMat CIwFMat::getRotationMatrixNoScale() const
{
    // Needs rows of non-zero length: unlike inverseRotation there is no zero check, and 0 times
    // 1/0 gives NaN.
    CIwFMat result;
    for (int i = 0; i < 3; ++i)
        result.SetRow(i, GetRow(i) * (1.0f / rowLength(*this, i)));
    return result;
}

CIwFVec3 CIwFMat::getScale() const
{
    return { rowLength(*this, 0), rowLength(*this, 1), rowLength(*this, 2) };
}

CIwFMat CIwFMat::scale(CIwFVec3 s) const
{
    // Same result as scaling(s) * *this: the scale acts before the existing transform, so t is
    // untouched.
    CIwFMat result = *this;
    for (int i = 0; i < 3; ++i)
        result.SetRow(i, GetRow(i) * s[i]);
    return result;
}

CIwFMat CIwFMat::inverseScale() const
{
    const CIwFVec3 len = getScale();
    return scaling({ 1.0f / len.x, 1.0f / len.y, 1.0f / len.z });
}

CIwFVec3 CIwFMat::rotateVecNoScale(CIwFVec3 v) const
{
    CIwFVec3 result;
    // Each component is the dot product of v with one unit row, which undoes the rotation only
    // while the rows are perpendicular.
    for (int i = 0; i < 3; ++i)
        result[i] = (GetRow(i) / rowLength(*this, i)) * v;
    return result;
}

CIwFVec3 CIwFMat::getrots(const CIwFMat& mat)
{
    const auto& e = mat.m;
    CIwFVec3 r;
    // The angles rebuild the matrix as rotationZ(z) * rotationY(y) * rotationX(x). cy is the
    // absolute cosine of y, so y first comes out between -π/2 and π/2.
    const float cy = std::sqrt(e[2][1] * e[2][1] + e[2][2] * e[2][2]);
    r.y = std::atan2(-e[2][0], cy);
    if (cy > 1e-6f) {
        r.x = std::atan2(e[2][1], e[2][2]);
        r.z = std::atan2(e[1][0], e[0][0]);
        // A half turn about y also reads as half turns about x and z; the single y turn is what the scene wrote.
        if (r.x == kPi && r.z == kPi) {
            // For rotationY of 120 degrees, y reads as 60 with x and z at 180, and 180 - 60
            // restores 120. The result lies between π/2 and 3π/2, so it needs no wrapping.
            r = { 0.0f, kPi - r.y, 0.0f };
            return r;
        }
    } else {
        // With y at a quarter turn, x and z turn about the same axis, so z is fixed at 0 and x
        // carries both.
        r.x = std::atan2(-e[1][2], e[1][1]);
        r.z = 0.0f;
    }
    for (int i = 0; i < 3; ++i)
        if (r[i] < 0.0f)
            r[i] += kTwoPi;
    return r;
}

CIwFVec3 CIwFMat::getRotation() const
{
    CIwFMat unit;
    for (int i = 0; i < 3; ++i)
        unit.SetRow(i, GetRow(i) * (1.0f / rowLength(*this, i)));
    return getrots(unit);
}

CIwFMat CIwFMat::reorientate(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c, CIwFVec3 d)
{
    return { b, a, c, d };
}

void CIwFMat::rotateNoScale(const CIwFMat& R, const CIwFVec3& pivot)
{
    CIwFVec3 len;
    CIwFVec3 unit[3];
    // Saved before any row is overwritten, because each new row mixes all three old axes.
    for (int i = 0; i < 3; ++i) {
        len[i] = rowLength(*this, i);
        unit[i] = GetRow(i) / len[i];
    }
    for (int i = 0; i < 3; ++i)
        SetRow(i, (unit[0] * R.m[i][0] + unit[1] * R.m[i][1] + unit[2] * R.m[i][2]) * len[i]);
    t -= pivot;
    // R.t is measured along the unit axes from before the turn, so its distances ignore this
    // matrix's scale.
    t = t + unit[0] * R.t.x + unit[1] * R.t.y + unit[2] * R.t.z;
    t += pivot;
}

void CIwFMat::preRotateNoScale(const CIwFMat& R, CIwFVec3 pivot)
{
    rotateNoScale(R, pivot);
}
