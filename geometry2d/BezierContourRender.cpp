// The GL drawing of one Bezier contour: its fill through the shared filler and its outline as a
// line or quad strip from the shared buffers.
#include "geometry2d/BezierContour.h"
#include "geometry2d/ContourStyle.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/polyFill.h"

namespace {

constexpr unsigned kFillerSide = 1024;
constexpr float kAnchorMarkerZ = 8.0f;

}  // namespace

// Draws the fill first, then the outline over it, then the optional anchor markers. A line colour
// of 0 ends the call after the fill, so it suppresses the markers too.
void BezierContour::draw(CIwFVec2 offset, float scale, ContourStyle& style, CIwFVec2 screenSize, bool fillNow,
                         bool showAnchors)
{
    if (anchors.size() < 2)
        return;

    if (style.fillColour != 0) {
        polyFill& poly = contourbuf::filler();
        if (fillNow) {
            // Only a fillNow call sets the filler up; an accumulating call on a filler that is not
            // ready skips the fill.
            if (!poly.isReady())
                poly.setup(kFillerSide, kFillerSide, nullptr);
            poly.clear();
        }
        // Without fillNow the polygon only accumulates: the path renders once after all contours.
        if (poly.isReady()) {
            const CIwFVec2 size = poly.getSize();
            unsigned pos = 0;
            boundingBox fillBox;
            // Maps screen units to filler units: a filler 1024 wide and a screen 512 wide double
            // every x at scale 1. The offset stays zero here because render applies it.
            calcFill(pos, CIwFVec2(0, 0), CIwFVec2(scale * size.x / screenSize.x, scale * size.y / screenSize.y), 0.0f,
                     fillBox);
            poly.polyPolysub(contourbuf::pfc(), int(pos));
            if (fillNow)
                poly.render(offset, screenSize, style.fillColour);
        }
    }

    if (style.lineColour == 0)
        return;
    style.pattern.reset();
    style.useLineMaterial();
    if (style.lineTextured) {
        if (style.lineTextureLength > 0.0f) {
            // If calcDistance gives 300 and the texture length is 50, the scale is 6, and dashPos
            // runs to about 50 along the outline.
            lineTextureScale = calcDistance(offset, scale) / style.lineTextureLength;
        } else {
            const CIwFVec2 t = style.getLineTextureSize();
            // Keeps the texture's proportions over the full line width: a 64 by 32 texture at
            // half-width 5 gives 2 * 5 * 2 = 20 units of line per texture unit.
            lineTextureScale = (t.x / t.y) * style.width * 2.0f;
        }
    }
    float dashPos = 0.0f;
    drawCount = 0;
    calcCoords(offset, scale, style, dashPos, lineTextureScale);
    SR3D::SetColStream(nullptr, 0);
    SR3D::SetUVStream(contourbuf::uv());
    SR3D::SetVertStream(contourbuf::xy(), int(drawCount));
    // The primitive must match what calcBezier wrote: vertex pairs for a thick line, single points
    // for zero width.
    SR3D::DrawPrims(style.width > 0.0f ? GL_QUAD_STRIP : GL_LINE_STRIP, nullptr, int(drawCount));
    SR3D::Flush();

    if (!showAnchors)
        return;
    // Markers overwrite the start of the vertex buffer already set as the stream, so the outline
    // is flushed before them and each marker before the next.
    CIwFVec3* xy = contourbuf::xy();
    for (const CIwFVec2& a : anchors) {
        const CIwFVec2 c = a * scale + offset;
        // The 2 unit margin is added after scaling, so markers keep their size at any zoom. The
        // fifth point repeats the first to close the square.
        xy[0] = CIwFVec3(c.x - 2, c.y - 2, kAnchorMarkerZ);
        xy[1] = CIwFVec3(c.x + 2, c.y - 2, kAnchorMarkerZ);
        xy[2] = CIwFVec3(c.x + 2, c.y + 2, kAnchorMarkerZ);
        xy[3] = CIwFVec3(c.x - 2, c.y + 2, kAnchorMarkerZ);
        xy[4] = CIwFVec3(c.x - 2, c.y - 2, kAnchorMarkerZ);
        SR3D::DrawPrims(GL_LINE_STRIP, nullptr, 5);
        SR3D::Flush();
    }
}

void BezierContour::draw(float width, unsigned int lineColour)
{
    ContourStyle style(0, lineColour, width);
    draw(CIwFVec2(0, 0), 1.0f, style, CIwFVec2(float(SR3D::GetScreenWidth()), float(SR3D::GetScreenHeight())), false,
         false);
}

void BezierContour::drawSelectBox(CIwFVec2 offset, float scale) { box.render(offset, scale); }
