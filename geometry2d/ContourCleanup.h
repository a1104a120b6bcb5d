#pragma once

#include <vector>

#include "core/CIwFVec2.h"

// Clean-up of polylines before they are stroked or tessellated. Points computed in single precision
// (curve samples, offsets, intersections) carry rounding that grows with the coordinates, so a
// straight line drawn as a curve comes back slightly bent, and a line that runs there and back
// encloses a sliver of "area" made only of rounding. Such stretches enclose nothing a printer can
// make, but they give walls standing back to back and flood the tessellator with near-degenerate
// crossings. Cleaning takes them out before anything is built from the outline.
namespace contourclean {

// The distance below which points of a polyline whose coordinates reach `magnitude` are taken as
// lying on one another: a few dozen float steps at that magnitude.
float roundingTolerance(float magnitude);

// The largest absolute coordinate of the points.
float magnitudeOf(const std::vector<CIwFVec2>& points);

// Cleans a closed outline in place: drops zero-length segments and every point where the outline
// runs straight on or turns straight back (within `tolerance` of the line through its neighbours),
// repeatedly and across the closing point, so that a run going out and back along one line
// collapses. An outline left with fewer than three points encloses nothing and is emptied.
void cleanClosed(std::vector<CIwFVec2>& points, float tolerance);

// Cleans an open line in place: drops zero-length segments and points where it runs straight on.
// A line that turns straight back keeps its turn: it draws that stretch.
void cleanOpen(std::vector<CIwFVec2>& points, float tolerance);

// Closes an outline whose end stops short of its start, or runs a hair past it: trailing points
// within `gap` of the first point are dropped, so the outline closes at its start instead of
// crossing itself in a tiny loop there.
void closeGap(std::vector<CIwFVec2>& points, float gap);

// The gap below which an outline of this extent counts as drawn closed: a thousandth of its size.
float closingGap(float extent);

// cleanClosed on a flat contour (x0, y0, x1, y1, ...).
void cleanFlat(std::vector<float>& flat, float tolerance);

// Twice the enclosed area over the length of a closed outline: its mean width. An outline whose mean
// width is within the tolerance is a sliver of rounding, not a shape.
float meanWidth(const std::vector<float>& flat);

}  // namespace contourclean
