/*
 * Converts rotations between quaternions and row-vector matrices and chains them. The single-axis
 * turns and combineQuat() go through rotateBy(), which multiplies the two matrices and reads the
 * quaternion back with matrixToQuat(). rotateAboutAxis() replaces the old value instead, and the
 * static functions turn a matrix directly without a quaternion.
 */
#include "core/SR3Dquaternion.h"

#include <cmath>

namespace {

// Replaces each row r of m by r·R.
void multiplyRows(CIwFMat* m, const CIwFMat& R)
{
    for (int i = 0; i < 3; ++i)
        m->SetRow(i, R.RotateVec(m->GetRow(i)));
}

} // namespace

CIwFMat SR3Dquaternion::toMatrix() const
{
    return {
        { 1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w },
        { 2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w },
        { 2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y },
    };
}

void SR3Dquaternion::toMatrix16floats(float* out) const
{
    const CIwFMat r = toMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[4 * i + j] = r.m[i][j];
}

void SR3Dquaternion::matrixToQuat(const CIwFMat* mat)
{
    const auto& m = mat->m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation the trace is 4w² - 1, so a positive one means |w| > 0.5, large enough to
    // divide by. Otherwise the largest diagonal element picks the largest of x, y and z as the
    // divisor.
    if (trace > 0.0f) {
        // s is 1 / (4w). The identity has trace 3, so s = 0.5 / 2 = 0.25 and w = 0.25 / 0.25 = 1.
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        x = (m[1][2] - m[2][1]) * s;
        y = (m[2][0] - m[0][2]) * s;
        z = (m[0][1] - m[1][0]) * s;
        w = 0.25f / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // The root is of 4x². A half turn about X has the diagonal 1, -1, -1: the root is 2, s =
        // 0.25, x = 1 and w = 0.
        const float s = 0.5f / std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
        x = 0.25f / s;
        y = (m[1][0] + m[0][1]) * s;
        z = (m[2][0] + m[0][2]) * s;
        w = (m[1][2] - m[2][1]) * s;
    } else if (m[1][1] > m[2][2]) {
        const float s = 0.5f / std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
        x = (m[0][1] + m[1][0]) * s;
        y = 0.25f / s;
        z = (m[1][2] + m[2][1]) * s;
        w = (m[2][0] - m[0][2]) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
        x = (m[2][0] + m[0][2]) * s;
        y = (m[2][1] + m[1][2]) * s;
        z = 0.25f / s;
        w = (m[0][1] - m[1][0]) * s;
    }
    // Takes out rounding errors, which would otherwise add up over a chain of rotations.
    normalise();
}

void SR3Dquaternion::rotateAboutX(float angle)
{
    rotateBy({ std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2) });
}

void SR3Dquaternion::rotateAboutY(float angle)
{
    rotateBy({ 0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2) });
}

void SR3Dquaternion::rotateAboutZ(float angle)
{
    rotateBy({ 0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2) });
}

void SR3Dquaternion::combineQuat(SR3Dquaternion p)
{
    rotateBy(p);
}

void SR3Dquaternion::rotateAboutAxis(float ax, float ay, float az, float angle)
{
    const float len = std::sqrt(ax * ax + ay * ay + az * az);
    // Dividing by a zero or NaN length would turn the components into NaN.
    if (len == 0.0f || std::isnan(len)) {
        *this = SR3Dquaternion();
        return;
    }
    const float s = std::sin(angle / 2) / len;
    *this = { ax * s, ay * s, az * s, std::cos(angle / 2) };
    normalise();
}

void SR3Dquaternion::quaternionXm(CIwFMat* m, float a)
{
    // Double-angle formulas: C is cos 2a and S is sin 2a. With a = π/4, C = 0 and S = 1, a quarter
    // turn.
    const float C = 1 - 2 * std::sin(a) * std::sin(a), S = 2 * std::sin(a) * std::cos(a);
    multiplyRows(m, { { 1, 0, 0 }, { 0, C, S }, { 0, -S, C } });
}

void SR3Dquaternion::quaternionYm(CIwFMat* m, float a)
{
    const float C = 1 - 2 * std::sin(a) * std::sin(a), S = 2 * std::sin(a) * std::cos(a);
    multiplyRows(m, { { C, 0, -S }, { 0, 1, 0 }, { S, 0, C } });
}

void SR3Dquaternion::quaternionZm(CIwFMat* m, float a)
{
    const float C = 1 - 2 * std::sin(a) * std::sin(a), S = 2 * std::sin(a) * std::cos(a);
    multiplyRows(m, { { C, S, 0 }, { -S, C, 0 }, { 0, 0, 1 } });
}

void SR3Dquaternion::normalise()
{
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    x /= len;
    y /= len;
    z /= len;
    w /= len;
}

// a ⊗ q through the matrices: rotate by q first, then by a.
void SR3Dquaternion::rotateBy(const SR3Dquaternion& a)
{
    const CIwFMat product = toMatrix() * a.toMatrix();
    matrixToQuat(&product);
}
