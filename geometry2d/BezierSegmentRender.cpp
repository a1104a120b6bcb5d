// The GL drawing of a segment, kept apart so that the segment arithmetic needs no display.
#include "geometry2d/BezierSegment.h"

#include "graphics/SR2D.h"

void BezierSegment::draw(bool withControls) const
{
    CIwFVec2 prev = p0;
    // The drawing samples up to 1.0, not 0.999 like the crossing tests.
    for (float t = step; t < 1.0f; t += step) {
        const CIwFVec2 q = pointAt(t);
        SR2D::DrawLine(prev, q);
        if (withControls)
            SR2D::DrawArc(q, CIwFVec2(2, 2), 0.0f, 6.28f, 28);
        prev = q;
    }
    SR2D::DrawLine(prev, p3);
    if (withControls) {
        SR2D::DrawLine(p0, p1);
        SR2D::DrawLine(p3, p2);
    }
}
