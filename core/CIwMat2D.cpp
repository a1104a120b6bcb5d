#include "core/CIwMat2D.h"

#include <cmath>

namespace {

std::int32_t times14(float f)
{
    const double v = static_cast<double>(f) * 14.0;
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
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
