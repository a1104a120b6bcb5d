/*
 * Builds an ellipse as four cubic anchors, clockwise on screen from the top before the matrix is
 * applied.
 */
#include "designformats/svg/SVGEllipse.h"

// As for circles, the centre defaults to the origin; a radius is required.
bool SVGEllipse::commandCheck(const SVGAttributes& attributes) const
{
    return attributes.count("rx") != 0 || attributes.count("ry") != 0;
}

void SVGEllipse::prepare(SVGAttributes& attributes)
{
    cx = number(attributes, "cx");
    cy = number(attributes, "cy");
    rx = number(attributes, "rx");
    ry = number(attributes, "ry");
}

void SVGEllipse::calculate()
{
    // Handle length along each axis: rx = 100 gives 55.23, which brings each cubic close to a true
    // quarter ellipse.
    const float kx = kappa * rx;
    const float ky = kappa * ry;
    pushBack({ cx, cy - ry }, { cx - kx, cy - ry }, { cx + kx, cy - ry });
    pushBack({ cx + rx, cy }, { cx + rx, cy - ky }, { cx + rx, cy + ky });
    pushBack({ cx, cy + ry }, { cx + kx, cy + ry }, { cx - kx, cy + ry });
    pushBack({ cx - rx, cy }, { cx - rx, cy + ky }, { cx - rx, cy - ky });
    contour.closed = 1;
    // Runs last, so anchors and handles are mapped together.
    SVGT::TransformAll(matrix, contour);
}
