/*
 * Grows, tests and maps the boxes of the shape tree. A box starts empty and widens by points or by
 * other boxes; the updateTrans forms all end in the single-point one, which takes the point
 * through two matrices so that bounds and frameBounds fill side by side. The containment tests
 * look at bounds alone and expect each minimum to lie below its maximum, so a box that went
 * through transform needs minmax first.
 */
#include "designformats/trazio/Parallelogram.h"

#include <algorithm>
#include <utility>

#include "core/CIwFMat2D.h"
#include "graphics/SR2D.h"

void DesignBounds::grow(float x, float y)
{
    // The tests are independent, not else-if, because the first point put into an empty box has to
    // move both the minimum and the maximum.
    if (minX > x)
        minX = x;
    if (minY > y)
        minY = y;
    if (x > maxX)
        maxX = x;
    if (y > maxY)
        maxY = y;
}

void DesignBounds::unite(const DesignBounds& o)
{
    minX = std::min(minX, o.minX);
    minY = std::min(minY, o.minY);
    maxX = std::max(maxX, o.maxX);
    maxY = std::max(maxY, o.maxY);
}

void Parallelogram::reset()
{
    bounds.reset();
    frameBounds.reset();
}

void Parallelogram::set(float x0, float y0, float x1, float y1)
{
    bounds.minX = std::min(x0, x1);
    bounds.minY = std::min(y0, y1);
    bounds.maxX = std::max(x0, x1);
    bounds.maxY = std::max(y0, y1);
}

void Parallelogram::update(const Parallelogram& p)
{
    bounds.unite(p.bounds);
    frameBounds.unite(p.frameBounds);
}

void Parallelogram::updateTrans(float x, float y, const Matrix3x3& m1, const Matrix3x3& m2)
{
    Vec2 a = m1.transformPoint({ x, y });
    Vec2 b = m2.transformPoint({ x, y });
    bounds.grow(a.x, a.y);
    frameBounds.grow(b.x, b.y);
}

void Parallelogram::updateTrans(CIwFVec2 a, CIwFVec2 b, const Matrix3x3& m1, const Matrix3x3& m2)
{
    updateTrans(a.x, a.y, m1, m2);
    updateTrans(b.x, b.y, m1, m2);
}

void Parallelogram::updateTrans(CIwFVec2 p, const CIwFMat2D& m1, const Matrix3x3& m2)
{
    Matrix3x3 first;
    first.getCIwFMat2D(m1);
    updateTrans(p.x, p.y, first, m2);
}

void Parallelogram::updateTrans(const Parallelogram& p, const CIwFMat2D& m1, const Matrix3x3& m2)
{
    updateTrans(CIwFVec2(p.bounds.minX, p.bounds.minY), m1, m2);
    updateTrans(CIwFVec2(p.bounds.maxX, p.bounds.maxY), m1, m2);
}

void Parallelogram::transform(const Matrix3x3& m)
{
    centre = m.transformPoint(centre);
    halfAxisU = m.transformVector(halfAxisU);
    halfAxisV = m.transformVector(halfAxisV);
    // A quarter turn (x, y) -> (-y, x) takes the box (0,0)-(2,1) to lo (0,0) and hi (-1,2), so
    // minX 0 exceeds maxX -1 until minmax swaps them.
    Vec2 lo = m.transformPoint({ bounds.minX, bounds.minY });
    Vec2 hi = m.transformPoint({ bounds.maxX, bounds.maxY });
    bounds.minX = lo.x;
    bounds.minY = lo.y;
    bounds.maxX = hi.x;
    bounds.maxY = hi.y;
}

void Parallelogram::minmax()
{
    // Call this on a filled box: an empty one would be swapped into a box reaching from -1e20 to
    // 1e20.
    if (bounds.minX > bounds.maxX)
        std::swap(bounds.minX, bounds.maxX);
    if (bounds.minY > bounds.maxY)
        std::swap(bounds.minY, bounds.maxY);
}

bool Parallelogram::isEnclosedBy(const Parallelogram& p) const
{
    // The comparisons are strict, so a box does not enclose itself or one that touches its edge.
    // An empty box passes as enclosed by an ordinary finite one.
    return bounds.minX > p.bounds.minX && bounds.minY > p.bounds.minY && p.bounds.maxX > bounds.maxX
        && p.bounds.maxY > bounds.maxY;
}

bool Parallelogram::encloses(const Parallelogram& p) const
{
    return p.isEnclosedBy(*this);
}

bool Parallelogram::pointInside(float x, float y, float tolerance) const
{
    // With bounds 0 to 10 and a tolerance of 3, x = -2.5 is inside and x = -3 is not.
    return bounds.minX - tolerance < x && x < bounds.maxX + tolerance && bounds.minY - tolerance < y
        && y < bounds.maxY + tolerance;
}

Parallelogram Parallelogram::scaleOffset(float scale, float offsetX, float offsetY) const
{
    Parallelogram r = *this;
    // Undoes "times scale plus offset": 10 to 30 with offset 10 and scale 2 gives 0 to 10. A scale
    // of -2 gives 0 to -10, which minmax turns into -10 to 0. The scale must not be zero.
    r.bounds.minX = (bounds.minX - offsetX) / scale;
    r.bounds.minY = (bounds.minY - offsetY) / scale;
    r.bounds.maxX = (bounds.maxX - offsetX) / scale;
    r.bounds.maxY = (bounds.maxY - offsetY) / scale;
    r.minmax();
    return r;
}

void Parallelogram::draw() const
{
    CIwFVec2 a(bounds.minX, bounds.minY), b(bounds.maxX, bounds.minY);
    CIwFVec2 c(bounds.maxX, bounds.maxY), d(bounds.minX, bounds.maxY);
    SR2D::DrawLine(a, b);
    SR2D::DrawLine(b, c);
    SR2D::DrawLine(c, d);
    SR2D::DrawLine(d, a);
}

void Parallelogram::draw(unsigned colour) const
{
    SR2D::SetColour(CIwColour::fromPacked(colour));
    draw();
}

void Parallelogram::SaveToStream(char* buffer, int& position, int& end) const
{
    centre.SaveToStream(buffer, position, end);
    halfAxisU.SaveToStream(buffer, position, end);
    halfAxisV.SaveToStream(buffer, position, end);
}

void Parallelogram::OpenFromStream(DesignReader& in, int& position, int)
{
    centre = in.readVec2(position);
    halfAxisU = in.readVec2(position);
    halfAxisV = in.readVec2(position);
}
