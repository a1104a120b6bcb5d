#pragma once

#include <cstddef>
#include <vector>

// Polygon tessellation and union over the GLU tessellator. Contours are flat lists
// x0, y0, x1, y1, ... without a repeated closing point; triangles come back as nine floats each
// (x, y and -0.9 per corner). Each thread keeps a tessellator of its own, so calls on different
// threads do not interfere. Output is appended, never cleared.

using FlatContours = std::vector<std::vector<float>>;

// GLU's winding rules, passed through as the tessellator's property values.
inline constexpr double kWindingOdd = 100130.0;      // GLU_TESS_WINDING_ODD
inline constexpr double kWindingNonZero = 100131.0;  // GLU_TESS_WINDING_NONZERO

// The depth every tessellated corner carries; callers read x and y only.
inline constexpr float kTessDepth = -0.9f;

// The work one tessellation takes on: at most this many points, and crossings of edges (each of
// which the sweep handles as a new vertex, at some microseconds apiece) up to the fixed allowance
// plus one for every few points.
inline constexpr size_t kMaxTessPoints = 250000;
inline constexpr size_t kMaxTessCrossings = 30000;
inline constexpr size_t kPointsPerExtraCrossing = 8;

// Whether the contours are within the work bound above (false is logged). Crossings are counted
// exactly where the edges are spread out, and estimated from sampled pairs of edges elsewhere.
bool withinTessWork(const FlatContours& contours);

// One task's share of tessellation work, for a task made of many tessellations (a design
// product's pieces, each measured and built): while one is open on a thread, that thread's
// tessellations together take on no more crossings than one tessellation may, and one past what
// is left is refused (logged, no output) as one past its own bound would be. A share opened
// while another is open on the thread takes part in the outer one.
class TessWorkShare {
public:
    TessWorkShare();
    ~TessWorkShare();
    TessWorkShare(const TessWorkShare&) = delete;
    TessWorkShare& operator=(const TessWorkShare&) = delete;

private:
    bool m_outermost = false;
};

// Triangulates the region under the winding rule into `triangles` (boundaryOnly false) or collects
// its boundary loops into `boundaries` (boundaryOnly true). A null `contours` does nothing. Input
// beyond the work bound above is refused, logged and left without output: the result is false.
bool tessellate(const FlatContours* contours, std::vector<float>* triangles, FlatContours* boundaries,
                bool boundaryOnly, double windingRule);

// Boundaries of the union under the non-zero rule, then their triangulation. Contours the caller
// already had in `boundaries` take part in the triangulation. False when a pass was refused.
bool tessunion(const FlatContours* contours, std::vector<float>* triangles, FlatContours* boundaries);

// The same as tessunion under the odd rule.
bool tessmerge(const FlatContours* contours, std::vector<float>* triangles, FlatContours* boundaries);

// Odd-rule boundaries, keeping only outlines of at least 5 square units of the requested
// orientation (counter-clockwise outer outlines, or clockwise holes with keepClockwise).
bool tessclean(const FlatContours* contours, FlatContours* boundaries, bool keepClockwise);

// Twice the signed area (shoelace sum), positive for counter-clockwise order with y up.
float polyArea(const std::vector<float>& points);

// Reverses the point order (pairs kept together) of a clockwise contour.
void forceCCW(std::vector<float>& points);

// Reverses the point order of a flat contour; each x, y pair stays together.
void reverseFlatContour(std::vector<float>& points);
