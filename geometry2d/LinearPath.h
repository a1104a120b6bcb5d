#pragma once

#include <vector>

#include "geometry2d/LinearContour.h"
#include "geometry2d/boundingBox.h"

// A 2D shape made of polyline contours, with the union of their stored boxes.
class LinearPath {
public:
    std::vector<LinearContour> contours;
    boundingBox box;
    // Scratch counter of the contour drawing; written there before use.
    unsigned int vertexCount = 0;

    void append(const LinearContour& c);
    void append(const LinearPath& p);

    // Strokes every contour (normalising each source contour in place).
    LinearPath asThickLinearPath(float width);

    // Splits `c` into this path's own contours; the path's box is not grown.
    void splitSelfIntersecting(LinearContour& c);
    // A new path with an empty box holding the pieces of `c`.
    LinearPath splitIntersecting(LinearContour& c);
};
