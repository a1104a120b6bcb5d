/*
 * Stores, loads, transforms and draws the Bezier outlines of a design. A path holds contours and a
 * contour holds points; saving and loading walk down that tree with a compact flag that has to be
 * the same on both sides. Passes over the tree enter through the path's draw_gl, which hands the
 * PointAction to each contour, where the action code decides whether points are drawn, measured,
 * hit-tested, changed in place or copied out. Except for the change in place, the handled passes
 * work on a temporary BezierContour, so the stored points stay as they are.
 */
#include "designformats/trazio/ShapeBezierPath.h"

#include <algorithm>
#include <cmath>

#include "designformats/trazio/PointAction.h"
#include "geometry2d/LinearContour.h"
#include "graphics/SR2D.h"

namespace {

CIwFVec2 toVec(Vec2 v) { return { v.x, v.y }; }

// The smallest stored point: a compact point is an anchor and two handle flags.
constexpr int kCompactPointMin = 10;

}  // namespace

ShapeBezierpoint::ShapeBezierpoint(Vec2 a, Vec2 in, Vec2 out)
    : anchor(a)
    , inHandle(in)
    , outHandle(out)
    , inHandleZero(in.x == 0.0f && in.y == 0.0f)
    , outHandleZero(out.x == 0.0f && out.y == 0.0f)
{
}

// Resets just the flag and the type; the anchor, both handles and their zero flags keep their
// values.
void ShapeBezierpoint::reset()
{
    pointFlag = false;
    pointType = 10;
}

// A handle is written only when it is not zero, behind a byte of 0 or 1, so a compact point takes
// 10 bytes without handles and 26 with both. The compact form has no record frame, so its reader
// must consume exactly these fields.
void ShapeBezierpoint::SaveToStream(char* buffer, int& position, int&, bool compact) const
{
    int start = compact ? 0 : beginRecordWrite(buffer, position);
    writeVec2(buffer, position, anchor);
    writebyte(buffer, position, inHandleZero ? 0 : 1);
    if (!inHandleZero)
        writeVec2(buffer, position, inHandle);
    writebyte(buffer, position, outHandleZero ? 0 : 1);
    if (!outHandleZero)
        writeVec2(buffer, position, outHandle);
    if (compact)
        return;
    writebool(buffer, position, pointFlag);
    writebyte(buffer, position, pointType);
    // OpenFromStream does not read this last byte; it goes to endRecord straight after pointType.
    writebyte(buffer, position, 0);
    endRecordWrite(buffer, start, position);
}

// An absent handle only sets its zero flag and leaves the old vector in the member. Load into a
// fresh point, because drawFast2D adds the handles without looking at the flags.
void ShapeBezierpoint::OpenFromStream(DesignReader& in, int& position, int, bool compact)
{
    if (compact) {
        anchor = in.readVec2(position);
        inHandleZero = !in.readbool(position);
        if (!inHandleZero)
            inHandle = in.readVec2(position);
        outHandleZero = !in.readbool(position);
        if (!outHandleZero)
            outHandle = in.readVec2(position);
        return;
    }
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    anchor = in.readVec2(position);
    // In the full form just the value 1 announces a handle; after another value the next field
    // follows at once.
    inHandleZero = in.readbyte(position) != 1;
    if (!inHandleZero)
        inHandle = in.readVec2(position);
    outHandleZero = in.readbyte(position) != 1;
    if (!outHandleZero)
        outHandle = in.readVec2(position);
    pointFlag = in.readbool(position);
    pointType = in.readbyte(position);
    in.endRecord(position, start, length);
}

void ShapeBezierContour::reset()
{
    points.clear();
    box.reset();
    closed = true;
    appendCount = 0;
}

// Grows the box by the anchor alone, so a curve that bulges past its anchors is not covered.
// appendCount is an unsigned char and wraps to 0 at the 256th append; use points.size() for the
// real count.
void ShapeBezierContour::append(const ShapeBezierpoint& p)
{
    points.push_back(p);
    box.update(p.anchor.x, p.anchor.y);
    ++appendCount;
}

// Changes the stored points, so a second call with the same matrix applies it twice. Handles are
// offsets and therefore go through transformVector, not transformPoint. The box is not recomputed
// here.
void ShapeBezierContour::transform(const Matrix3x3& m)
{
    for (ShapeBezierpoint& p : points) {
        p.anchor = m.transformPoint(p.anchor);
        if (!p.inHandleZero)
            p.inHandle = m.transformVector(p.inHandle);
        if (!p.outHandleZero)
            p.outHandle = m.transformVector(p.outHandle);
    }
}

