#pragma once

#include "designformats/svg/SVGShape.h"

// A "circle" element: four anchors with quarter-circle handles, closed.
class SVGCircle : public SVGShape {
public:
    bool commandCheck(const SVGAttributes& attributes) const override;
    void prepare(SVGAttributes& attributes) override;
    void calculate() override;

    float kappa { 0.5523f };
    float cx { 0.0f };
    float cy { 0.0f };
    float r { 0.0f };
};
