#pragma once

#include <cmath>
#include <cstdint>

// Truncation toward zero for the fixed-point types. Values with no 32-bit integer (not-a-number,
// out of range) saturate instead of being undefined behaviour.
inline std::int32_t saturatingTruncate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}
