/*
 * Builds, joins, measures, flattens and stores a chain of cubic Bezier segments. The per-segment
 * loops get four absolute points from controlPoints, which adds the stored handle offsets to their
 * anchors, and then walk the curve in steps taken from bezier::stepCount. Flattening runs through
 * LinearContourFast, which the conversions to linear contours and paths share. Points enter
 * through addPoint, which extends the three parallel lists and the box together, so code that
 * fills the lists another way must keep both in step itself.
 */
#include "geometry2d/BezierContour.h"

#include <cmath>
#include <utility>

#include "geometry2d/BezierMath.h"

namespace {

// The handle rule at point i of a polyline, neighbours taken cyclically over all points. A point
// that coincides with both neighbours gets zero handles instead of not-a-number ones.
void smoothHandles(const std::vector<CIwFVec2>& q, size_t i, CIwFVec2& inHandle, CIwFVec2& outHandle)
{
    const size_t m = q.size();
    const CIwFVec2 prev = q[(i + m - 1) % m];
    const CIwFVec2 next = q[(i + 1) % m];
    // Two lengths add up to zero only if both are zero. A polyline of one point also ends here,
    // because it is its own neighbour on both sides.
    if ((q[i] - prev).GetLength() + (next - q[i]).GetLength() == 0.0f) {
        inHandle = outHandle = CIwFVec2::g_Zero;
        return;
    }
    LinearContour::calcCurve(prev, q[i], next, inHandle, outHandle);
}

}  // namespace

BezierContour::BezierContour(const LinearContour& polyline)
{
    const std::vector<CIwFVec2>& q = polyline.points;
    for (size_t i = 0; i < q.size(); ++i) {
        CIwFVec2 in, out;
        smoothHandles(q, i, in, out);
        addPoint(q[i], in, out);
    }
    closed = 1;
    selected = 0;
    box.grow(polyline.box);
}

// The last point gets no anchor but still shapes the handles of its neighbours, the first point
// included, since neighbours are cyclic. Five points give four anchors; one point or none gives an
// empty contour.
BezierContour linearToBezierContour(const LinearContour& polyline)
{
    BezierContour c;
    const std::vector<CIwFVec2>& q = polyline.points;
    for (size_t i = 0; i + 1 < q.size(); ++i) {
        CIwFVec2 in, out;
        smoothHandles(q, i, in, out);
        c.addPoint(q[i], in, out);
    }
    return c;
}

bool BezierContour::joins(CIwFVec2 a, CIwFVec2 b)
{
    // Both comparisons are strict: with a tolerance of 2, points 1.9 apart on each axis join,
    // while points exactly 2 apart on one axis do not.
    return std::fabs(a.x - b.x) < kJoinTolerance && std::fabs(a.y - b.y) < kJoinTolerance;
}

// Appends to whatever anchors are already there, so the contour should be empty beforehand. The
// zero handles make the sides straight. A box from 0 to 10 with margin 2 gives corners at -2 and
// 12.
void BezierContour::createRectangle(boundingBox b, float margin)
{
    addPoint({ b.min.x - margin, b.min.y - margin });
    addPoint({ b.max.x + margin, b.min.y - margin });
    addPoint({ b.max.x + margin, b.max.y + margin });
    addPoint({ b.min.x - margin, b.max.y + margin });
    closed = 1;
}

void BezierContour::addPoint(CIwFVec2 anchor, CIwFVec2 inHandle, CIwFVec2 outHandle)
{
    anchors.push_back(anchor);
    inHandles.push_back(inHandle);
    outHandles.push_back(outHandle);
    box.grow(anchor);
}

// Only an end that meets a start is joined, as no piece is ever reversed; two touching starts or
// two touching ends return false. For example, (0,0),(10,0) joined with (10.5,0),(0,1) keeps
// (10,0), finds (0,1) within tolerance of (0,0), and becomes a closed contour of two anchors.
bool BezierContour::join(BezierContour& other)
{
    if (anchors.empty() || other.anchors.empty())
        return false;
    if (BezierContour::joins(anchors.back(), other.anchors.front())) {
        // The two coinciding anchors become one that keeps this contour's in-handle.
        outHandles.back() = other.outHandles.front();
        for (size_t k = 1; k < other.anchors.size(); ++k) {
            if (BezierContour::joins(other.anchors[k], anchors.front())) {
                // The closing anchor is not added again; only its in-handle survives, as the
                // handle that arrives at the first anchor.
                inHandles.front() = other.inHandles[k];
                closed = 1;
            } else {
                addPoint(other.anchors[k], other.inHandles[k], other.outHandles[k]);
            }
        }
        return true;
    }
    if (BezierContour::joins(anchors.front(), other.anchors.back())) {
        // Here the merged chain is built inside the other contour, since its points come first,
        // and then copied back. The caller's piece is therefore changed as well.
        other.outHandles.back() = outHandles.front();
        for (size_t k = 1; k < anchors.size(); ++k) {
            if (BezierContour::joins(anchors[k], other.anchors.front())) {
                other.inHandles.front() = inHandles[k];
                closed = 1;
            } else {
                other.addPoint(anchors[k], inHandles[k], outHandles[k]);
            }
        }
        anchors = other.anchors;
        inHandles = other.inHandles;
        outHandles = other.outHandles;
        box = other.box;
        return true;
    }
    return false;
}

