#pragma once

#include <cstdint>
#include <vector>

#include "core/BinaryStream.h"
#include "core/CIwFVec2.h"
#include "geometry2d/LinearContour.h"
#include "geometry2d/LinearPath.h"
#include "geometry2d/boundingBox.h"

// One closed or open chain of cubic Bezier segments. The three vectors always have the same length:
// anchors grow only through addPoint (or join), and a failed read leaves the contour empty.
// Handles are offsets from their own anchor.
class BezierContour final : public BinarySerializable {
public:
    static constexpr uint16_t kClassId = 1002;
    // Anchor ends closer than this on both axes are the same point when joining pieces.
    static constexpr float kJoinTolerance = 2.0f;

    std::vector<CIwFVec2> anchors;
    std::vector<CIwFVec2> inHandles;
    std::vector<CIwFVec2> outHandles;
    boundingBox box;
    uint8_t selected = 0;
    uint8_t closed = 0;
    uint8_t eraseMark = 0;
    float lineTextureScale = 0.0f;
    unsigned int drawCount = 0;

    BezierContour() = default;
    // A smooth closed contour through every point of the polyline.
    explicit BezierContour(const LinearContour& polyline);

    void createRectangle(boundingBox b, float margin);
    void addPoint(CIwFVec2 anchor, CIwFVec2 inHandle, CIwFVec2 outHandle);
    void addPoint(CIwFVec2 anchor) { addPoint(anchor, CIwFVec2::g_Zero, CIwFVec2::g_Zero); }
    // Joins an open piece whose end meets one of this contour's ends.
    bool join(BezierContour& other);

    // Appends one segment given by absolute control points: its start and its interior samples.
    static void calcBezier(LinearContour& out, CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3);
    void LinearContourFast(LinearContour& out) const;
    LinearContour asLinearContour() const;
    LinearPath asLinearPath() const;
    LinearPath asThickLinearPath(float width) const;

    void calcBBox();
    // Distance to the first piece (in contour order) closer than maxDist, or 1e20.
    float touch(CIwFVec2 p, float margin, float maxDist) const;
    static float linePoint(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c);
    static float linePoint2(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c);
    static float BezierDistance(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3);
    float calcDistance(CIwFVec2 offset, float scale) const;

    float area() const { return box.width() * box.height(); }
    float getWidth() const { return box.width(); }
    float getHeight() const { return box.height(); }

    void scale(float s) { scale(CIwFVec2 { s, s }); }
    void scale(CIwFVec2 s);
    void translate(CIwFVec2 d);

    uint16_t getClassId() override { return kClassId; }
    bool serializeInternal(BinaryOutputStream& out) override;
    // Fails, leaving the contour empty and the stream failed, on a short, corrupt or inconsistent record.
    bool deserializeInternal(BinaryInputStream& in) override;

    // Clears anchors, handles and box and opens the contour.
    void clear();
    size_t segmentCount() const;

private:
    // The four control points of segment i (from anchor i to the next, cyclically).
    void controlPoints(size_t i, CIwFVec2& p0, CIwFVec2& p1, CIwFVec2& p2, CIwFVec2& p3) const;
};

// The smooth-handle construction over every point but the last, left open.
BezierContour linearToBezierContour(const LinearContour& polyline);
