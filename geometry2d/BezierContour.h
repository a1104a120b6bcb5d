#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/BinaryStream.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "geometry2d/BezierSegment.h"
#include "geometry2d/LinearContour.h"
#include "geometry2d/LinearPath.h"
#include "geometry2d/boundingBox.h"

// One closed or open chain of cubic Bezier segments. The three vectors always have the same length:
// anchors grow only through addPoint (or join), and a failed read leaves the contour empty.
// Handles are offsets from their own anchor.
class ContourStyle;

class BezierContour final : public BinarySerializable {
public:
    static constexpr uint16_t kClassId = 1002;
    // Anchor ends closer than this on both axes are the same point when joining pieces.
    static constexpr float kJoinTolerance = 2.0f;
    // Whether two points are the same point for joining (closer than the tolerance on both axes).
    static bool joins(CIwFVec2 a, CIwFVec2 b);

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

    // --- Output: drawing through the shared contour buffers (main thread), fill polygons, walls.

    // Adds one segment (absolute control points) to the drawing buffers: thin (style width 0) as
    // both end points and the samples, thick as vertex pairs (quad strip) or, for a negative
    // width, as the pieces' end points.
    void calcBezier(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3, ContourStyle& style, float& dashPos,
                    float textureScale, bool, bool skipStart, bool growBox);
    // Adds the whole contour, transformed as P * scale + offset; a closed contour repeats the
    // first two vertices to close the strip. drawCount must be reset by the caller.
    void calcCoords(CIwFVec2 offset, float scale, ContourStyle& style, float& dashPos, float textureScale);
    // Strokes the first `count` points of the scratch list lxy into verts/uvs.
    void calcLxyCoords(unsigned count, ContourStyle& style, CIwFVec3* verts, CIwFVec2* uvs, unsigned& n,
                       float& dashPos, float textureScale);
    // Fill (into the shared filler) and outline of the contour. GL current.
    void draw(CIwFVec2 offset, float scale, ContourStyle& style, CIwFVec2 screenSize, bool fillNow, bool showAnchors);
    void draw(float width, unsigned int lineColour);
    void drawSelectBox(CIwFVec2 offset, float scale);

    // Appends the contour as one polygon of (flag, x, y) triples to the shared fill list from
    // `pos`, each point ((P + offset) * scale) moved `inset` to the right of its piece. Points
    // past the list's capacity are dropped (logged once).
    void calcFill(unsigned& pos, CIwFVec2 offset, CIwFVec2 scale, float inset, boundingBox& box);
    void addFillCoord(unsigned& pos, float flag, CIwFVec2 p, boundingBox& box);
    void drawToMemory(unsigned int* buffer, unsigned int width, unsigned int height, unsigned int& pos,
                      CIwFVec2 offset, float scale, ContourStyle& style);

    // One ASCII STL facet; vertices are written at half their value, numbers as std::to_string.
    static void triSTL(std::string& out, CIwFVec3 a, CIwFVec3 b, CIwFVec3 c);
    // The facets of a wall along the contour: the stroked band of half-width size.x as a slab
    // from height base.y to base.y + size.y.
    void outputTriPath(std::string& out, CIwFVec3 base, CIwFVec3 size);
    // The same facets to a stream; false when the stream fails.
    bool outputTriPathF(std::ofstream& file, CIwFVec3 base, CIwFVec3 size);
    // The wall as a closed band of vertices with normals.
    void asLines3D(std::vector<CIwFVec3>* points, std::vector<CIwFVec3>* normals, CIwFVec3 base, CIwFVec3 size);

    // --- Segments
    void convertToBezierSegments(std::vector<BezierSegment>& out, unsigned int tag) const;
    // Rebuilds the anchors from segments [first, end) (end < 1: all); closed when the chain's ends
    // lie within the join tolerance. A gap between segments gets a straight joining segment.
    void convertFromBezierSegments(std::vector<BezierSegment>& segments, int first, int end);
    // Cuts this contour wherever `other` crosses it.
    void intersectBezier(BezierContour& other, unsigned char mode);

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
