// The GL drawing of whole paths: the scan-line fill of the closed contours, the outlines and the
// boxes of the selected contours.
#include "geometry2d/BezierPath.h"
#include "geometry2d/ContourStyle.h"
#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/polyFill.h"

namespace {

constexpr unsigned kFillerSide = 1024;

CIwFVec2 screenSize() { return CIwFVec2(float(SR3D::GetScreenWidth()), float(SR3D::GetScreenHeight())); }

float boxArea(const boundingBox& b) { return (b.max.x - b.min.x) * (b.max.y - b.min.y); }

}  // namespace

// Draws in layers: the fill of the closed contours, the outlines over it, then the boxes. A colour
// of 0 switches its layer off. Only a call with boxes set, on a path that has contours, refreshes
// selectionBox and hasSelection; other calls leave both as they were.
void BezierPath::draw(CIwFVec2 offset, float scale, ContourStyle& style, CIwFVec2 screen, bool boxes, float)
{
    if (contours.empty())
        return;

    if (style.fillColour != 0) {
        polyFill& poly = contourbuf::filler();
        if (!poly.isReady())
            poly.setup(kFillerSide, kFillerSide, nullptr);
        poly.clear();
        const CIwFVec2 size = poly.getSize();
        // Path units to raster pixels, for each axis: render() stretches the raster over the whole
        // screen, so a raster 1024 wide on a screen 512 wide at scale 1 gives k.x = 2.
        const CIwFVec2 k(size.x / screen.x * scale, size.y / screen.y * scale);
        for (BezierContour& c : contours) {
            if (!c.closed)
                continue;
            unsigned count = 0;
            boundingBox fillBox;
            // calcFill sets count for the points in the shared contourbuf::pfc() buffer, so they
            // must be handed over before the next contour's calcFill.
            c.calcFill(count, offset, k, 0.0f, fillBox);
            poly.polyPolysub(contourbuf::pfc(), int(count));
        }
        poly.render(CIwFVec2(0, 0), screen, style.fillColour);
    }

    if (style.lineColour != 0)
        for (BezierContour& c : contours)
            c.draw(offset, scale, style, screen, false, showAnchors != 0);

    if (!boxes)
        return;
    // Starts from an empty box, so that contours deselected since the last call no longer widen
    // it.
    selectionBox.reset();
    CIwMaterial frame;
    frame.SetColAmbient(0xFF333333u);
    SR3D::SetMaterial(&frame);
    hasSelection = 0;
    for (BezierContour& c : contours) {
        if (!c.selected)
            continue;
        selectionBox.grow(c.box);
        c.box.render(offset, scale);
        hasSelection = 1;
    }
    if (hasSelection) {
        frame.SetColAmbient(0xFF000000u);
        SR3D::SetMaterial(&frame);
        selectionBox.render(offset, scale);
    }
}

void BezierPath::draw()
{
    ContourStyle style;
    draw(CIwFVec2(0, 0), 1.0f, style, screenSize(), false, 0.0f);
}

void BezierPath::renderContour(int i, CIwFVec2 offset, ContourStyle& style)
{
    // The sign is tested first, because a negative index cast to size_t would become a huge one.
    if (i < 0 || size_t(i) >= contours.size())
        return;
    contours[size_t(i)].draw(offset, 1.0f, style, screenSize(), true, false);
}

// minArea is compared with the unscaled box, so scale does not change which contours are drawn: a
// box of 4 by 5 passes a minArea of 20 at any scale. selectionBox and hasSelection stay untouched.
void BezierPath::renderAboveArea(CIwFVec2 offset, float scale, float minArea, ContourStyle& style, bool boxes)
{
    for (BezierContour& c : contours)
        if (boxArea(c.box) >= minArea)
            c.draw(offset, scale, style, screenSize(), true, false);
    if (!boxes)
        return;
    CIwMaterial frame;
    frame.SetColAmbient(0xFF444444u);
    SR3D::SetMaterial(&frame);
    for (BezierContour& c : contours)
        if (c.selected && boxArea(c.box) >= minArea)
            c.box.render(offset, scale);
}

void BezierPath::drawToMemory(unsigned* pixels, unsigned width, unsigned height, CIwFVec2 offset, float scale,
                              ContourStyle& style)
{
    // An empty path returns before the filler is given the raster, so pixels keeps what it held.
    if (contours.empty())
        return;
    polyFill& poly = contourbuf::filler();
    poly.setup(width, height, pixels);
    poly.clear();
    if (style.lineColour != 0 || style.fillColour != 0) {
        for (BezierContour& c : contours) {
            unsigned count = 0;
            if (c.anchors.size() >= 2 && style.fillColour != 0) {
                boundingBox fillBox;
                c.calcFill(count, offset, CIwFVec2(scale, scale), style.width, fillBox);
            }
            poly.polyPolysub(contourbuf::pfc(), int(count));
        }
    }
    poly.render(CIwFVec2(0, 0), CIwFVec2(float(width), float(height)), style.fillColour);
    // The filler must not keep pointing at the caller's raster: the next screen fill would
    // write into it after the caller has freed it.
    poly.destroy();
}
