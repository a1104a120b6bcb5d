/*
 * Converts a float matrix to integers element by element, and builds the transposed copy.
 */
#include "core/CIwMat2D.h"

#include "core/saturatingInt.h"

namespace {

std::int32_t times14(float f)
{
    // A double holds the product with 14 exactly, so truncation sees no rounding error.
    return saturatingTruncate(static_cast<double>(f) * 14.0);
}

} // namespace

CIwMat2D::CIwMat2D(const CIwFMat2D& f)
{
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            m[i][j] = times14(f.m[i][j]);
    t = CIwVec2(times14(f.t.x), times14(f.t.y));
}

CIwMat2D CIwMat2D::GetInverse() const
{
    CIwMat2D r;
    r.m[0][0] = m[0][0];
    r.m[0][1] = m[1][0];
    r.m[1][0] = m[0][1];
    r.m[1][1] = m[1][1];
    return r;
}
