#pragma once

#include <list>
#include <memory>
#include <vector>

#include "core/CIwFVec2.h"
#include "designformats/svg/SVGmatrix.h"

class BezierContour;
class SVGItem;

// The extent of an SVG item. A fresh box is (0, 0)-(0, 0), which is a set corner: a box that is
// to grow from nothing must first be set to the unset point.
class SVGboundingBox {
public:
    CIwFVec2 getMin() const { return min; }
    CIwFVec2 getMax() const { return max; }
    void setMin(CIwFVec2 p) { min = p; }
    void setMax(CIwFVec2 p) { max = p; }
    float getX() const { return min.x; }
    float getY() const { return min.y; }
    float getWidth() const { return max.x - min.x; }
    float getHeight() const { return max.y - min.y; }

    // The box of the anchors alone; both corners unset for a contour without anchors.
    void calculateBoundingBox(const BezierContour& contour);
    // Widens the box by every set anchor and handle of the contour.
    void updateBoundingBox(const BezierContour& contour);
    // Widens the box by every set anchor and handle of every leaf item below the list, depth first.
    void updateBoundingBox(const std::list<std::unique_ptr<SVGItem>>& shapes);
    bool containsPoint(CIwFVec2 p, float tolerance) const;

    static void loopThroughShapes(const std::list<std::unique_ptr<SVGItem>>& shapes, CIwFVec2& max, CIwFVec2& min);
    // The growing rule: unset points are skipped; the first set point sets unset corners.
    static void boundaryPoints(const std::vector<CIwFVec2>& points, CIwFVec2& max, CIwFVec2& min);

    CIwFVec2 min { 0.0f, 0.0f };
    CIwFVec2 max { 0.0f, 0.0f };
};
