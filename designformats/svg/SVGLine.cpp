/*
 * Builds a straight segment as a cubic; calculate() pushes the start anchor before line() extends
 * the contour from it.
 */
#include "designformats/svg/SVGLine.h"

bool SVGLine::commandCheck(const SVGAttributes& attributes) const
{
    return attributes.count("x1") != 0;
}

void SVGLine::prepare(SVGAttributes& attributes)
{
    x1 = number(attributes, "x1");
    y1 = number(attributes, "y1");
    x2 = number(attributes, "x2");
    y2 = number(attributes, "y2");
}

void SVGLine::line(float ax, float ay, float bx, float by)
{
    const CIwFVec2 a { ax, ay };
    const CIwFVec2 b { bx, by };
    const CIwFVec2 c1 = firstThird(a, b);
    // A last anchor with neither handle set takes c1 twice, once here and once below.
    if (!contour.anchors.empty() && isUnset(contour.inHandles.back()) && isUnset(contour.outHandles.back()))
        pushBackCP(c1, -1);
    pushBackCP(c1, -1);
    pushBack(b, secondThird(a, b), kSVGUnsetPoint);
}

void SVGLine::calculate()
{
    const CIwFVec2 a { x1, y1 };
    const CIwFVec2 b { x2, y2 };
    pushBack(a, secondThird(a, b), kSVGUnsetPoint);
    line(x1, y1, x2, y2);
    // line() leaves the outgoing handle of b unset, so it is supplied here.
    pushBackCP(firstThird(a, b), -1);
    SVGT::TransformAll(matrix, contour);
}
