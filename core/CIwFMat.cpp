#include "core/CIwFMat.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kPi = 3.14159274f;     // π as a float
constexpr float kTwoPi = 6.28318548f;  // 2π as a float

float rowLength(const CIwFMat& mat, int i)
{
    return mat.GetRow(i).GetLength();
}

// Eliminates column `col` of `src` from `dst` for the columns after it; the augmented half (4..7) only where src is
// non-zero, which keeps exact zeros of the identity exact.
void eliminate(float* dst, const float* src, int col)
{
    const float mul = dst[col] / src[col];
    for (int j = col + 1; j < 4; ++j)
        dst[j] -= mul * src[j];
    for (int j = 4; j < 8; ++j)
        if (src[j] != 0.0f)
            dst[j] -= mul * src[j];
}

void swapIfLarger(float*& lower, float*& upper, int col)
{
    if (std::fabs(lower[col]) > std::fabs(upper[col]))
        std::swap(lower, upper);
}

// Removes column `col` (already solved in `solved`, scaled to 1) from `row`'s augmented half.
void removeSolved(float* row, const float* solved, int col)
{
    const float mul = row[col];
    for (int j = 4; j < 8; ++j)
        row[j] -= solved[j] * mul;
}

void scaleAugmented(float* row, float s)
{
    for (int j = 4; j < 8; ++j)
        row[j] *= s;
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

// Gauss-Jordan elimination on the 4x4 form with rows (r0, 0), (r1, 0), (r2, 0), (t, 1), pivoting by swapping row
// references. Only an exactly zero pivot counts as singular: callers rely on the identity fallback.
CIwFMat CIwFMat::inverse() const
{
    CIwFMat result;
    float wk[4][8] {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            wk[i][j] = m[i][j];
        wk[i][4 + i] = 1.0f;
    }
    wk[3][0] = t.x;
    wk[3][1] = t.y;
    wk[3][2] = t.z;
    wk[3][3] = 1.0f;
    wk[3][7] = 1.0f;
    float* r[4] = { wk[0], wk[1], wk[2], wk[3] };

    // Column 0.
    swapIfLarger(r[3], r[2], 0);
    swapIfLarger(r[2], r[1], 0);
    swapIfLarger(r[1], r[0], 0);
    if (r[0][0] == 0.0f)
        return result;
    for (int k = 1; k < 4; ++k)
        eliminate(r[k], r[0], 0);

    // Column 1.
    swapIfLarger(r[3], r[2], 1);
    swapIfLarger(r[2], r[1], 1);
    if (r[1][1] == 0.0f)
        return result;
    for (int k = 2; k < 4; ++k)
        eliminate(r[k], r[1], 1);

    // Column 2.
    swapIfLarger(r[3], r[2], 2);
    if (r[2][2] == 0.0f)
        return result;
    eliminate(r[3], r[2], 2);
    if (r[3][3] == 0.0f)
        return result;

    // Back substitution.
    scaleAugmented(r[3], 1.0f / r[3][3]);
    for (int k = 2; k >= 0; --k)
        removeSolved(r[k], r[3], 3);
    scaleAugmented(r[2], 1.0f / r[2][2]);
    for (int k = 1; k >= 0; --k)
        removeSolved(r[k], r[2], 2);
    scaleAugmented(r[1], 1.0f / r[1][1]);
    removeSolved(r[0], r[1], 1);
    scaleAugmented(r[0], 1.0f / r[0][0]);

    for (int i = 0; i < 3; ++i)
        result.SetRow(i, { r[i][4], r[i][5], r[i][6] });
    result.t = { r[3][4], r[3][5], r[3][6] };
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
    for (int i = 0; i < 3; ++i)
        result[i] = (GetRow(i) / rowLength(*this, i)) * v;
    return result;
}

CIwFVec3 CIwFMat::getrots(const CIwFMat& mat)
{
    const auto& e = mat.m;
    CIwFVec3 r;
    const float cy = std::sqrt(e[2][1] * e[2][1] + e[2][2] * e[2][2]);
    r.y = std::atan2(-e[2][0], cy);
    if (cy > 1e-6f) {
        r.x = std::atan2(e[2][1], e[2][2]);
        r.z = std::atan2(e[1][0], e[0][0]);
        // A half turn about y also reads as half turns about x and z; the single y turn is what the scene wrote.
        if (r.x == kPi && r.z == kPi) {
            r = { 0.0f, kPi - r.y, 0.0f };
            return r;
        }
    } else {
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
    for (int i = 0; i < 3; ++i) {
        len[i] = rowLength(*this, i);
        unit[i] = GetRow(i) / len[i];
    }
    for (int i = 0; i < 3; ++i)
        SetRow(i, (unit[0] * R.m[i][0] + unit[1] * R.m[i][1] + unit[2] * R.m[i][2]) * len[i]);
    t -= pivot;
    t = t + unit[0] * R.t.x + unit[1] * R.t.y + unit[2] * R.t.z;
    t += pivot;
}

void CIwFMat::preRotateNoScale(const CIwFMat& R, CIwFVec3 pivot)
{
    rotateNoScale(R, pivot);
}
