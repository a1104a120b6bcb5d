/*
 * Measures axis-aligned extents from point lists. boundaryPoints does the growing, and the other
 * methods choose which lists it sees. calculateBoundingBox starts afresh, while the update methods
 * widen the corners they find, so a box must be prepared before its first update. The update
 * methods take curve handles as plain points, so their box can be larger than the drawn curve.
 */
#include "designformats/svg/SVGboundingBox.h"

#include "designformats/svg/SVGItem.h"
#include "geometry2d/BezierContour.h"

void SVGboundingBox::boundaryPoints(const std::vector<CIwFVec2>& points, CIwFVec2& max, CIwFVec2& min)
{
    for (const CIwFVec2& p : points) {
        if (isUnset(p))
            continue;
        if (isUnset(max)) {
            max = p;
            if (isUnset(min))
                min = p;
        }
        // While min does not exceed max, one coordinate cannot lie beyond both, so else is enough.
        if (p.x > max.x)
            max.x = p.x;
        else if (p.x < min.x)
            min.x = p.x;
        if (p.y > max.y)
            max.y = p.y;
        else if (p.y < min.y)
            min.y = p.y;
    }
}

void SVGboundingBox::calculateBoundingBox(const BezierContour& contour)
{
    if (contour.anchors.empty()) {
        min = kSVGUnsetPoint;
        max = kSVGUnsetPoint;
        return;
    }
    // Seeding from the first anchor drops the old corners; otherwise a fresh box would keep (0, 0)
    // inside.
    min = contour.anchors.front();
    max = contour.anchors.front();
    boundaryPoints(contour.anchors, max, min);
}

void SVGboundingBox::updateBoundingBox(const BezierContour& contour)
{
    boundaryPoints(contour.anchors, max, min);
    boundaryPoints(contour.inHandles, max, min);
    boundaryPoints(contour.outHandles, max, min);
}

void SVGboundingBox::updateBoundingBox(const std::list<std::unique_ptr<SVGItem>>& shapes)
{
    loopThroughShapes(shapes, max, min);
}

void SVGboundingBox::loopThroughShapes(const std::list<std::unique_ptr<SVGItem>>& shapes, CIwFVec2& max, CIwFVec2& min)
{
    for (const std::unique_ptr<SVGItem>& item : shapes) {
        // An item with children counts only through them; its own contour is not measured.
        if (!item->children.empty()) {
            loopThroughShapes(item->children, max, min);
            continue;
        }
        boundaryPoints(item->contour.anchors, max, min);
        boundaryPoints(item->contour.inHandles, max, min);
        boundaryPoints(item->contour.outHandles, max, min);
    }
}

bool SVGboundingBox::containsPoint(CIwFVec2 p, float tolerance) const
{
    // Edges count as inside: with max.x 10 and tolerance 2, x = 12 passes and 12.5 does not.
    return min.x <= p.x + tolerance && min.y <= p.y + tolerance && max.x >= p.x - tolerance
        && max.y >= p.y - tolerance;
}
