#pragma once

#include <cstdint>
#include <vector>

#include "core/BinaryStream.h"
#include "core/CIwFVec2.h"
#include "geometry2d/BezierContour.h"
#include "geometry2d/LinearPath.h"
#include "geometry2d/boundingBox.h"

// A 2D shape made of Bezier contours: the unit every 2D reader hands to extrusion. `append` keeps
// the total anchor count at or below kMaxAnchors (the size of the drawing buffers).
class BezierPath final : public BinarySerializable {
public:
    static constexpr uint16_t kClassId = 1001;
    static constexpr uint32_t kMaxAnchors = 199999;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    std::vector<BezierContour> contours;
    boundingBox box;
    boundingBox selectionBox;
    uint8_t hasSelection = 0;
    uint8_t showAnchors = 0;
    uint8_t afterLineBreak = 0;
    uint32_t anchorCount = 0;

    void reset();
    // Adds a copy of `c` unless the path would pass kMaxAnchors; grows `box` by the contour's box.
    void append(BezierContour c);
    // Appends every contour of `p` in order, each under the anchor limit on its own.
    void append(BezierPath p);
    // Removes contour i (an invalid index is ignored); `box` is not recomputed.
    void deleteBezier(unsigned int i);
    unsigned int countPoints() const;
    void update() { anchorCount = countPoints(); }

    void scale(float s);
    void flip(CIwFVec2 f);
    void translate(CIwFVec2 d);

    unsigned int findLargest() const;
    float findLargestArea(float limit) const;
    unsigned int touch(float x, float y, float margin) const;
    void getSelectionBoxes();
    void selectAll(bool);

    // Appends the flattened form of every contour with at least two anchors.
    void asLinearPath(LinearPath& out) const;

    uint16_t getClassId() override { return kClassId; }
    bool serializeInternal(BinaryOutputStream& out) override;
    // Fails, leaving the path empty and the stream failed, on a short or corrupt record or one with
    // more than kMaxAnchors anchors.
    bool deserializeInternal(BinaryInputStream& in) override;
};

// A path of smooth closed contours, one through each polyline contour.
BezierPath linearToBezierPath(const LinearPath& lp);
