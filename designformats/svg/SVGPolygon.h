#pragma once

#include "designformats/svg/SVGPolyline.h"

// A "polygon" element: always closed, whatever its fill.
class SVGPolygon : public SVGPolyline {
public:
    void prepare(SVGAttributes& attributes) override;
    void calculate() override;
};
