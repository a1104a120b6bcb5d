#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/BinaryStream.h"
#include "core/CIwFVec2.h"
#include "geometry2d/BezierContour.h"
#include "geometry2d/BezierSegment.h"
#include "geometry2d/LinearPath.h"
#include "geometry2d/boundingBox.h"

// A 2D shape made of Bezier contours: the unit every 2D reader hands to extrusion. `append` keeps
// the total anchor count at or below kMaxAnchors (the size of the drawing buffers).
class ContourStyle;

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

    // --- Drawing (main thread, GL current). The fill uses the shared contour filler, which the
    // path does not own: destroying a path leaves it alone.

    // Fill of the closed contours, outlines, and with `boxes` the boxes of the selected contours.
    void draw(CIwFVec2 offset, float scale, ContourStyle& style, CIwFVec2 screen, bool boxes, float);
    // Outlines in the default style at the current screen size.
    void draw();
    // Contour i with its own fill; an index outside the path draws nothing.
    void renderContour(int i, CIwFVec2 offset, ContourStyle& style);
    void renderAboveArea(CIwFVec2 offset, float scale, float minArea, ContourStyle& style, bool boxes);
    // Fills the path (open contours of two or more anchors too) into the caller's raster.
    void drawToMemory(unsigned* pixels, unsigned width, unsigned height, CIwFVec2 offset, float scale,
                      ContourStyle& style);

    // --- Cookie-cutter walls as ASCII STL: per contour a lower wall (half-width lowerHalfWidth,
    // height 0 to lowerHeight) and an upper wall (upperHalfWidth, lowerHeight to totalHeight).
    void asCookieCutter(std::string& out, float lowerHalfWidth, float upperHalfWidth, float lowerHeight,
                        float totalHeight);
    // The same text written to a file; false unless writing, flushing and closing all succeed.
    bool asCookieCutterFile(std::string path, float lowerHalfWidth, float upperHalfWidth, float lowerHeight,
                            float totalHeight);

    // --- Weld and erase: contours cut into pieces where they cross, pieces kept by whether their
    // midpoints lie inside other contours, and linked into the contours of a new path.

    // 0: cut and regroup by contour; 1: weld (outer outline of the union); 2: erase by the last
    // contour. Other modes give an empty path.
    BezierPath combinePaths(unsigned char mode);
    // This path minus the region of `eraserContour`; marks the touched contours (eraseMark).
    BezierPath erase(BezierContour& eraserContour, bool keepEdges);
    void findInsideSegs(std::vector<BezierSegment>& segs);
    void weld(std::vector<BezierSegment>& segs);
    void eraser(std::vector<BezierSegment>& segs, unsigned int eraserIndex, bool keepEdges);
    BezierPath combineSegments(std::vector<BezierSegment>& pieces);
    BezierPath connectSegments(std::vector<BezierSegment>& pieces);

    uint16_t getClassId() override { return kClassId; }
    bool serializeInternal(BinaryOutputStream& out) override;
    // Fails, leaving the path empty and the stream failed, on a short or corrupt record or one with
    // more than kMaxAnchors anchors.
    bool deserializeInternal(BinaryInputStream& in) override;
};

// A path of smooth closed contours, one through each polyline contour.
BezierPath linearToBezierPath(const LinearPath& lp);
