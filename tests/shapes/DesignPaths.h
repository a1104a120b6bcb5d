#pragma once

// Small designs built in code, and measures of the meshes the products make from them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry2d/BezierPath.h"
#include "model/SR3DmeshPool.h"

namespace shapetest {

// A closed counter-clockwise circle of four cubic segments.
inline BezierContour circleContour(float cx, float cy, float r)
{
    BezierContour c;
    const float k = 0.5523f * r;
    for (int i = 0; i < 4; ++i) {
        const float a = float(i) * 1.5707964f;
        const CIwFVec2 tangent { -std::sin(a), std::cos(a) };
        c.addPoint({ cx + r * std::cos(a), cy + r * std::sin(a) }, tangent * -k, tangent * k);
    }
    c.closed = 1;
    return c;
}

inline BezierContour squareContour(float x0, float y0, float side)
{
    BezierContour c;
    for (CIwFVec2 p : { CIwFVec2 { x0, y0 }, CIwFVec2 { x0 + side, y0 }, CIwFVec2 { x0 + side, y0 + side },
                        CIwFVec2 { x0, y0 + side } })
        c.addPoint(p);
    c.closed = 1;
    return c;
}

inline BezierPath pathOf(std::initializer_list<BezierContour> contours)
{
    BezierPath p;
    for (const BezierContour& c : contours)
        p.append(c);
    return p;
}

// The vertices' distances from the vertical axis through (cx, cz), and their height range.
struct Extent {
    float rMin = 1e30f, rMax = 0.0f, yMin = 1e30f, yMax = -1e30f;
};

inline Extent extentOf(const SR3Dmesh& m, float cx = 0.0f, float cz = 0.0f)
{
    Extent e;
    for (const CIwFVec3& v : m.verts) {
        const float r = std::hypot(v.x - cx, v.z - cz);
        e.rMin = std::min(e.rMin, r);
        e.rMax = std::max(e.rMax, r);
        e.yMin = std::min(e.yMin, v.y);
        e.yMax = std::max(e.yMax, v.y);
    }
    return e;
}

}  // namespace shapetest
