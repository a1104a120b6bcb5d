#pragma once

#include <vector>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

// One band of a bevel round a closed contour: the ridge row (points found inward from the contour,
// at their heights) and the edge row (the matching contour points at the base height). Both rows
// have the same length; point k of one belongs with point k of the other. Heights run along z.
struct bevelStrip {
    std::vector<CIwFVec3> ridge;
    std::vector<CIwFVec3> edge;
};

// Distance-field helpers that find the inner ridge of a contour (where the distance to the contour
// stops growing) and turn it into bevel strips. Contours are point lists; a closed one repeats its
// first point at the end. All functions are stateless and append to the caller's lists.
namespace distanceField {

float length(CIwFVec2 v);

// The smallest distance from (x, y) to the segments i .. i + 1 of the contour for i below count
// (segments past the contour's end do not exist), never more than limit; count 0 gives limit.
float calcDistanceField(float& x, float& y, const std::vector<CIwFVec2>& contour, unsigned int& count, float limit);

// The left unit normal (-v.y, v.x) / |v|.
CIwFVec2 unitnorm2d(CIwFVec2 v);
// The normalised sum of both edges' left unit normals: the bisector normal at their shared corner.
CIwFVec2 mergenorms2D(CIwFVec2 a, CIwFVec2 b);

// From p1 along the inward bisector of the corner p0-p1-p2 (interior on the contour's left), in unit
// steps, to the first point whose distance to the contour (at most limit) no longer grows.
CIwFVec2 findNormDF(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, const std::vector<CIwFVec2>& contour, float limit);

// Whether the segments a1-a2 and b1-b2 cross strictly inside both (touching ends do not count).
bool lineIntersect(CIwFVec2& a1, CIwFVec2& a2, CIwFVec2& b1, CIwFVec2& b2);

// Marches from start along direction to the ridge and appends at most one rung (start at the base
// height, the ridge at its height) to the rows, dropping or bending rungs that would cross the
// previous one. The previous points are the caller's, (0, 0) before a walk's first call. Arguments
// two, four and five are not read.
void scanDFlines(CIwFVec2 start, CIwFVec2 unusedA, CIwFVec2 direction, CIwFVec2 unusedB, float unusedC,
                 std::vector<CIwFVec3>& edgeRow, std::vector<CIwFVec3>& ridgeRow, const std::vector<CIwFVec2>& contour,
                 float limit, float baseHeight, float topHeight, CIwFVec2& previousEdge, CIwFVec2& previousRidge);

// One strip per closed sub-contour of the list (each ending with a repeat of its first point; a
// trailing run that does not is closed at its first point). The bevel rises to the right of the
// walking direction, the inside of a clockwise contour. The third argument is not read.
void createDFshape(std::vector<bevelStrip>& strips, const std::vector<CIwFVec2>& contour, float unused, float limit,
                   float baseHeight, float topHeight);

}  // namespace distanceField
