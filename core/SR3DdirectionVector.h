#pragma once

#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"

// An oriented frame (origin, unit direction and two unit side axes), computed from the five corners of a
// pyramid-shaped marker mesh to place models and snap them onto each other.
class SR3DdirectionVector {
public:
    CIwFVec3 origin;
    CIwFVec3 direction;
    CIwFVec3 axis1;
    CIwFVec3 axis2;

    // The apex gives the direction from the base centre; the base's edge midpoints give the side axes. Any list
    // that does not hold exactly five points leaves the frame unchanged.
    void calcFromPyramid(const std::vector<CIwFVec3>& pts);
    // Rows axis1, direction, axis2 and translation origin: the direction becomes the y axis (the scene is Y-up).
    CIwFMat asMatrix() const { return { axis1, direction, axis2, origin }; }
};
