#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/BinaryStream.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "geometry2d/BezierContour.h"
#include "geometry2d/LinearContour.h"
#include "geometry2d/Tessellation.h"

namespace geotest {

// A star of n points on a circle, each joined to the point k places on: n (k - 1) crossings.
inline FlatContours polygram(int n, int k)
{
    std::vector<float> c;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * double((i * k) % n) / n;
        c.push_back(float(100.0 + 90.0 * std::cos(a)));
        c.push_back(float(100.0 + 90.0 * std::sin(a)));
    }
    return { c };
}

// A Bezier contour of corner anchors (zero handles).
inline BezierContour corners(std::initializer_list<CIwFVec2> pts, bool closed)
{
    BezierContour c;
    for (const CIwFVec2& p : pts)
        c.addPoint(p);
    c.closed = closed ? 1 : 0;
    return c;
}

// An axis-aligned rectangle of corner anchors, counter-clockwise.
inline BezierContour cornerBox(float x0, float y0, float x1, float y1, bool closed = true)
{
    return corners({ { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }, closed);
}

inline LinearContour contour(std::initializer_list<CIwFVec2> pts, bool closed = true)
{
    LinearContour c(std::vector<CIwFVec2>(pts), 0);
    c.closed = closed;
    return c;
}

inline LinearContour square(float x0, float y0, float side, bool ccw = true)
{
    if (ccw)
        return contour({ { x0, y0 }, { x0 + side, y0 }, { x0 + side, y0 + side }, { x0, y0 + side } });
    return contour({ { x0, y0 }, { x0, y0 + side }, { x0 + side, y0 + side }, { x0 + side, y0 } });
}

// The bytes `serialize` writes for one object: its class id, then its fields.
inline std::string serialized(BinarySerializable& obj)
{
    std::ostringstream os;
    BinaryOutputStream out(os);
    obj.serialize(out);
    return os.str();
}

// Signed volume of a closed triangle soup (divergence theorem): positive when every face is wound
// counter-clockwise seen from outside. A hole in the surface or a face turned inward shows here.
inline double signedVolume(const std::vector<CIwFVec3>& pos)
{
    double v = 0;
    for (size_t i = 0; i + 3 <= pos.size(); i += 3) {
        const CIwFVec3& a = pos[i];
        const CIwFVec3& b = pos[i + 1];
        const CIwFVec3& c = pos[i + 2];
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x)
                 + double(a.z) * (double(b.x) * c.y - double(b.y) * c.x))
            / 6.0;
    }
    return v;
}

// The geometric normal of triangle i by the right-hand rule, normalised.
inline CIwFVec3 faceNormal(const std::vector<CIwFVec3>& pos, size_t tri)
{
    const CIwFVec3 n = (pos[3 * tri + 1] - pos[3 * tri]) ^ (pos[3 * tri + 2] - pos[3 * tri]);
    return n.GetNormalised();
}

}  // namespace geotest
