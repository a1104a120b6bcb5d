/*
 * Finds where cubic segments cross and cuts them there. Each curve is sampled into chords, pairs
 * of chords are tested as straight pieces, and a hit's place on its chord is turned back into an
 * approximate curve parameter. cutAt sorts the collected parameters and builds the pieces by de
 * Casteljau splitting, which keeps the curve's shape. The constructor derives step and box from
 * the control points, so a changed curve is built as a new segment.
 */
#include "geometry2d/BezierSegment.h"

#include <algorithm>
#include <utility>

#include "geometry2d/BezierMath.h"

namespace {

// The chords of a segment: the start point, then the chord end points, each end paired with the
// parameter it was sampled at (1 for p3).
struct Chords {
    std::vector<CIwFVec2> points;  // points[0] = p0, points[i] ends chord i - 1
    std::vector<float> ends;       // ends[i - 1] = parameter of points[i]
};

// With a step of 0.25 the samples are 0.25, 0.5 and 0.75, then p3: five points and four ends.
// Stopping short of 1 keeps a rounded sum of steps from adding a tiny last chord.
Chords chordsOf(const BezierSegment& s)
{
    Chords c;
    c.points.push_back(s.p0);
    for (float t = s.step; t < bezier::kSampleEnd; t += s.step) {
        c.points.push_back(s.pointAt(t));
        c.ends.push_back(t);
    }
    c.points.push_back(s.p3);
    c.ends.push_back(1.0f);
    return c;
}

// Used as the slope of a vertical piece; lineIntersection tests for exactly this value to measure
// along y instead of x.
constexpr double kVertical = 1e20;

}  // namespace

BezierSegment::BezierSegment(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c, CIwFVec2 d, unsigned int index)
    : contourIndex(index), p0(a), p1(b), p2(c), p3(d)
{
    step = 1.0f / bezier::stepCount(p0, p1, p2, p3, bezier::kSampleMin, bezier::kSampleMax);
    // The bounds of the control points enclose the whole curve, so BezierSplit can reject by box
    // without losing a crossing.
    for (const CIwFVec2& p : { p0, p1, p2, p3 })
        box.grow(p);
}

CIwFVec2 BezierSegment::pointAt(float t) const
{
    return bezier::point(p0, p1, p2, p3, t);
}

std::vector<CIwFVec2> BezierSegment::chordEnds() const
{
    std::vector<CIwFVec2> ends = chordsOf(*this).points;
    ends.erase(ends.begin());
    return ends;
}

double BezierSegment::chordParameter(float tEnd, double s) const
{
    // The chord start is formed in single precision, the rest in double.
    const float start = tEnd - step;
    return double(start) + s * double(step);
}

bool lineIntersection(CIwFVec2& a1, CIwFVec2& a2, CIwFVec2& b1, CIwFVec2& b2, CIwFVec2& out, double& tB, double& tA)
{
    const float dxA = a2.x - a1.x, dyA = a2.y - a1.y;
    const float dxB = b2.x - b1.x, dyB = b2.y - b1.y;
    const double mA = dxA != 0.0f ? double(dyA) / double(dxA) : kVertical;
    const double mB = dxB != 0.0f ? double(dyB) / double(dxB) : kVertical;
    const double cA = double(a1.y) - mA * double(a1.x);
    const double cB = double(b1.y) - mB * double(b1.x);
    // For (0, 0)-(2, 2) and (0, 2)-(2, 0) the slopes are 1 and -1, cA = 0 and cB = 2, so k = -0.5,
    // x = y = 1 and both parameters are 0.5.
    const double k = 1.0 / (mB - mA);
    const double x = (cA - cB) * k;
    const double y = (mB * cA - cB * mA) * k;
    tA = mA != kVertical ? (x - double(a1.x)) / double(dxA) : (y - double(a1.y)) / double(dyA);
    tB = mB != kVertical ? (x - double(b1.x)) / double(dxB) : (y - double(b1.y)) / double(dyB);
    out = CIwFVec2(float(x), float(y));
    // Comparisons fail for NaN, so parallel pieces never count.
    return tB >= 1e-5 && tB < 0.99999 && tA >= 1e-5 && tA < 0.99999;
}

bool BezierSegment::BezLineIntersect(CIwFVec2& a, CIwFVec2& b, CIwFVec2& out, double& tSegment, double& tLine) const
{
    Chords c = chordsOf(*this);
    for (size_t i = 0; i + 1 < c.points.size(); ++i) {
        double s = 0;
        if (lineIntersection(a, b, c.points[i], c.points[i + 1], out, s, tLine)) {
            tSegment = chordParameter(c.ends[i], s);
            return true;
        }
    }
    return false;
}

