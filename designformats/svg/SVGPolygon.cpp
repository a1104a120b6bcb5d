/*
 * Builds a closed ring from the points without ever consulting `fill`.
 */
#include "designformats/svg/SVGPolygon.h"

void SVGPolygon::prepare(SVGAttributes& attributes)
{
    preparePoints(attributes);
}

void SVGPolygon::calculate()
{
    polygon();
    SVGT::TransformAll(matrix, contour);
}
