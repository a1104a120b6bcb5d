#pragma once

#include <string>

#include "designformats/svg/SVGItem.h"

// Base of every drawable SVG item: reads its attributes into fields (prepare), adds anchors and
// absolute handles to the contour and maps them by the item's matrix (calculate), then takes the
// box of the anchors.
class SVGShape : public SVGItem {
public:
    void run(SVGAttributes& attributes) override;
    virtual void prepare(SVGAttributes& attributes) = 0;
    virtual void calculate() = 0;

    // Appends an anchor with absolute handles; an unset handle becomes the anchor itself (no pull),
    // so the lists never hold an unset point.
    void pushBack(CIwFVec2 anchor, CIwFVec2 incoming, CIwFVec2 outgoing);
    // Sets a control point of anchor `index` (-1: the last anchor): the incoming handle when only
    // that one is absent, else the outgoing handle, which starts the next segment.
    void pushBackCP(CIwFVec2 point, int index);
    static bool findVariable(const std::string& key, const SVGAttributes& attributes, std::string& value);

protected:
    // The number at the start of an attribute's value; 0 when absent or not a number.
    static float number(const SVGAttributes& attributes, const std::string& key);
    CIwFVec2 firstThird(CIwFVec2 a, CIwFVec2 b) const { return a * third * 2.0f + b * third; }
    CIwFVec2 secondThird(CIwFVec2 a, CIwFVec2 b) const { return a * third + b * third * 2.0f; }

    float third { 1.0f / 3.0f };
};
