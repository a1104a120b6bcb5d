#pragma once

#include <vector>

#include "geometry2d/LinearContour.h"
#include "geometry2d/boundingBox.h"

class ContourStyle;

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

    // Draws every contour as one quad strip through the shared buffers (main thread, GL current).
    // Only the last contour ends with an end pair: the `closed` flags are rewritten to say so.
    void render(CIwFVec2 offset, float scale, ContourStyle& style);

    // Splits `c` into this path's own contours; the path's box is not grown.
    void splitSelfIntersecting(LinearContour& c);
    // A new path with an empty box holding the pieces of `c`.
    LinearPath splitIntersecting(LinearContour& c);
};
