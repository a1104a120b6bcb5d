#pragma once

#include <list>
#include <memory>

#include "designformats/svg/SVGTagScanner.h"
#include "designformats/svg/SVGboundingBox.h"
#include "designformats/svg/SVGmatrix.h"
#include "geometry2d/BezierContour.h"

// One node of the SVG reader's item tree: a shape, one subpath of a path, or a group.
// While the reader works, the contour's handles are absolute positions (not offsets) already
// mapped by the item's matrix; the reader makes them offsets when it hands the paths out.
class SVGItem {
public:
    virtual ~SVGItem() = default;

    // Reads the attributes, builds the contour and sets the box.
    virtual void run(SVGAttributes& attributes) = 0;
    // True when the element carries the attribute it cannot be drawn without.
    virtual bool commandCheck(const SVGAttributes& attributes) const = 0;
    virtual bool isGroup() const { return false; }

    std::list<std::unique_ptr<SVGItem>> children;
    SVGmatrix matrix { SVGT::identity() };
    SVGItem* parent { nullptr };
    BezierContour contour;
    SVGboundingBox box;
};

// The root of the item tree; it is never run.
class SVGContainer : public SVGItem {
public:
    void run(SVGAttributes&) override { box.calculateBoundingBox(contour); }
    bool commandCheck(const SVGAttributes&) const override { return true; }
};

// A "g" element. A new group starts with the box of the container it is added to.
class SVGG : public SVGContainer {
public:
    void run(SVGAttributes&) override;
    bool isGroup() const override { return true; }
};
