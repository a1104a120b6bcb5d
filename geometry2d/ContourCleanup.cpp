#include "geometry2d/ContourCleanup.h"

#include <algorithm>
#include <cmath>

namespace contourclean {

namespace {

// Rounding of a computed float point is a few steps of 1.2e-7 times its magnitude; this allows
// a few dozen, still far below anything printable.
constexpr float kRoundingFactor = 4e-6f;
// Below this every coordinate is a speck: a fixed floor keeps the tolerance from vanishing at the
// origin.
constexpr float kLeastTolerance = 1e-6f;
constexpr float kClosingFactor = 1e-3f;

double cross(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

double distance(CIwFVec2 a, CIwFVec2 b)
{
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

double squaredDistance(CIwFVec2 a, CIwFVec2 b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return dx * dx + dy * dy;
}

// The comparisons below are decided on squared lengths, which cost a product where a distance
// costs a call of hypot, whenever they are clear by far more than any rounding (float
// coordinates in double: no square overflows or underflows). Only a comparison within that
// margin, or one of coordinates not finite, is worked out with the distances themselves, so
// every answer is the one the distances give.
constexpr double kClearBy = 1e-9;

enum class Clear { Above, Below, Unsure };

Clear compareSquares(double value, double limit)
{
    if (!std::isfinite(value) || !std::isfinite(limit))
        return Clear::Unsure;
    if (value > limit * (1.0 + kClearBy))
        return Clear::Above;
    if (value < limit * (1.0 - kClearBy))
        return Clear::Below;
    return Clear::Unsure;
}

enum class Turn { Corner, Straight, Back };

Turn alongOrBack(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c)
{
    const double along = (double(b.x) - a.x) * (double(c.x) - b.x) + (double(b.y) - a.y) * (double(c.y) - b.y);
    return along > 0.0 ? Turn::Straight : Turn::Back;
}

// How the polyline turns at b, coming from a and going on to c. The three points are taken as lying
// on one line when the triangle they make is no taller than the tolerance over its longest side.
Turn turnAt(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c, float tolerance)
{
    const double span = std::fabs(cross(a, b, c));
    const double longestSquared = std::max({ squaredDistance(a, b), squaredDistance(b, c), squaredDistance(a, c) });
    if (std::isfinite(longestSquared) && std::isfinite(span)) {
        // Finite points at no distance from one another: every distance is exactly 0.
        if (longestSquared == 0.0)
            return Turn::Back;
        const double t = double(tolerance);
        switch (compareSquares(span * span, t * t * longestSquared)) {
        case Clear::Above:
            return Turn::Corner;
        case Clear::Below:
            return alongOrBack(a, b, c);
        case Clear::Unsure:
            break;
        }
    }
    const double longest = std::max({ distance(a, b), distance(b, c), distance(a, c) });
    if (!(longest > 0.0))
        return Turn::Back;
    if (span / longest > tolerance)
        return Turn::Corner;
    return alongOrBack(a, b, c);
}

bool same(CIwFVec2 a, CIwFVec2 b, float tolerance)
{
    const double t = double(tolerance);
    switch (compareSquares(squaredDistance(a, b), t * t)) {
    case Clear::Above:
        return false;
    case Clear::Below:
        return true;
    case Clear::Unsure:
        break;
    }
    return !(distance(a, b) > tolerance);
}

// One pass along the points with a stack of those kept: each new point first takes back the
// points it makes redundant, so that a run collapsing onto itself unwinds in one pass.
void sweep(std::vector<CIwFVec2>& points, float tolerance, bool dropBacktracks)
{
    std::vector<CIwFVec2> kept;
    kept.reserve(points.size());
    for (const CIwFVec2& p : points) {
        if (!kept.empty() && same(kept.back(), p, tolerance))
            continue;
        while (kept.size() >= 2) {
            const Turn t = turnAt(kept[kept.size() - 2], kept.back(), p, tolerance);
            if (t == Turn::Corner || (t == Turn::Back && !dropBacktracks))
                break;
            kept.pop_back();
        }
        if (!kept.empty() && same(kept.back(), p, tolerance))
            continue;
        kept.push_back(p);
    }
    points = std::move(kept);
}

}  // namespace

float roundingTolerance(float magnitude)
{
    return std::max(kLeastTolerance, kRoundingFactor * magnitude);
}

float magnitudeOf(const std::vector<CIwFVec2>& points)
{
    float m = 0.0f;
    for (const CIwFVec2& p : points)
        m = std::max({ m, std::fabs(p.x), std::fabs(p.y) });
    return m;
}

void cleanClosed(std::vector<CIwFVec2>& points, float tolerance)
{
    sweep(points, tolerance, true);
    // The same across the closing point: trim the ends against each other until they agree.
    size_t first = 0;
    bool changed = true;
    while (changed && points.size() - first >= 3) {
        changed = false;
        const CIwFVec2& head = points[first];
        if (same(points.back(), head, tolerance)
            || turnAt(points[points.size() - 2], points.back(), head, tolerance) != Turn::Corner) {
            points.pop_back();
            changed = true;
        } else if (turnAt(points.back(), head, points[first + 1], tolerance) != Turn::Corner) {
            ++first;
            changed = true;
        }
    }
    points.erase(points.begin(), points.begin() + long(first));
    if (points.size() < 3)
        points.clear();
}

void cleanOpen(std::vector<CIwFVec2>& points, float tolerance)
{
    sweep(points, tolerance, false);
}

void closeGap(std::vector<CIwFVec2>& points, float gap)
{
    while (points.size() > 3 && same(points.back(), points.front(), gap))
        points.pop_back();
}

float closingGap(float extent)
{
    return kClosingFactor * extent;
}

void cleanFlat(std::vector<float>& flat, float tolerance)
{
    std::vector<CIwFVec2> points;
    points.reserve(flat.size() / 2);
    for (size_t i = 0; i + 1 < flat.size(); i += 2)
        points.push_back({ flat[i], flat[i + 1] });
    cleanClosed(points, tolerance);
    flat.clear();
    for (const CIwFVec2& p : points) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
}

float meanWidth(const std::vector<float>& flat)
{
    const size_t n = flat.size() / 2;
    double area = 0.0, length = 0.0;
    for (size_t i = 0, prev = n - 1; i < n; prev = i++) {
        const double px = flat[2 * prev], py = flat[2 * prev + 1], x = flat[2 * i], y = flat[2 * i + 1];
        area += px * y - x * py;
        length += std::hypot(x - px, y - py);
    }
    return length > 0.0 ? float(std::fabs(area) / length) : 0.0f;
}

}  // namespace contourclean
