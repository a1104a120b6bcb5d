#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFVec2.h"
#include "geometry2d/boundingBox.h"

// A second, smaller pair of polyline types beside LinearContour and LinearPath, with the same
// arithmetic. They differ in one place: a piece of a split without crossings keeps its own
// `closed` flag and index, its box recomputed from its points.
class lincontour {
public:
    std::vector<CIwFVec2> points;
    int64_t index = -1;
    CIwFVec2 leftmost { 1e20f, 0.0f };
    boundingBox box;
    bool closed = true;
    unsigned int tag = 0;

    lincontour() = default;
    lincontour(std::vector<CIwFVec2> pts, unsigned int tag);

    void addPoint(CIwFVec2 p);
    lincontour getSubPoly(unsigned int from, unsigned int to) const;
    bool findIntersection(const CIwFVec2& a0, const CIwFVec2& a1, const CIwFVec2& b0, const CIwFVec2& b1,
                          CIwFVec2& out) const;
    void splitSelfIntersecting(std::vector<lincontour>& out);
    // A thin line strip at z -0.9 (main thread, GL current), cut at the buffer size.
    void fastRender();
};

class linpath {
public:
    std::vector<lincontour> contours;
    boundingBox box;

    void splitSelfIntersecting(lincontour& c);
    linpath splitIntersecting(lincontour& c);
    void append(linpath& p);
    // Every contour in a random colour.
    void fastRender();
};
