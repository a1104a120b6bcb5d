#pragma once

#include "designformats/svg/SVGShape.h"

// A "line" element, and the straight-segment step that polylines, rectangles and paths share.
class SVGLine : public SVGShape {
public:
    bool commandCheck(const SVGAttributes& attributes) const override;
    void prepare(SVGAttributes& attributes) override;
    void calculate() override;

    // A straight segment from (x1, y1), which must be the last anchor, to (x2, y2), as a cubic with
    // its control points at the thirds.
    void line(float x1, float y1, float x2, float y2);
    void line(CIwFVec2 a, CIwFVec2 b) { line(a.x, a.y, b.x, b.y); }

    float x1 { 0.0f };
    float y1 { 0.0f };
    float x2 { 0.0f };
    float y2 { 0.0f };
};
