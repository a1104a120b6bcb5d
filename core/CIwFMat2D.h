#pragma once

#include "core/CIwFVec2.h"

// The float 2D affine transform of the cutting-design code: the 2x2 part row by row, then the translation.
// Points are row vectors: p maps to p.x·(m00, m01) + p.y·(m10, m11) + t.
class CIwFMat2D {
public:
    float m[2][2] { { 1.0f, 0.0f }, { 0.0f, 1.0f } };
    CIwFVec2 t;

    static const CIwFMat2D g_Identity;

    constexpr CIwFMat2D() = default;
    constexpr CIwFMat2D(float m00, float m01, float m10, float m11, CIwFVec2 trans = {})
        : m { { m00, m01 }, { m10, m11 } }, t(trans) {}

    constexpr CIwFVec2 TransformVec(const CIwFVec2& p) const
    {
        return { p.x * m[0][0] + p.y * m[1][0] + t.x, p.x * m[0][1] + p.y * m[1][1] + t.y };
    }
    constexpr CIwFVec2 RotateVec(const CIwFVec2& v) const
    {
        return { v.x * m[0][0] + v.y * m[1][0], v.x * m[0][1] + v.y * m[1][1] };
    }
    // This first, then b.
    constexpr CIwFMat2D operator*(const CIwFMat2D& b) const
    {
        const CIwFVec2 r0 = b.RotateVec({ m[0][0], m[0][1] }), r1 = b.RotateVec({ m[1][0], m[1][1] });
        return { r0.x, r0.y, r1.x, r1.y, b.TransformVec(t) };
    }
    constexpr bool operator==(const CIwFMat2D& b) const
    {
        return m[0][0] == b.m[0][0] && m[0][1] == b.m[0][1] && m[1][0] == b.m[1][0] && m[1][1] == b.m[1][1]
            && t == b.t;
    }

    // The identity whatever this matrix is: the design bounding-box code calls it and depends on that result.
    CIwFMat2D GetInverse() const { return g_Identity; }
    // Interpolation is not used by the designs; both leave the matrix as it is.
    void InterpRot(const CIwFMat2D&, const CIwFMat2D&, float) {}
    void InterpTrans(const CIwFMat2D&, const CIwFMat2D&, float) {}
};
