#pragma once

#include <cstdint>
#include <vector>

#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/Matrix3x3.h"
#include "designformats/trazio/Parallelogram.h"
#include "geometry2d/BezierContour.h"

class PointAction;

// One anchor of a stored design contour with its two handles, each an offset from the anchor.
struct ShapeBezierpoint {
    Vec2 anchor;
    Vec2 inHandle;
    Vec2 outHandle;
    bool inHandleZero { true };
    bool outHandleZero { true };
    bool pointFlag { false };
    signed char pointType { 10 };

    ShapeBezierpoint() = default;
    // A handle counts as absent only when it is exactly (0, 0); a NaN component keeps it.
    ShapeBezierpoint(Vec2 anchor, Vec2 inHandle, Vec2 outHandle);

    void reset();
    // Full form: framed, with flags; compact form (letter outlines): anchor and handles only.
    void SaveToStream(char* buffer, int& position, int& end, bool compact) const;
    void OpenFromStream(DesignReader& in, int& position, int end, bool compact);
};

class ShapeBezierContour {
public:
    std::vector<ShapeBezierpoint> points;
    bool closed { true };
    unsigned char appendCount { 0 };
    Parallelogram box;
    BezierContour contour;  // a cached 2D contour for drawContour; nothing here fills it

    ShapeBezierContour() { box.reset(); }

    void reset();
    void append(const ShapeBezierpoint& p);
    void transform(const Matrix3x3& m);

    void drawSegTrans(BezierContour& out, const PointAction& action) const;
    void drawSeg(BezierContour& out, const PointAction& action) const;
    void drawSegment(BezierContour& out, int& index, int&, const PointAction& action) const;
    void drawSegmentTrans(BezierContour& out, int& index, int&, const PointAction& action) const;
    void drawContour() const;
    void drawFast2D() const;
    void draw_gl(PointAction& action, Parallelogram& parentBox);

    void SaveToStream(char* buffer, int& position, int& end, bool compact) const;
    void OpenFromStream(DesignReader& in, int& position, int end, bool compact);
};

class ShapeBezierPath {
public:
    std::vector<ShapeBezierContour> contours;
    int32_t storedCount { 0 };
    Parallelogram box;

    ShapeBezierPath() { box.reset(); }

    void append(const ShapeBezierContour& c) { contours.push_back(c); }
    void reset();
    void draw_gl(PointAction& action, Parallelogram& parentBox);

    void SaveToStream(char* buffer, int& position, int& end, bool compact) const;
    void OpenFromStream(DesignReader& in, int& position, int end, bool compact);
};
