#include "designformats/svg/SVGCircle.h"

// The centre defaults to the origin, so optimised files leave cx="0" out; the radius is what a
// circle cannot be drawn without.
bool SVGCircle::commandCheck(const SVGAttributes& attributes) const
{
    return attributes.count("r") != 0;
}

void SVGCircle::prepare(SVGAttributes& attributes)
{
    cx = number(attributes, "cx");
    cy = number(attributes, "cy");
    r = number(attributes, "r");
}

void SVGCircle::calculate()
{
    const float k = kappa * r;
    pushBack({ cx, cy - r }, { cx - k, cy - r }, { cx + k, cy - r });
    pushBack({ cx + r, cy }, { cx + r, cy - k }, { cx + r, cy + k });
    pushBack({ cx, cy + r }, { cx + k, cy + r }, { cx - k, cy + r });
    pushBack({ cx - r, cy }, { cx - r, cy + k }, { cx - r, cy - k });
    contour.closed = 1;
    SVGT::TransformAll(matrix, contour);
}
