#pragma once

#include <cstdint>

#include "core/CIwFMat2D.h"
#include "core/CIwVec2.h"

// An integer 2D matrix in the element order of CIwFMat2D (m00, m01, m10, m11, then t). Kept for the fixed-point
// interface; several of its operations are deliberately inert.
class CIwMat2D {
public:
    std::int32_t m[2][2] { { 0, 0 }, { 0, 0 } };
    CIwVec2 t;

    CIwMat2D() = default;
    // Each element times 14, truncated toward zero.
    explicit CIwMat2D(const CIwFMat2D& f);

    // The transposed 2x2 part (the inverse of a pure rotation) with no translation.
    CIwMat2D GetInverse() const;
    void Serialise() {}
    void Transpose() {}
    void SetZero() {}
    void InterpRot(const CIwMat2D&, const CIwMat2D&, int) {}
    void InterpTrans(const CIwMat2D&, const CIwMat2D&, int) {}
};