// The end point p3 is left out because the following segment begins there; adding it would double
// each shared anchor.
void BezierContour::calcBezier(LinearContour& out, CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3)
{
    out.addPoint(p0);
    // With both handles zero the curve is a straight line, so its start is enough.
    if (p1 == p0 && p2 == p3)
        return;
    const float dt = 1.0f / bezier::stepCount(p0, p1, p2, p3, bezier::kPolylineMin, bezier::kPolylineMax);
    if (!(dt < bezier::kPolylineEnd))
        return;
    for (float t = dt; t < bezier::kPolylineEnd; t += dt)
        out.addPoint(bezier::point(p0, p1, p2, p3, t));
}

size_t BezierContour::segmentCount() const
{
    // Four anchors make four segments when closed and three when open. The empty case is tested
    // first because size() - 1 would wrap around.
    return anchors.empty() ? 0 : anchors.size() - 1 + (closed ? 1 : 0);
}

void BezierContour::controlPoints(size_t i, CIwFVec2& p0, CIwFVec2& p1, CIwFVec2& p2, CIwFVec2& p3) const
{
    // The modulo leads the last anchor back to the first, and it requires at least one anchor.
    const size_t j = (i + 1) % anchors.size();
    p0 = anchors[i];
    p1 = anchors[i] + outHandles[i];
    p2 = anchors[j] + inHandles[j];
    p3 = anchors[j];
}

void BezierContour::LinearContourFast(LinearContour& out) const
{
    if (anchors.empty())
        return;
    const size_t s = segmentCount();
    for (size_t i = 0; i < s; ++i) {
        const size_t j = (i + 1) % anchors.size();
        if (outHandles[i].IsZero() && inHandles[j].IsZero()) {
            out.addPoint(anchors[i]);
            continue;
        }
        CIwFVec2 p0, p1, p2, p3;
        controlPoints(i, p0, p1, p2, p3);
        calcBezier(out, p0, p1, p2, p3);
    }
    out.closed = closed != 0;
}

LinearContour BezierContour::asLinearContour() const
{
    LinearContour out;
    LinearContourFast(out);
    return out;
}

LinearPath BezierContour::asLinearPath() const
{
    LinearPath path;
    LinearContour c;
    LinearContourFast(c);
    path.contours.push_back(std::move(c));  // the path's own box stays empty
    return path;
}

LinearPath BezierContour::asThickLinearPath(float width) const
{
    LinearContour flat;
    LinearContourFast(flat);
    LinearPath path;
    for (const LinearContour& c : flat.asThickLinearPath(width))
        path.append(c);
    return path;
}

void BezierContour::calcBBox()
{
    // The box is rebuilt from points on the curve, so a handle reaching far outside does not
    // enlarge it by itself.
    box.reset();
    const size_t n = anchors.size();
    // A single anchor counts as one segment from the anchor to itself.
    const size_t s = (n > 1 && !closed) ? n - 1 : n;
    for (size_t i = 0; i < s; ++i) {
        CIwFVec2 p0, p1, p2, p3;
        controlPoints(i, p0, p1, p2, p3);
        const float dt = 1.0f / bezier::stepCount(p0, p1, p2, p3, bezier::kSampleMin, bezier::kSampleMax);
        for (float t = 0.0f; t < 1.0f; t += dt)
            box.grow(bezier::point(p0, p1, p2, p3, t));
    }
}

float BezierContour::touch(CIwFVec2 p, float margin, float maxDist) const
{
    const float kMiss = 1e20f;
    // A cheap rejection before any sampling. It relies on an up-to-date box, and being a negated
    // test it also rejects coordinates that are not numbers.
    if (!(box.min.x - margin < p.x && p.x < box.max.x + margin && box.min.y - margin < p.y && p.y < box.max.y + margin))
        return kMiss;
    const size_t s = segmentCount();
    for (size_t i = 0; i < s; ++i) {
        CIwFVec2 p0, p1, p2, p3;
        controlPoints(i, p0, p1, p2, p3);
        const float dt = 1.0f / bezier::stepCount(p0, p1, p2, p3, bezier::kSampleMin, bezier::kSampleMax);
        CIwFVec2 prev = p0;
        for (float t = dt; t < bezier::kSampleEnd; t += dt) {
            const CIwFVec2 q = bezier::point(p0, p1, p2, p3, t);
            const float d = std::fabs(linePoint(prev, q, p));
            if (d < maxDist)
                return d;
            prev = q;
        }
        // Sampling stops short of the segment's end, so the last piece, up to p3, is tested
        // separately.
        const float d = std::fabs(linePoint(prev, p3, p));
        if (d < maxDist)
            return d;
    }
    return kMiss;
}

