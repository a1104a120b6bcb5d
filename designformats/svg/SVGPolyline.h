#pragma once

#include <vector>

#include "designformats/svg/SVGLine.h"

// A "polyline" element. Unless its fill is "none" it is filled, so it is built closed: it ends with
// its first point again. With fill "none" it stays an open chain.
class SVGPolyline : public SVGLine {
public:
    void run(SVGAttributes& attributes) override;
    bool commandCheck(const SVGAttributes& attributes) const override;
    void prepare(SVGAttributes& attributes) override;
    void calculate() override;

    std::vector<CIwFVec2> points;
    bool closed { true };

protected:
    void preparePoints(const SVGAttributes& attributes);
    void polygon();
};
