/*
 * Combines, inverts, converts and stores the 2D affine matrices that place design shapes. A
 * product applies its argument first, so chained transforms read from right to left. The fields
 * hold axis images while the stream holds rows, so the reader and the writer must reorder them in
 * matching ways.
 */
#include "designformats/trazio/Matrix3x3.h"

#include <cmath>

#include "core/CIwFMat2D.h"


Matrix3x3 Matrix3x3::Multiply(const Matrix3x3& o) const
{
    const Matrix3x3& t = *this;
    Matrix3x3 r;
    r.xx = o.xx * t.xx + o.xy * t.yx;
    r.xy = o.xx * t.xy + o.xy * t.yy;
    r.yx = o.yx * t.xx + o.yy * t.yx;
    r.yy = o.yx * t.xy + o.yy * t.yy;
    // The argument's translation passes through this matrix: scale 2 after a move by 3 gives tx =
    // 6, so x = 1 goes to 8.
    r.tx = t.xx * o.tx + t.yx * o.ty + t.tx;
    r.ty = t.xy * o.tx + t.yy * o.ty + t.ty;
    return r;
}

Matrix3x3 Matrix3x3::Inverse() const
{
    float g = 1.0f / (xx * yy - xy * yx);
    // With xx = 2, yy = 4 and tx = 6, g is 1/8 and the result has xx = 0.5, yy = 0.25 and tx = -3.
    return { yy * g, -xy * g, -yx * g, xx * g, (yx * ty - yy * tx) * g, -(xx * ty - xy * tx) * g };
}

float Matrix3x3::TransformLength(float l) const
{
    // Uses the mean scale: 2 by 8 gives determinant 16 and factor 4. A mirrored matrix gives a
    // positive length too.
    return l * std::sqrt(std::fabs(Determinant()));
}

CIwFMat2D Matrix3x3::setCIwFMat2D() const
{
    CIwFMat2D m;
    m.m[0][0] = xx;
    m.m[0][1] = xy;
    m.m[1][0] = yx;
    m.m[1][1] = yy;
    m.t = CIwFVec2(tx, ty);
    return m;
}

void Matrix3x3::getCIwFMat2D(const CIwFMat2D& m)
{
    xx = m.m[0][0];
    xy = m.m[0][1];
    yx = m.m[1][0];
    yy = m.m[1][1];
    tx = m.t.x;
    ty = m.t.y;
}

CIwFMat Matrix3x3::setCIwFMat() const
{
    return CIwFMat({ xx, xy, 0.0f }, { yx, yy, 0.0f }, { 0.0f, 0.0f, 1.0f }, { tx, ty, 0.0f });
}

void Matrix3x3::getCIwFMat(const CIwFMat& m)
{
    xx = m.m[0][0];
    xy = m.m[0][1];
    yx = m.m[1][0];
    yy = m.m[1][1];
    tx = m.t.x;
    ty = m.t.y;
}

void Matrix3x3::SaveToStream(char* buffer, int& position, int&) const
{
    for (float v : { xx, yx, tx, xy, yy, ty, 0.0f, 0.0f, 1.0f })
        writesingle(buffer, position, v);
}

void Matrix3x3::OpenFromStream(DesignReader& in, int& position, int)
{
    float v[9];
    for (float& f : v)
        f = in.readsingle(position);
    // All nine floats are read to move position past them, but the last row is neither tested nor
    // used.
    for (int i = 0; i < 6; ++i) {
        if (std::isnan(v[i])) {
            *this = Matrix3x3();
            return;
        }
    }
    *this = Matrix3x3(v[0], v[3], v[1], v[4], v[2], v[5]);
}

Matrix3x3 Matrices2D_Identity() { return {}; }
Matrix3x3 Matrices2D_Scale(float s) { return { s, 0.0f, 0.0f, s, 0.0f, 0.0f }; }
Matrix3x3 Matrices2D_Scale2(float sx, float sy) { return { sx, 0.0f, 0.0f, sy, 0.0f, 0.0f }; }

Matrix3x3 Matrices2D_Rotate(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    // A quarter turn takes (1, 0) to (0, 1).
    return { c, s, -s, c, 0.0f, 0.0f };
}

Matrix3x3 Matrices2D_RotateTranslate(float angle, Vec2 t)
{
    Matrix3x3 m = Matrices2D_Rotate(angle);
    m.tx = t.x;
    m.ty = t.y;
    return m;
}

Matrix3x3 Matrices2D_InvertX() { return { -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }; }
Matrix3x3 Matrices2D_InvertY() { return { 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f }; }
Matrix3x3 Matrices2D_Translate(Vec2 t) { return { 1.0f, 0.0f, 0.0f, 1.0f, t.x, t.y }; }

Matrix3x3 Matrices2D_Basis(Vec2 origin, Vec2 xAxis, Vec2 yAxis)
{
    return { xAxis.x, xAxis.y, yAxis.x, yAxis.y, origin.x, origin.y };
}

Matrix3x3 Matrices2D_Stretch(float factor, Vec2 direction)
{
    Matrix3x3 r = Matrices2D_Rotate(std::atan2(direction.y, direction.x));
    Matrix3x3 s = Matrices2D_Scale2(factor, 1.0f);
    // Turns the direction onto the x axis, scales there and turns back: factor 3 along (0, 1)
    // takes (1, 1) to (1, 3). A zero direction stretches along x.
    return r.Multiply(s.Multiply(r.Inverse()));
}

Matrix3x3 Matrices2D_CustomCoordSystemToDefault(int system)
{
    constexpr float kPi = 3.14159265358979f;
    if (system == 3)
        return Matrices2D_Rotate(kPi);
    // The mirror comes first, then the half turn, so together they flip y alone; system 3 flips
    // both axes.
    if (system == 4)
        return Matrices2D_Rotate(kPi).Multiply(Matrices2D_InvertX());
    return {};
}

float flabs(float x) { return std::fabs(x); }