void ShapeBezierContour::drawSegTrans(BezierContour& out, const PointAction& action) const
{
    const Matrix3x3& m = action.matrix;
    for (const ShapeBezierpoint& p : points) {
        CIwFVec2 in = p.inHandleZero ? CIwFVec2() : toVec(m.transformVector(p.inHandle));
        CIwFVec2 outHandle = p.outHandleZero ? CIwFVec2() : toVec(m.transformVector(p.outHandle));
        out.addPoint(toVec(m.transformPoint(p.anchor)), in, outHandle);
    }
    out.closed = closed ? 1 : 0;
}

// With fewer than two points, out is left untouched, its closed field included, and drawOutline
// then finds too few anchors and draws nothing.
void ShapeBezierContour::drawSeg(BezierContour& out, const PointAction&) const
{
    if (points.size() < 2)
        return;
    for (const ShapeBezierpoint& p : points)
        out.addPoint(toVec(p.anchor), p.inHandleZero ? CIwFVec2() : toVec(p.inHandle),
                     p.outHandleZero ? CIwFVec2() : toVec(p.outHandle));
    out.closed = closed ? 1 : 0;
}

void ShapeBezierContour::drawSegment(BezierContour& out, int& index, int&, const PointAction&) const
{
    if (index < 0 || index >= static_cast<int>(points.size()))
        return;
    const ShapeBezierpoint& p = points[static_cast<size_t>(index)];
    out.addPoint(toVec(p.anchor), p.inHandleZero ? CIwFVec2() : toVec(p.inHandle),
                 p.outHandleZero ? CIwFVec2() : toVec(p.outHandle));
}

// Uses frameMatrix, whereas drawSegTrans uses action.matrix. An index outside the contour adds
// nothing.
void ShapeBezierContour::drawSegmentTrans(BezierContour& out, int& index, int&, const PointAction& action) const
{
    if (index < 0 || index >= static_cast<int>(points.size()))
        return;
    const Matrix3x3& m = action.frameMatrix;
    const ShapeBezierpoint& p = points[static_cast<size_t>(index)];
    out.addPoint(toVec(m.transformPoint(p.anchor)), p.inHandleZero ? CIwFVec2() : toVec(m.transformVector(p.inHandle)),
                 p.outHandleZero ? CIwFVec2() : toVec(m.transformVector(p.outHandle)));
}

namespace {

// Outline of a 2D contour through the drawing layer: flattened and drawn as one polyline.
void drawOutline(const BezierContour& c, unsigned colour)
{
    if (c.anchors.size() < 2)
        return;
    LinearContour flat = c.asLinearContour();
    SR2D::SetColour(CIwColour::fromPacked(colour));
    SR2D::DrawPolygon(flat.points.data(), static_cast<int>(flat.points.size()), c.closed != 0);
}

}  // namespace

void ShapeBezierContour::drawContour() const
{
    drawOutline(contour, 0xff0000ffu);
}

void ShapeBezierContour::drawFast2D() const
{
    size_t n = points.size();
    if (n == 0)
        return;
    // A closed contour has one segment per point, the last one wrapping to point 0 through the
    // modulo below; an open one has one fewer. Four points give 4 or 3. A single point still gives
    // one segment, from itself to itself.
    size_t segments = closed ? n : (n > 1 ? n - 1 : 1);
    CIwFVec2 previous = toVec(points[0].anchor);
    for (size_t i = 0; i < segments; ++i) {
        size_t j = (i + 1) % n;
        CIwFVec2 p0 = toVec(points[i].anchor), p3 = toVec(points[j].anchor);
        CIwFVec2 p1 = p0 + toVec(points[i].outHandle), p2 = p3 + toVec(points[j].inHandle);
        // Takes the number of steps from the three legs of the control polygon, kept between 6 and
        // 14. For anchors 20 apart with zero handles the legs are 0, 20 and 0, so s is 10 and t
        // advances by 0.1.
        float s = 0.5f * std::sqrt((p1 - p0).GetLengthSquared() + (p2 - p1).GetLengthSquared()
                                   + (p3 - p2).GetLengthSquared());
        s = std::clamp(s, 6.0f, 14.0f);
        // Sampling stops short of t = 1; the first sample of the following segment, at t = 0,
        // draws the line up to the shared anchor.
        for (float t = 0.0f; t < 1.0f; t += 1.0f / s) {
            float u = 1.0f - t;
            CIwFVec2 b = p0 * (u * u * u) + p1 * (3 * t * u * u) + p2 * (3 * t * t * u) + p3 * (t * t * t);
            SR2D::DrawLine(previous, b);
            previous = b;
        }
    }
}

