#pragma once

#include "designformats/svg/SVGLine.h"

// A "rect" element: four corners, or eight anchors with rounded corners, closed.
class SVGRect : public SVGLine {
public:
    bool commandCheck(const SVGAttributes& attributes) const override;
    void prepare(SVGAttributes& attributes) override;
    void calculate() override;

    float x { 0.0f };
    float y { 0.0f };
    float width { 0.0f };
    float height { 0.0f };
    float rx { 0.0f };
    float ry { 0.0f };

private:
    void straightCorners();
    void curvedCorners();
};
