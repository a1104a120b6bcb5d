#pragma once

// Small design shapes for the design-file tests.
#include <utility>

#include "designformats/trazio/InternalShape.h"
#include "designformats/trazio/ShapeBezierPath.h"

namespace designtest {

// A closed size x size square with its corner at the origin.
inline ShapeBezierPath square(float size)
{
    ShapeBezierContour c;
    for (auto [x, y] : { std::pair { 0.0f, 0.0f }, { size, 0.0f }, { size, size }, { 0.0f, size } })
        c.append(ShapeBezierpoint(Vec2(x, y), Vec2(), Vec2()));
    ShapeBezierPath p;
    p.append(c);
    return p;
}

// A rectangle shape holding that square, moved to (x, y).
inline Shape squareShapeAt(float size, float x, float y)
{
    Shape s(0, InternalShape::CreatePolygon("rect", 1, square(size), ShapeProperties()));
    s.matrix = Matrix3x3(1, 0, 0, 1, x, y);
    return s;
}

}  // namespace designtest