// The four halves and both parameters are written only on success; out is overwritten by each pair
// of chords tried.
bool BezierSegment::BezierIntersect(BezierSegment other, CIwFVec2& out, BezierSegment& selfFirst,
                                    BezierSegment& selfSecond, BezierSegment& otherFirst,
                                    BezierSegment& otherSecond, double& tOther, double& tSelf) const
{
    Chords mine = chordsOf(*this);
    Chords theirs = chordsOf(other);
    for (size_t i = 0; i + 1 < mine.points.size(); ++i) {
        for (size_t j = 0; j + 1 < theirs.points.size(); ++j) {
            double sOther = 0, sSelf = 0;
            if (!lineIntersection(mine.points[i], mine.points[i + 1], theirs.points[j], theirs.points[j + 1], out,
                                  sOther, sSelf))
                continue;
            tOther = other.chordParameter(theirs.ends[j], sOther);
            tSelf = chordParameter(mine.ends[i], sSelf);
            split(float(tSelf), selfFirst, selfSecond);
            other.split(float(tOther), otherFirst, otherSecond);
            return true;
        }
    }
    return false;
}

void BezierSegment::split(float t, BezierSegment& first, BezierSegment& second) const
{
    // At t = 0.5 the x values 0, 0, 8, 8 split into 0, 0, 2, 4 and 4, 6, 8, 8.
    const CIwFVec2 p01 = p0 + (p1 - p0) * t;
    const CIwFVec2 p12 = p1 + (p2 - p1) * t;
    const CIwFVec2 p23 = p2 + (p3 - p2) * t;
    const CIwFVec2 p012 = p01 + (p12 - p01) * t;
    const CIwFVec2 p123 = p12 + (p23 - p12) * t;
    const CIwFVec2 s = p012 + (p123 - p012) * t;
    first = BezierSegment(p0, p01, p012, s, contourIndex);
    second = BezierSegment(s, p123, p23, p3, contourIndex);
}

bool BezierSegment::BezierSplit(BezierSegment other, std::vector<double>& ts) const
{
    if (other.box.min.x > box.max.x || other.box.min.y > box.max.y || box.min.x > other.box.max.x
        || other.box.max.y < box.min.y)
        return false;
    Chords mine = chordsOf(*this);
    Chords theirs = chordsOf(other);
    bool found = false;
    for (size_t i = 0; i + 1 < mine.points.size(); ++i) {
        for (size_t j = 0; j + 1 < theirs.points.size(); ++j) {
            CIwFVec2 out;
            double sOther = 0, sSelf = 0;
            if (lineIntersection(mine.points[i], mine.points[i + 1], theirs.points[j], theirs.points[j + 1], out,
                                 sOther, sSelf)) {
                ts.push_back(other.chordParameter(theirs.ends[j], sOther));
                found = true;
                break;  // at most one parameter for each chord of this segment
            }
        }
    }
    return found;
}

BezierSegment BezierSegment::BezierSection(float t0, float t1) const
{
    // A section that starts at the very end is the end point itself.
    if (!(t0 < 1.0f))
        return BezierSegment(p3, p3, p3, p3, contourIndex);
    BezierSegment head, tail, keep, rest;
    split(t0, head, tail);
    // t1 measured on the tail, which covers t0 to 1: t0 = 0.25 and t1 = 0.5 give 1/3.
    const float u = (t1 - t0) / (1.0f - t0);
    tail.split(u, keep, rest);
    return BezierSegment(keep.p0, keep.p1, keep.p2, keep.p3, contourIndex);
}

void BezierSegment::cutAt(std::vector<double>& ts, std::vector<BezierSegment>& pieces) const
{
    if (ts.empty()) {
        pieces.push_back(*this);
        return;
    }
    // Each section starts where the last one ended, so the order matters: 0.7 and 0.2 give 0 to
    // 0.2, 0.2 to 0.7 and 0.7 to 1. A repeated parameter gives a piece shrunk to a point.
    std::sort(ts.begin(), ts.end());
    float t0 = 0.0f;
    for (double t : ts) {
        pieces.push_back(BezierSection(t0, float(t)));
        t0 = float(t);
    }
    pieces.push_back(BezierSection(t0, 1.0f));
}

// The shape stays the same, but the point at t is now found at 1 - t.
void BezierSegment::reverse()
{
    *this = BezierSegment(p3, p2, p1, p0, contourIndex);
}
