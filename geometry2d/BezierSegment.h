#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFVec2.h"
#include "geometry2d/boundingBox.h"

// One cubic Bezier segment with absolute control points, cut out of a contour: the unit in which
// contours are split where they cross. Crossings are found on the sampled chords of the curve
// (6 to 14 chords a segment), not by solving the curve equations.
class BezierSegment {
public:
    uint32_t contourIndex = 0;
    CIwFVec2 p0, p1, p2, p3;
    boundingBox box;  // bounds of the four control points
    uint8_t used = 0;
    std::vector<uint32_t> insideContours;
    float step = 1.0f / 6.0f;

    BezierSegment() = default;
    BezierSegment(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3, unsigned int contourIndex);

    CIwFVec2 pointAt(float t) const;
    // The samples at step, 2 step, ... below 0.999, then p3: the ends of the chords after p0.
    std::vector<CIwFVec2> chordEnds() const;

    // Draws the sampled curve; with controls also the samples as circles and the handle lines.
    void draw(bool withControls) const;

    // First crossing of this segment's chords with the straight piece a-b.
    bool BezLineIntersect(CIwFVec2& a, CIwFVec2& b, CIwFVec2& out, double& tSegment, double& tLine) const;
    // First crossing with `other` (this segment's chords outermost); both are split there.
    bool BezierIntersect(BezierSegment other, CIwFVec2& out, BezierSegment& selfFirst, BezierSegment& selfSecond,
                         BezierSegment& otherFirst, BezierSegment& otherSecond, double& tOther, double& tSelf) const;
    // De Casteljau split at t; both halves keep the contour index.
    void split(float t, BezierSegment& first, BezierSegment& second) const;
    // Appends the parameters on `other` where this segment's chords cross it, at most one a chord.
    bool BezierSplit(BezierSegment other, std::vector<double>& ts) const;
    // The part between t0 and t1 (t0 below 1).
    BezierSegment BezierSection(float t0, float t1) const;
    // Appends this segment cut at every parameter of ts (sorted here) to `pieces`; the whole
    // segment when ts is empty.
    void cutAt(std::vector<double>& ts, std::vector<BezierSegment>& pieces) const;
    // Exchanges the ends (p0 with p3, p1 with p2) and resets the working fields.
    void reverse();

    // The curve parameter at chord parameter s of the chord that ends at `tEnd` (1 for the last).
    double chordParameter(float tEnd, double s) const;
};

// A chain of segments, each starting where the previous one ends.
using BezierSegmentContour = std::vector<BezierSegment>;

// Crossing of the straight pieces a1-a2 and b1-b2 by their line equations. `out` is always written;
// the result is true only for a proper crossing inside both pieces (parameters in [1e-5, 0.99999)).
bool lineIntersection(CIwFVec2& a1, CIwFVec2& a2, CIwFVec2& b1, CIwFVec2& b2, CIwFVec2& out, double& tB, double& tA);
