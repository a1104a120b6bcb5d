#include "geometry2d/boundingBox.h"

#include <utility>

bool boundingBox::serializeInternal(BinaryOutputStream& out)
{
    out.write(min.x);
    out.write(min.y);
    out.write(max.x);
    out.write(max.y);
    return true;
}

bool boundingBox::deserializeInternal(BinaryInputStream& in)
{
    CIwFVec2 lo, hi;
    in.read(lo.x);
    in.read(lo.y);
    in.read(hi.x);
    in.read(hi.y);
    // A short record must not leave a half-written box behind.
    if (!in.good())
        return false;
    min = lo;
    max = hi;
    return true;
}

void boundingBox::grow(CIwFVec2 p)
{
    if (p.x < min.x)
        min.x = p.x;
    if (p.y < min.y)
        min.y = p.y;
    if (p.x > max.x)
        max.x = p.x;
    if (p.y > max.y)
        max.y = p.y;
}

void boundingBox::grow(const boundingBox& b)
{
    if (b.min.x < min.x)
        min.x = b.min.x;
    if (b.min.y < min.y)
        min.y = b.min.y;
    if (b.max.x > max.x)
        max.x = b.max.x;
    if (b.max.y > max.y)
        max.y = b.max.y;
}

void boundingBox::scale(CIwFVec2 s)
{
    min = { min.x * s.x, min.y * s.y };
    max = { max.x * s.x, max.y * s.y };
    // Exchange on the sign of the factor, not on min > max: an empty box (min above max) must
    // stay empty instead of turning into a box that covers everything.
    if (s.x < 0.0f)
        std::swap(min.x, max.x);
    if (s.y < 0.0f)
        std::swap(min.y, max.y);
}

void boundingBox::translate(CIwFVec2 d)
{
    min += d;
    max += d;
}
