#pragma once

#include <vector>

#include "core/CIwFVec3.h"
#include "geometry2d/BezierPath.h"
#include "geometry2d/LinearPath.h"
#include "geometry2d/Tessellation.h"

// The road of a 2D outline into a solid: Bezier paths are flattened into polyline paths, and those
// become straight prisms (bottom cap, optional top cap, side walls) as flat triangle lists with one
// normal per vertex. Design x maps to scene x, design y to scene z; heights run along scene y.
// Outputs are appended to, never cleared.
namespace extrude {

// One flat contour per contour of `path`; when the contour holding the leftmost point runs
// clockwise, every appended contour is reversed, so that outer boundary runs counter-clockwise.
void prepareLinearPath(LinearPath& path, FlatContours& out);

void floatsToPath(FlatContours& in, LinearPath& out);

// The outline of the union of all contours; with `clean`, only outlines of at least 5 square
// units of one orientation (counter-clockwise outers, or clockwise holes with keepClockwise).
// When the tessellator refuses the work the result is empty and `complete`, if given, is set false.
LinearPath getPathUnion(LinearPath& path, bool keepClockwise, bool clean, bool* complete = nullptr);

// The outline under the odd winding rule.
LinearPath getPathMerged(LinearPath& path);

// Appends the prism of `path` between base.y and base.y + height.y (only height.y is used). With
// `unite`, overlapping contours merge into one solid; without, nested contours become holes.
// Every face points out of the solid (for a positive height), whatever the contours' orientations.
// Walls and caps follow the boundary of the filled region, cleaned of rounding slivers, so that
// stretches of contours lying on each other give no walls back to back. False, with nothing
// appended, when the tessellator refused the work (a design too complex to build).
bool tessLinearPath(LinearPath& path, std::vector<CIwFVec3>* positions, std::vector<CIwFVec3>* normals,
                    CIwFVec3 base, CIwFVec3 height, bool unite, bool topCap);

// The region tessLinearPath would extrude from `path`, measured from the same boundary pass
// without its triangles or walls: the box of its outlines (which the prism's corners span exactly)
// and its area. An empty box when it fills nothing; false when the tessellator refused the work.
bool filledExtent(LinearPath& path, bool unite, boundingBox& box, double& area);

// The tessellator's work filledExtent takes on for the path, counted as filledExtent counts it
// (in a TessWorkShare, out of the share), without the tessellation itself: for a caller that knows
// the region's box would tell it nothing new. The region never reaches past the path's points.
// False when the tessellator would refuse the work.
bool countFilledWork(LinearPath& path);

// Appends the flattened, closed form of every contour of `bezier` with at least two anchors.
void tessBezierPath(BezierPath& bezier, LinearPath& out, float tolerance);

}  // namespace extrude
