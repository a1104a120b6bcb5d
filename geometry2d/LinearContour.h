#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFVec2.h"
#include "geometry2d/boundingBox.h"

// One 2D polyline, open or closed; a closed contour does not repeat its first point. Only addPoint
// grows `box` and `leftmost`: operations that write `points` directly leave them as they were.
class LinearContour {
public:
    std::vector<CIwFVec2> points;
    boundingBox box;
    unsigned int tag = 0;
    bool closed = true;
    int64_t index = -1;
    CIwFVec2 leftmost { 1e20f, 0.0f };

    LinearContour() = default;
    LinearContour(std::vector<CIwFVec2> pts, unsigned int tag);

    void addPoint(CIwFVec2 p);

    // The even-odd crossing test alone; the closing edge always takes part.
    bool pointInsideSimple(CIwFVec2& p) const;
    // False for open contours and for points not strictly inside the box; then the crossing test.
    bool pointInside(CIwFVec2 p) const;
    // Whether `other` lies inside this contour (both closed, box strictly inside, every point inside).
    bool pathInside(LinearContour& other) const;

    // The points from `from` to `to` inclusive, wrapping; all points when the indices are equal.
    LinearContour getSubPoly(unsigned int from, unsigned int to) const;
    // Appends the contour, cut at its crossings into pieces without self-crossings, to `out`.
    void splitSelfIntersecting(std::vector<LinearContour>& out) const;
    void reverse();
    // Appends a counter-clockwise rectangle around `b` grown by `margin`, and closes the contour.
    void createRectangle(boundingBox b, float margin);

    // Strokes the contour into 0, 1 or 2 outline contours at `width` from the line. Normalises the
    // contour itself on the way: clockwise order is reversed, and the line is cleaned (see
    // cleanForStroke).
    std::vector<LinearContour> asThickLinearPath(float width);

    // Smooth Bezier handles (offsets from cur) for a polyline vertex.
    static void calcCurve(CIwFVec2 prev, CIwFVec2 cur, CIwFVec2 next, CIwFVec2& inHandle, CIwFVec2& outHandle);

    // Twice the signed area; positive when the points run counter-clockwise (y up).
    float shoelace() const;

private:
    // Takes out what only rounding drew: zero-length segments, points on a straight run and, on a
    // closed outline, stretches running straight back over themselves. An outline whose end misses
    // its start by a thousandth of its size is closed at its start.
    void cleanForStroke();
};

namespace polyline {

// Intersection of the closed segments a0-a1 and b0-b1; parallel segments never intersect.
// `out` is written only on success.
bool findIntersection(const CIwFVec2& a0, const CIwFVec2& a1, const CIwFVec2& b0, const CIwFVec2& b1, CIwFVec2& out);

float v2dist(CIwFVec2 a, CIwFVec2 b);

// The handle factor of the smooth-curve rule: the single float 0.5523, not 4/3 (sqrt 2 - 1).
inline constexpr float kHandleFactor = 0.5523f;

}  // namespace polyline
