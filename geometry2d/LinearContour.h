#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "geometry2d/boundingBox.h"

class ContourStyle;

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
    // The two steps of asThickLinearPath, for a line stroked at several widths: the normalising
    // (false, perhaps with the contour half normalised, when it gives no stroke at any width),
    // then the stroke at one width of the normalised contour.
    bool prepareStroke();
    std::vector<LinearContour> strokeOutlines(float width) const;

    // Smooth Bezier handles (offsets from cur) for a polyline vertex.
    static void calcCurve(CIwFVec2 prev, CIwFVec2 cur, CIwFVec2 next, CIwFVec2& inHandle, CIwFVec2& outHandle);

    // Drawing (needs a current GL context, main thread). calcCoords appends the strip vertices of
    // the contour, each point used as (p + offset) * scale, into verts/uvs (thick, thin or dashed by
    // the style); the closing segment is never drawn, `closed` only adds the last end pair.
    void calcCoords(CIwFVec2 offset, float scale, ContourStyle& style, CIwFVec3* verts, CIwFVec2* uvs,
                    unsigned int& count, float& u, float textureLength);
    void render(CIwFVec2, float, ContourStyle&) {}
    // A thin line strip at z -0.9 through the points (closed: back to the first).
    void fastRender();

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

// The points from `from` to `to` inclusive (indices reduced modulo the count), wrapping past the
// end; all points when the indices are equal.
std::vector<CIwFVec2> subRun(const std::vector<CIwFVec2>& pts, unsigned int from, unsigned int to);

// Draws the points as a thin line strip at z -0.9 (back to the first when closed) from `buffer`
// of `capacity` points; a longer polyline is cut there, logged once per call site's flag.
void drawThinStrip(const std::vector<CIwFVec2>& pts, bool closed, CIwFVec3* buffer, size_t capacity, bool& warned);

// The first crossing of two non-adjacent edges of a closed polyline, in the search order of the
// self-intersection split: edge j against edges s = j + 2 ... (the pair sharing point 0 skipped).
struct Crossing {
    size_t edgeA = 0;
    size_t edgeB = 0;
    CIwFVec2 point;
};
bool findFirstCrossing(const std::vector<CIwFVec2>& pts, Crossing& found);

// The handle factor of the smooth-curve rule: the single float 0.5523, not 4/3 (sqrt 2 - 1).
inline constexpr float kHandleFactor = 0.5523f;

}  // namespace polyline
