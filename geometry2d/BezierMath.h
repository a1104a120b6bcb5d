#pragma once

#include <algorithm>
#include <cmath>

#include "core/CIwFVec2.h"

// The sampling rule every operation on a cubic segment shares: n = 0.5 * sqrt(sum of the squared
// lengths of the three control legs), clamped per operation and not rounded; t steps by 1/n through
// repeated single-precision addition. Exact sample counts depend on that float arithmetic.
namespace bezier {

inline float stepCount(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3, float lo, float hi)
{
    const float ax = p1.x - p0.x, ay = p1.y - p0.y;
    const float bx = p2.x - p1.x, by = p2.y - p1.y;
    const float cx = p3.x - p2.x, cy = p3.y - p2.y;
    const float n = 0.5f * std::sqrt(ax * ax + ay * ay + bx * bx + by * by + cx * cx + cy * cy);
    // NaN control points fall to the low clamp rather than poisoning the loop bound.
    if (!(n >= lo))
        return lo;
    return std::min(n, hi);
}

inline CIwFVec2 point(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3, float t)
{
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * t * u * u;
    const float c = 3.0f * t * t * u;
    const float d = t * t * t;
    return { a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y };
}

// Clamp ranges and parameter limits of the operations.
inline constexpr float kPolylineMin = 8.0f;
inline constexpr float kPolylineMax = 15.0f;
inline constexpr float kPolylineEnd = 0.99f;
inline constexpr float kSampleMin = 6.0f;
inline constexpr float kSampleMax = 14.0f;
inline constexpr float kSampleEnd = 0.999f;
inline constexpr float kExtrudeMin = 4.0f;
inline constexpr float kExtrudeMax = 20.0f;

}  // namespace bezier
