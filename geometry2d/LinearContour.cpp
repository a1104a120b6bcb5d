/*
 * Geometry of 2D polylines: containment tests, cutting a self-crossing outline into simple pieces,
 * and stroking a line into outlines. Stroking goes through prepareStroke, which fixes the
 * direction and cleans the points in place, then strokeOutlines, which changes nothing in the
 * contour and can be repeated at other widths. Splitting finds a crossing, takes the two runs of
 * points around it and tries each again. The box used by pointInside, pathInside and
 * cleanForStroke follows addPoint alone, so direct edits of points do not move it.
 */
#include "geometry2d/LinearContour.h"

#include <algorithm>
#include <cmath>

#include "core/u3d.h"
#include "geometry2d/ContourCleanup.h"

namespace {

// Even-odd crossing test over the edges (j, i); the closing edge always takes part.
bool crossingTest(const std::vector<CIwFVec2>& pts, CIwFVec2 p)
{
    const size_t n = pts.size();
    if (n == 0)
        return false;
    bool inside = false;
    size_t j = n - 1;
    for (size_t i = 0; i < n; j = i++) {
        const CIwFVec2& a = pts[i];
        const CIwFVec2& b = pts[j];
        // Half-open in y: an edge counts at its upper end but not at its lower one, so an outline
        // passing through a vertex level with p is counted once there. A horizontal edge never
        // spans, which keeps b.y - a.y below from being zero.
        const bool spans = (p.y > a.y && p.y <= b.y) || (p.y <= a.y && p.y > b.y);
        // Counts edges to the left of p. The comparison with both ends spares the division when
        // the edge lies wholly to the right.
        if (spans && (p.x >= a.x || p.x >= b.x) && p.x > a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

}  // namespace

LinearContour::LinearContour(std::vector<CIwFVec2> pts, unsigned int tag_)
    : tag(tag_)
{
    points.reserve(pts.size());
    for (const CIwFVec2& p : pts)
        addPoint(p);
}

void LinearContour::addPoint(CIwFVec2 p)
{
    points.push_back(p);
    box.grow(p);
    // Strict comparison: among points sharing the smallest x, the first one added stays.
    if (p.x < leftmost.x)
        leftmost = p;
}

bool LinearContour::pointInsideSimple(CIwFVec2& p) const
{
    return crossingTest(points, p);
}

bool LinearContour::pointInside(CIwFVec2 p) const
{
    if (!closed)
        return false;
    if (!(p.x > box.min.x && p.x < box.max.x && p.y > box.min.y && p.y < box.max.y))
        return false;
    return crossingTest(points, p);
}

bool LinearContour::pathInside(LinearContour& other) const
{
    if (!closed || !other.closed)
        return false;
    if (!(other.box.min.x > box.min.x && other.box.min.y > box.min.y && box.max.x > other.box.max.x
            && box.max.y > other.box.max.y))
        return false;
    if (other.points.empty())
        return true;
    if (points.empty())
        return false;
    return std::all_of(other.points.begin(), other.points.end(),
        [this](const CIwFVec2& p) { return crossingTest(points, p); });
}

LinearContour LinearContour::getSubPoly(unsigned int from, unsigned int to) const
{
    LinearContour sub;
    sub.tag = tag;
    // Assigned directly, so the box and leftmost of sub keep their defaults; splitSelfIntersecting
    // rebuilds them through addPoint before it hands out a piece.
    sub.points = polyline::subRun(points, from, to);
    return sub;
}

void LinearContour::splitSelfIntersecting(std::vector<LinearContour>& out) const
{
    // Pieces wait on an explicit stack (first piece on top) instead of recursing, so a long
    // contour with many crossings cannot exhaust the call stack; the output order is the same.
    std::vector<LinearContour> pending { *this };
    while (!pending.empty()) {
        LinearContour c = std::move(pending.back());
        pending.pop_back();
        const size_t n = c.points.size();
        if (n < 3)
            continue;
        polyline::Crossing x;
        if (polyline::findFirstCrossing(c.points, x)) {
            // The crossing point closes both loops. For a bow tie of points 0 to 3 whose edges 0
            // and 2 cross, first becomes 1, 2, x and second 3, 0, x. Crossing edges are never
            // neighbours, so each piece has at least 3 points and fewer than c, which makes the
            // loop end.
            LinearContour first = c.getSubPoly(unsigned(x.edgeA + 1), unsigned(x.edgeB));
            first.points.push_back(x.point);
            LinearContour second = c.getSubPoly(unsigned((x.edgeB + 1) % n), unsigned(x.edgeA));
            second.points.push_back(x.point);
            pending.push_back(std::move(second));
            pending.push_back(std::move(first));
            continue;
        }
        LinearContour whole;
        whole.tag = c.tag;
        for (const CIwFVec2& p : c.points)
            whole.addPoint(p);
        out.push_back(std::move(whole));
    }
}

void LinearContour::reverse()
{
    std::reverse(points.begin(), points.end());
}

void LinearContour::createRectangle(boundingBox b, float margin)
{
    addPoint({ b.min.x - margin, b.min.y - margin });
    addPoint({ b.max.x + margin, b.min.y - margin });
    addPoint({ b.max.x + margin, b.max.y + margin });
    addPoint({ b.min.x - margin, b.max.y + margin });
    closed = true;
}

float LinearContour::shoelace() const
{
    const size_t n = points.size();
    if (n == 0)
        return 0.0f;
    float s = 0.0f;
    // Starting at the last point brings in the closing edge, for open lines too. A
    // counter-clockwise 3 by 3 square gives 18.
    size_t prev = n - 1;
    for (size_t i = 0; i < n; prev = i++)
        s += points[prev].x * points[i].y - points[i].x * points[prev].y;
    return s;
}

void LinearContour::cleanForStroke()
{
    const float extent = std::max(box.width(), box.height());
    const float gap = contourclean::closingGap(extent);
    // An open line whose ends meet within a hair is the outline its author meant to close.
    if (!closed && points.size() > 3 && polyline::v2dist(points.front(), points.back()) <= gap)
        closed = true;
    const float tolerance = contourclean::roundingTolerance(contourclean::magnitudeOf(points));
    if (closed) {
        contourclean::closeGap(points, gap);
        contourclean::cleanClosed(points, tolerance);
    } else {
        contourclean::cleanOpen(points, tolerance);
    }
}

std::vector<LinearContour> LinearContour::asThickLinearPath(float width)
{
    if (!prepareStroke())
        return {};
    return strokeOutlines(width);
}

bool LinearContour::prepareStroke()
{
    // Below 5 square units (|S| < 10) a contour is a sliver or a speck, not worth a wall.
    const float s = shoelace();
    if (points.size() < 3 || std::fabs(s) < 10.0f)
        return false;
    // With one direction for all contours, the two results of calcOffsets keep their sides, so
    // strokeOutlines can take them as outer and inner. An open line is judged with its closing
    // edge and may be turned as well.
    if (s < 0.0f)
        reverse();
    cleanForStroke();
    return points.size() >= 2;
}

std::vector<LinearContour> LinearContour::strokeOutlines(float width) const
{
    std::vector<LinearContour> result;
    const size_t m = points.size();
    if (m < 2)
        return result;
    LinearContour outer;
    LinearContour inner;
    if (closed) {
        // Starts at points[1] and ends at points[0]: with m = 4 the vertices go 1, 2, 3, 0, each
        // with both its neighbours.
        for (size_t k = 1; k <= m; ++k) {
            CIwFVec2 prev = points[k - 1];
            CIwFVec2 cur = points[k % m];
            CIwFVec2 next = points[(k + 1) % m];
            CIwFVec2 a, b;
            u3d::calcOffsets(prev, cur, next, width, a, b);
            outer.addPoint(a);
            inner.addPoint(b);
        }
    } else {
        // An open line gets square ends: each end vertex is offset against its own segment only,
        // mirrored beyond the end, instead of against the segment that would close the contour.
        for (size_t k = 0; k < m; ++k) {
            CIwFVec2 cur = points[k];
            // For a line from (0, 0) to (10, 0), the first vertex gets prev (-10, 0) and the last
            // one next (20, 0).
            CIwFVec2 prev = k > 0 ? points[k - 1] : cur * 2.0f - points[(k + 1) % m];
            CIwFVec2 next = k + 1 < m ? points[k + 1] : cur * 2.0f - prev;
            CIwFVec2 a, b;
            u3d::calcOffsets(prev, cur, next, width, a, b);
            outer.addPoint(a);
            inner.addPoint(b);
        }
    }
    if (outer.points.empty())
        return result;

    if (closed) {
        // Makes the inner outline run opposite to the outer one, so a fill that looks at direction
        // can tell them apart.
        inner.reverse();
        result.push_back(std::move(outer));
        result.push_back(std::move(inner));
        return result;
    }
    // One outline: along the right side of the line, then back along its left side.
    for (auto it = inner.points.rbegin(); it != inner.points.rend(); ++it)
        outer.addPoint(*it);
    result.push_back(std::move(outer));
    return result;
}

void LinearContour::calcCurve(CIwFVec2 prev, CIwFVec2 cur, CIwFVec2 next, CIwFVec2& inHandle, CIwFVec2& outHandle)
{
    const float l1 = (cur - prev).GetLength();
    const float l2 = (next - cur).GetLength();
    const CIwFVec2 d = next - prev;
    // The neighbour distances share out the chord from prev to next. With points at x = 0, 10 and
    // 40 on a level line, l1 = 10, l2 = 30 and d.x = 40, so the handles are -5.523 and 16.569 in
    // x. The three points must not all coincide, since l1 + l2 is the divisor.
    inHandle = d * (-polyline::kHandleFactor * l1 / (l1 + l2));
    outHandle = d * (polyline::kHandleFactor * l2 / (l1 + l2));
}

namespace polyline {

bool findIntersection(const CIwFVec2& a0, const CIwFVec2& a1, const CIwFVec2& b0, const CIwFVec2& b1, CIwFVec2& out)
{
    const CIwFVec2 d = a1 - a0;
    const CIwFVec2 e = b1 - b0;
    const float den = e.y * d.x - e.x * d.y;
    if (den == 0.0f)
        return false;
    const CIwFVec2 w = a0 - b0;
    // s is the position along b0-b1 and t the one along a0-a1. Both ranges include their ends, so
    // segments that merely touch also intersect.
    const float s = (d.x * w.y - d.y * w.x) / den;
    const float t = (e.x * w.y - e.y * w.x) / den;
    if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f))
        return false;
    out = a0 + d * t;
    return true;
}

float v2dist(CIwFVec2 a, CIwFVec2 b)
{
    return (b - a).GetLength();
}

}  // namespace polyline

bool polyline::findFirstCrossing(const std::vector<CIwFVec2>& pts, Crossing& found)
{
    const size_t n = pts.size();
    for (size_t j = 0; j < n; ++j) {
        for (size_t s = j + 2; s < n; ++s) {
            if (j == 0 && s == n - 1)
                continue;  // those two edges share point 0
            CIwFVec2 x;
            if (findIntersection(pts[j], pts[(j + 1) % n], pts[s], pts[(s + 1) % n], x)) {
                found = { j, s, x };
                return true;
            }
        }
    }
    return false;
}

std::vector<CIwFVec2> polyline::subRun(const std::vector<CIwFVec2>& pts, unsigned int from, unsigned int to)
{
    const size_t n = pts.size();
    if (n == 0)
        return {};
    from %= n;
    to %= n;
    if (from == to)
        return pts;
    std::vector<CIwFVec2> run;
    for (size_t i = from;; i = (i + 1) % n) {
        run.push_back(pts[i]);
        if (i == to)
            break;
    }
    return run;
}
