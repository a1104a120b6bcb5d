#include "shapes/distanceField.h"

#include <algorithm>
#include <cmath>

#include "geometry2d/BezierSegment.h"

namespace {

// The marches below take unit steps until the distance stops growing, which happens within about
// limit steps for a finite limit. A zero, not-a-number or huge limit or direction would let them
// walk for ever, so every march also stops after this many steps.
constexpr int kMaxMarchSteps = 100000;

// A growth of the distance more than this below the previous step's ends a scan at the ridge.
constexpr float kGrowthDrop = 0.1f;

bool usableDirection(CIwFVec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && !v.IsZero();
}

float pointSegmentDistance(CIwFVec2 p, CIwFVec2 a, CIwFVec2 b)
{
    const CIwFVec2 d = b - a;
    const CIwFVec2 g = p - a;
    const float dd = d * d;
    // A segment of zero length is its start point.
    const float t = dd > 0.0f ? (g * d) / dd : 0.0f;
    if (t < 0.0f)
        return distanceField::length(g);
    if (t > 1.0f)
        return distanceField::length(g - d);
    return distanceField::length(g - d * t);
}

float distanceTo(CIwFVec2 p, const std::vector<CIwFVec2>& contour, float limit)
{
    unsigned int count = contour.empty() ? 0u : unsigned(contour.size() - 1);
    return distanceField::calcDistanceField(p.x, p.y, contour, count, limit);
}

// The distance to the nearest of several contours, at most limit: the segment joining one
// sub-contour's end to the next one's start is no edge of the shape.
float distanceToRuns(CIwFVec2 p, const std::vector<std::vector<CIwFVec2>>& runs, float limit)
{
    float best = limit;
    for (const auto& run : runs)
        best = std::min(best, distanceTo(p, run, limit));
    return best;
}

// Marches from start along direction to the ridge (the last step before the distance's growth
// drops) and appends the rung, or bends or drops it when it would cross the previous rung.
void scanRung(CIwFVec2 start, CIwFVec2 direction, const std::vector<std::vector<CIwFVec2>>& runs, float limit,
              float baseHeight, float topHeight, std::vector<CIwFVec3>& edgeRow, std::vector<CIwFVec3>& ridgeRow,
              CIwFVec2& previousEdge, CIwFVec2& previousRidge)
{
    const float startDistance = distanceToRuns(start, runs, limit);
    CIwFVec2 ridge = start;
    float ridgeDistance = startDistance;
    if (usableDirection(direction)) {
        float lastGrowth = 0.0f;
        for (int step = 0; step < kMaxMarchSteps; ++step) {
            const CIwFVec2 next = ridge + direction;
            const float d = distanceToRuns(next, runs, limit);
            const float growth = d - ridgeDistance;
            if (growth < lastGrowth - kGrowthDrop)
                break;
            lastGrowth = growth;
            ridge = next;
            ridgeDistance = d;
        }
    }
    // A limit of zero gives no slope to climb: the rung stays at the base height.
    const float height = limit > 0.0f
        ? baseHeight + (topHeight - baseHeight) * (ridgeDistance - startDistance) / limit
        : baseHeight;

    if (!distanceField::lineIntersect(start, ridge, previousEdge, previousRidge)) {
        edgeRow.emplace_back(start.x, start.y, baseHeight);
        ridgeRow.emplace_back(ridge.x, ridge.y, height);
        previousEdge = start;
        previousRidge = ridge;
        return;
    }
    // The new rung crosses the previous one: lean it on the previous ridge point instead, unless
    // that rung crosses as well.
    if (distanceField::lineIntersect(start, previousRidge, previousEdge, previousRidge))
        return;
    edgeRow.emplace_back(start.x, start.y, baseHeight);
    ridgeRow.emplace_back(previousRidge.x, previousRidge.y, height);
    previousEdge = start;
}

}  // namespace