void ShapeBezierContour::draw_gl(PointAction& action, Parallelogram& parentBox)
{
    BezierContour temp;
    switch (action.action) {
    // drawSeg applies no matrix, so the points reach the drawing layer in the contour's own
    // coordinates.
    case kActionDraw:
        drawSeg(temp, action);
        drawOutline(temp, action.drawColour);
        break;
    case kActionBounds:
        drawSegTrans(temp, action);
        temp.calcBBox();
        box.set(temp.box.min.x, temp.box.min.y, temp.box.max.x, temp.box.max.y);
        parentBox.update(box);
        break;
    case kActionTransformSelected:
    case kActionStoreLetterOutlines:
    case kActionReadLetterOutlines:
        transform(action.matrix);
        break;
    case kActionGather:
        drawSegTrans(temp, action);
        action.gathered.append(temp);
        break;
    case kActionTouch: {
        drawSegTrans(temp, action);
        float d = temp.touch(action.contourTouchPoint, action.touchTolerance, action.hitArea);
        // Keeps the smallest distance over the contours visited with this action, so minDistance
        // has to start out large.
        if (action.minDistance > d)
            action.minDistance = d;
        break;
    }
    case kActionCollectSelected:
    case kActionCollectAll:
        box.reset();
        drawSegTrans(temp, action);
        action.collected.append(temp);
        box.update(temp.box.min.x, temp.box.min.y);
        box.update(temp.box.max.x, temp.box.max.y);
        parentBox.update(box);
        break;
    default:
        break;
    }
}

void ShapeBezierContour::SaveToStream(char* buffer, int& position, int& end, bool compact) const
{
    int start = beginRecordWrite(buffer, position);
    writebool(buffer, position, closed);
    // The count is stored as a last index: 3 points write 2 and an empty contour writes -1.
    writelong(buffer, position, static_cast<int32_t>(points.size()) - 1);
    for (const ShapeBezierpoint& p : points) {
        if (!compact)
            writebool(buffer, position, true);
        p.SaveToStream(buffer, position, end, compact);
    }
    endRecordWrite(buffer, start, position);
}

void ShapeBezierContour::OpenFromStream(DesignReader& in, int& position, int end, bool compact)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    closed = in.readbool(position);
    // The smallest size of an element goes along with the count. In the full form that is 1 byte,
    // because an absent point is nothing but its false flag.
    int n = in.elementCount(in.readlong(position), position, compact ? kCompactPointMin : 1);
    appendCount = 0;
    for (int i = 0; i < n && in.ok(); ++i) {
        if (!compact && !in.readbool(position))
            continue;
        ShapeBezierpoint p;
        p.OpenFromStream(in, position, end, compact);
        // A point whose read failed is dropped, while the points before it stay.
        if (in.ok())
            append(p);
    }
    in.endRecord(position, start, length);
}

void ShapeBezierPath::reset()
{
    contours.clear();
    storedCount = 0;
}

void ShapeBezierPath::draw_gl(PointAction& action, Parallelogram& parentBox)
{
    // An empty path leaves the parent box, the collected contours and the output untouched.
    if (contours.empty())
        return;
    if (action.action == kActionBounds)
        box.reset();
    // Emptied for each path, so that the contours added by the collect passes go to the output as
    // one entry per path. Without an output nothing is pushed.
    action.collected.reset();
    for (ShapeBezierContour& c : contours)
        c.draw_gl(action, box);
    if (!action.collected.contours.empty() && action.output)
        action.output->push_back(action.collected);
    if (action.action == kActionBounds)
        parentBox.update(box);
}

void ShapeBezierPath::SaveToStream(char* buffer, int& position, int& end, bool compact) const
{
    int start = beginRecordWrite(buffer, position);
    writelong(buffer, position, static_cast<int32_t>(contours.size()) - 1);
    for (const ShapeBezierContour& c : contours) {
        if (!compact)
            writebool(buffer, position, true);
        c.SaveToStream(buffer, position, end, compact);
    }
    endRecordWrite(buffer, start, position);
}

void ShapeBezierPath::OpenFromStream(DesignReader& in, int& position, int end, bool compact)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    // Keeps the raw stored number, one less than the count: 3 contours give 2. Loaded contours are
    // added behind those already held, so call reset first to replace them.
    storedCount = in.readlong(position);
    int n = in.elementCount(storedCount, position, compact ? 8 : 1);
    for (int i = 0; i < n && in.ok(); ++i) {
        if (!compact && !in.readbool(position))
            continue;
        ShapeBezierContour c;
        c.OpenFromStream(in, position, end, compact);
        if (in.ok())
            contours.push_back(c);
    }
    in.endRecord(position, start, length);
}
