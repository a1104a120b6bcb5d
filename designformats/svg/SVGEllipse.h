#pragma once

#include "designformats/svg/SVGShape.h"

// An "ellipse" element: four anchors with quarter-ellipse handles, closed.
class SVGEllipse : public SVGShape {
public:
    bool commandCheck(const SVGAttributes& attributes) const override;
    void prepare(SVGAttributes& attributes) override;
    void calculate() override;

    float cx { 0.0f };
    float cy { 0.0f };
    float rx { 0.0f };
    float ry { 0.0f };
    float kappa { 0.5523f };
};