namespace distanceField {

float length(CIwFVec2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float calcDistanceField(float& x, float& y, const std::vector<CIwFVec2>& contour, unsigned int& count, float limit)
{
    const CIwFVec2 p(x, y);
    const size_t segments = contour.empty() ? 0 : std::min<size_t>(count, contour.size() - 1);
    float best = limit;
    for (size_t i = 0; i < segments; ++i)
        best = std::min(best, pointSegmentDistance(p, contour[i], contour[i + 1]));
    return best;
}

CIwFVec2 unitnorm2d(CIwFVec2 v)
{
    return CIwFVec2(-v.y, v.x) / length(v);
}

CIwFVec2 mergenorms2D(CIwFVec2 a, CIwFVec2 b)
{
    return (unitnorm2d(a) + unitnorm2d(b)).GetNormalised();
}

CIwFVec2 findNormDF(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, const std::vector<CIwFVec2>& contour, float limit)
{
    const CIwFVec2 n = mergenorms2D(p1 - p0, p2 - p1);
    // A corner with a zero-length or folded-back edge has no bisector to walk along.
    if (!usableDirection(n))
        return p1;
    float reached = std::min(limit, distanceTo(p1, contour, limit));
    CIwFVec2 p = p1;
    for (int step = 0; step < kMaxMarchSteps; ++step) {
        p += n;
        const float d = distanceTo(p, contour, limit);
        if (!(d > reached))
            return p;
        reached = d;
    }
    return p;
}

bool lineIntersect(CIwFVec2& a1, CIwFVec2& a2, CIwFVec2& b1, CIwFVec2& b2)
{
    CIwFVec2 crossing;
    double tA = 0.0, tB = 0.0;
    return lineIntersection(a1, a2, b1, b2, crossing, tB, tA);
}

void scanDFlines(CIwFVec2 start, CIwFVec2, CIwFVec2 direction, CIwFVec2, float, std::vector<CIwFVec3>& edgeRow,
                 std::vector<CIwFVec3>& ridgeRow, const std::vector<CIwFVec2>& contour, float limit, float baseHeight,
                 float topHeight, CIwFVec2& previousEdge, CIwFVec2& previousRidge)
{
    const std::vector<std::vector<CIwFVec2>> runs { contour };
    scanRung(start, direction, runs, limit, baseHeight, topHeight, edgeRow, ridgeRow, previousEdge, previousRidge);
}

}  // namespace distanceField

namespace {

// Splits the list into closed sub-contours, each ending with a repeat of its first point; a trailing
// run that does not come back to its start is closed there.
std::vector<std::vector<CIwFVec2>> closedRuns(const std::vector<CIwFVec2>& contour)
{
    std::vector<std::vector<CIwFVec2>> runs;
    size_t first = 0;
    while (first < contour.size()) {
        size_t closing = first + 1;
        while (closing < contour.size() && contour[closing] != contour[first])
            ++closing;
        const size_t end = std::min(closing + 1, contour.size());
        std::vector<CIwFVec2> run(contour.begin() + long(first), contour.begin() + long(end));
        if (closing == contour.size())
            run.push_back(contour[first]);
        runs.push_back(std::move(run));
        first = closing + 1;
    }
    return runs;
}

// Walks one closed run (its last point repeating its first) and returns its strip; distances are
// taken to every run of the shape, so a bevel stops short of the holes as well.
bevelStrip walkRun(const std::vector<CIwFVec2>& points, const std::vector<std::vector<CIwFVec2>>& runs, float limit,
                   float baseHeight, float topHeight)
{
    bevelStrip strip;
    CIwFVec2 previousEdge, previousRidge;
    CIwFVec2 lastPoint, lastNormal;
    bool started = false;
    auto scan = [&](CIwFVec2 from, CIwFVec2 along) {
        scanRung(from, along, runs, limit, baseHeight, topHeight, strip.edge, strip.ridge, previousEdge, previousRidge);
    };
    const size_t closing = points.size() - 1;
    for (size_t g = 0; g <= closing; ++g) {
        // The first point's predecessor is the last point before the repeat, and the closing
        // point's successor is the second point, so both see the corner they really make.
        const CIwFVec2 before = g == 0 ? points[closing - 1] : points[g - 1];
        const CIwFVec2 after = g == closing ? points[1] : points[g + 1];
        const CIwFVec2 in = points[g] - before;
        const CIwFVec2 out = after - points[g];
        if (in.IsZero() || out.IsZero())
            continue;
        // The bisector on the right of the walking direction.
        const CIwFVec2 normal = -distanceField::mergenorms2D(in, out);
        if (started)
            scan(lastPoint, lastNormal);
        if (g == closing && started)
            scan(points[g], normal);
        started = true;
        lastPoint = points[g];
        lastNormal = normal;
    }
    return strip;
}

}  // namespace

namespace distanceField {

void createDFshape(std::vector<bevelStrip>& strips, const std::vector<CIwFVec2>& contour, float, float limit,
                   float baseHeight, float topHeight)
{
    const std::vector<std::vector<CIwFVec2>> runs = closedRuns(contour);
    for (const auto& run : runs) {
        // Fewer than three corners enclose nothing.
        if (run.size() < 4)
            continue;
        bevelStrip strip = walkRun(run, runs, limit, baseHeight, topHeight);
        if (!strip.edge.empty())
            strips.push_back(std::move(strip));
    }
}

}  // namespace distanceField
