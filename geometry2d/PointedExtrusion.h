#pragma once

#include <vector>

#include "core/CIwFVec3.h"
#include "geometry2d/BezierPath.h"
#include "geometry2d/LinearPath.h"

// Ridge-shaped bands and path measures beside the prism extrusion. Design x maps to scene x,
// design y to scene z, heights run along scene y; output lists are appended to.
namespace extrude {

// Along each contour, two sloped faces rise from the offsets at `width` either side of every
// vertex to a ridge at height.y above that same vertex (a cutting edge). A contour of n points
// gives n - 1 bands of 12 positions with their face normals; there is no bottom face.
void pointedPath(LinearPath& path, std::vector<CIwFVec3>* positions, std::vector<CIwFVec3>* normals, float width,
                 CIwFVec3 base, CIwFVec3 height);

// The largest distance of an anchor from the centre of the paths' common box (0 without anchors).
float getPathsRadius(std::vector<BezierPath>& paths);

}  // namespace extrude