float BezierContour::linePoint(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c)
{
    // A point outside the piece's range on either axis is measured to the midpoint, not to the
    // nearer end: for (0,0)-(10,0) and the point (12,0) the result is 7.
    const bool beyond = (c.x < a.x && c.x < b.x) || (c.x > a.x && c.x > b.x) || (c.y < a.y && c.y < b.y)
        || (c.y > a.y && c.y > b.y);
    if (beyond)
        return (c - (a + b) * 0.5f).GetLength();
    return linePoint2(a, b, c);
}

// Signed distance to the infinite line through a and b, positive on the left of the direction a to
// b; touch takes the absolute value for that reason. The two points must differ, because their
// distance is the divisor.
float BezierContour::linePoint2(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c)
{
    return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / (b - a).GetLength();
}

float BezierContour::BezierDistance(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3)
{
    const float dt = 1.0f / bezier::stepCount(p0, p1, p2, p3, bezier::kSampleMin, bezier::kSampleMax);
    float sum = 0.0f;
    CIwFVec2 prev = p0;
    for (float t = dt; t < bezier::kSampleEnd; t += dt) {
        const CIwFVec2 q = bezier::point(p0, p1, p2, p3, t);
        sum += (q - prev).GetLengthSquared();
        prev = q;
    }
    sum += (p3 - prev).GetLengthSquared();
    return std::sqrt(sum);
}

float BezierContour::calcDistance(CIwFVec2 offset, float scale) const
{
    float total = 0.0f;
    const size_t s = segmentCount();
    for (size_t i = 0; i < s; ++i) {
        CIwFVec2 p0, p1, p2, p3;
        controlPoints(i, p0, p1, p2, p3);
        // The points are already absolute, so all four take the same scale and offset, and the
        // step count is chosen from the transformed curve.
        total += BezierDistance(p0 * scale + offset, p1 * scale + offset, p2 * scale + offset, p3 * scale + offset);
    }
    return total;
}

void BezierContour::scale(CIwFVec2 s)
{
    // Handles are offsets, so they must scale along with the anchors or the curve would change
    // shape.
    for (std::vector<CIwFVec2>* v : { &anchors, &inHandles, &outHandles }) {
        for (CIwFVec2& p : *v)
            p = { p.x * s.x, p.y * s.y };
    }
    box.scale(s);
}

void BezierContour::translate(CIwFVec2 d)
{
    // Handles stay untouched here, being relative to their anchors.
    for (CIwFVec2& a : anchors)
        a += d;
    box.translate(d);
}

void BezierContour::clear()
{
    anchors.clear();
    inHandles.clear();
    outHandles.clear();
    box.reset();
    // The selection, erase mark, texture scale and draw count keep their values.
    closed = 0;
}

namespace {

void writePoints(BinaryOutputStream& out, const std::vector<CIwFVec2>& points)
{
    out.write(uint32_t(points.size()));
    for (const CIwFVec2& p : points) {
        out.write(p.x);
        out.write(p.y);
    }
}

}  // namespace

// The order of the fields is the stored format: deserializeInternal must read the same sequence.
// Selection and drawing state are not stored.
bool BezierContour::serializeInternal(BinaryOutputStream& out)
{
    writePoints(out, anchors);
    writePoints(out, inHandles);
    writePoints(out, outHandles);
    out.write(uint8_t(closed));
    box.serialize(out);
    return true;
}

bool BezierContour::deserializeInternal(BinaryInputStream& in)
{
    // Everything is read into locals first, so the members are replaced only after the whole
    // record has passed the checks.
    std::vector<CIwFVec2> a, ih, oh;
    in.readContainer(a);
    in.readContainer(ih);
    in.readContainer(oh);
    uint8_t closedByte = 0;
    in.read(closedByte);
    boundingBox b;
    const bool boxRead = b.deserialize(in);
    // Every later operation indexes the three vectors together: a record that is short, corrupt
    // or whose vectors differ in length must not leave a contour behind.
    if (!boxRead || !in.good() || a.size() != ih.size() || a.size() != oh.size()) {
        clear();
        // Failing the stream as well lets a caller that reads several records notice the bad one,
        // even if enough bytes were there.
        in.stream().setstate(std::ios::failbit);
        return false;
    }
    anchors = std::move(a);
    inHandles = std::move(ih);
    outHandles = std::move(oh);
    closed = closedByte != 0 ? 1 : 0;
    box = b;
    return true;
}
