#pragma once

#include "core/CIwFVec3.h"

// A 3D affine transform: the 3x3 part stored row by row, then the translation t (twelve floats in all).
//
// Points are row vectors: p maps to p.x·row0 + p.y·row1 + p.z·row2 + t, so row i is the image of axis i
// (rotation and scale together, the scale being the row's length) and t the image of the origin.
// The product A * B applies A first, then B; a model is drawn with model * view.
class CIwFMat {
public:
    float m[3][3] { { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } };
    CIwFVec3 t;

    static const CIwFMat g_Identity;

    constexpr CIwFMat() = default;
    constexpr CIwFMat(const CIwFVec3& r0, const CIwFVec3& r1, const CIwFVec3& r2, const CIwFVec3& trans = {})
        : m { { r0.x, r0.y, r0.z }, { r1.x, r1.y, r1.z }, { r2.x, r2.y, r2.z } }, t(trans) {}

    // The rotations the scene builds, t = 0. A single one of them is read back unchanged by getrots.
    // About X: rows (1, 0, 0), (0, c, −s), (0, s, c).
    static CIwFMat rotationX(float angle);
    // About Y: rows (c, 0, s), (0, 1, 0), (−s, 0, c).
    static CIwFMat rotationY(float angle);
    // About Z: rows (c, −s, 0), (s, c, 0), (0, 0, 1).
    static CIwFMat rotationZ(float angle);
    static constexpr CIwFMat translation(const CIwFVec3& d) { return { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, d }; }
    static constexpr CIwFMat scaling(const CIwFVec3& s) { return { { s.x, 0, 0 }, { 0, s.y, 0 }, { 0, 0, s.z } }; }

    constexpr void SetIdentity() { *this = CIwFMat(); }
    constexpr CIwFVec3 GetRow(int i) const { return { m[i][0], m[i][1], m[i][2] }; }
    constexpr void SetRow(int i, const CIwFVec3& r) { m[i][0] = r.x; m[i][1] = r.y; m[i][2] = r.z; }
    constexpr const CIwFVec3& GetTrans() const { return t; }
    constexpr void SetTrans(const CIwFVec3& trans) { t = trans; }

    // A point (with t).
    constexpr CIwFVec3 TransformVec(const CIwFVec3& p) const
    {
        return { p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + t.x,
                 p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + t.y,
                 p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + t.z };
    }
    // A direction (without t).
    constexpr CIwFVec3 RotateVec(const CIwFVec3& v) const
    {
        return { v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                 v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                 v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] };
    }

    // This first, then b: 3x3 part this3·b3, translation t·b3 + b.t.
    constexpr CIwFMat operator*(const CIwFMat& b) const
    {
        CIwFMat r;
        for (int i = 0; i < 3; ++i)
            r.SetRow(i, b.RotateVec(GetRow(i)));
        r.t = b.TransformVec(t);
        return r;
    }
    constexpr CIwFMat& operator*=(const CIwFMat& b) { return *this = *this * b; }
    constexpr bool operator==(const CIwFMat& b) const
    {
        return GetRow(0) == b.GetRow(0) && GetRow(1) == b.GetRow(1) && GetRow(2) == b.GetRow(2) && t == b.t;
    }
    constexpr bool operator!=(const CIwFMat& b) const { return !(*this == b); }

    // The full affine inverse; the identity when the matrix is singular (only an exactly zero pivot counts).
    CIwFMat inverse() const;
    // Rows divided by their lengths (a zero row stays zero), t unchanged: removes the scale, does not invert.
    CIwFMat inverseRotation() const;
    // Rows multiplied by the inverse of their lengths, t = 0.
    CIwFMat getRotationMatrixNoScale() const;
    // The row lengths: the scale along each axis.
    CIwFVec3 getScale() const;
    // A copy with row i multiplied by s[i]; t unchanged.
    CIwFMat scale(CIwFVec3 s) const;
    // The diagonal of the inverse row lengths, t = 0.
    CIwFMat inverseScale() const;
    // v expressed in this matrix's own unit axes (for a rotation, the inverse rotation of v); t ignored.
    CIwFVec3 rotateVecNoScale(CIwFVec3 v) const;
    // Rotation angles of m about x, y and z, each in [0, 2π).
    static CIwFVec3 getrots(const CIwFMat& m);
    // getrots of this matrix with the scale removed.
    CIwFVec3 getRotation() const;
    // Rows b, a, c (in this order) and t = d.
    static CIwFMat reorientate(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c, CIwFVec3 d);
    // Applies R in the matrix's own axes, before the existing orientation; each axis keeps its length.
    void rotateNoScale(const CIwFMat& R, const CIwFVec3& pivot);
    void preRotateNoScale(const CIwFMat& R, CIwFVec3 pivot);
};
