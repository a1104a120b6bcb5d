#pragma once

#include <cstdint>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

// Immediate drawing of the editor's handles, markers and gizmos, one call per shape. Every call
// writes into the static buffers below, points the SR3D client arrays at them and draws at once,
// so the calls are not reentrant (main thread only, with the view's GL context current). No call
// sets a colour, material, line width or GL capability: the caller sets those first.
//
// Calls that take a matrix and an orthographic flag project their points themselves: q = p mapped
// by the matrix, and unless orthographic q.x and q.y are multiplied by −800 / q.z. Sizes given to
// such calls are therefore screen units that do not shrink with distance.
//
// Axis selectors: 0 the XZ plane (x then z), 1 the XY plane (x then y), 2 the YZ plane (y then z);
// anything above 2 draws nothing. Arcs are sampled every 0.02 radian from the start angle while
// below the end angle, plus one last sample at the end angle.
namespace rshapes {

inline constexpr int kBufferSize = 1000;

// Shared scratch buffers, overwritten from index 0 by every call. Every writer of binds stores i
// in entry i. A shape that would need more than kBufferSize vertices is cut to the buffer (the
// excess is dropped and logged once).
extern CIwFVec3 bverts[kBufferSize];
extern CIwFVec3 bnorms[kBufferSize];
extern uint32_t binds[kBufferSize];

// 0 .. 47: the index list of every fixed-size shape.
extern const uint32_t bindices[48];
// Unit-cube corners, four per face, faces −z, +x, +z, −x, −y, +y; and their outward normals.
extern const float cubeOffs[24][3];
extern const float cubeNorms[24][3];
// The letter glyph of text connectors: 12 outline points (counter 0-3, outer 4-11) and the 30
// indices of its ten filling triangles.
extern const float letterA[12][3];
extern const uint32_t ar[30];

// The scaler tables: 22 points of a square shaft and block head, long axis z, y and x.
extern const float xScaler[22][3];
extern const float yScaler[22][3];
extern const float zScaler[22][3];

// Projection.
CIwFVec3 point3D2D(CIwFVec3 p, const CIwFMat& m, bool orthographic);
CIwFVec3 point2Dto3D(CIwFVec2 p, const CIwFMat& m);

// Boxes. drawBox spans centre ± half size, with cube normals.
void drawBox(CIwFVec3 centre, CIwFVec3 halfSize);
void drawWireBox(CIwFVec3 min, CIwFVec3 max);
void drawTWireBox(CIwFVec3 min, CIwFVec3 max, const CIwFMat& m);
void drawPspBox(CIwFVec3 min, CIwFVec3 max, const CIwFMat& m, bool orthographic);

// Flat shapes. drawRect2D draws nothing for a point behind the eye (projected depth above 1).
void drawRect2D(CIwFVec3 point, CIwFVec2 size, const CIwFMat& m, bool filled, bool orthographic);
void drawQuad(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c, CIwFVec3 d, bool filled);
void fillRect(CIwFVec3 corner, CIwFVec2 size);
void drawTriangle(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c);
void drawL(CIwFVec3 corner, unsigned short axis, float inner, float outer);

// Lines. A thick line whose ends coincide in its plane has no direction and draws nothing.
void drawLine(CIwFVec3 a, CIwFVec3 b);
void drawLine2D(CIwFVec3 a, CIwFVec3 b, const CIwFMat& m, bool orthographic);
void drawThickLine(CIwFVec3 a, CIwFVec3 b, float halfWidth);
void drawThickLine2D(CIwFVec3 a, CIwFVec3 b, float halfWidth, unsigned short axis, const CIwFMat& m,
                     bool orthographic);

// Circles (in the XY plane at the centre's depth) and flat arcs.
void drawCirc(CIwFVec3 centre, float radius, float startAngle, float endAngle);
void fillCirc(CIwFVec3 centre, float radius, float startAngle, float endAngle);
void drawArc(CIwFVec3 centre, unsigned short axis, float radius1, float radius2, float startAngle, float endAngle);
void drawArc2(CIwFVec3 centre, unsigned short axis, float radius, float width, float startAngle, float endAngle,
              float headAngle, float headHalfWidth);

// What the snap marker reads of a connector: its size and whether it carries the letter glyph.
struct SnapMarker {
    float size = 0.5f;
    bool letter = false;
};

// The connector marker at an already projected position: a disc (filled) or ring of radius
// 8 × size × scale, and the letter glyph beside it when the letter flag is set.
void drawSnapPoint(const CIwFVec3& position, const SnapMarker& marker, float scale, bool filled);

// The same for the model core's connector, read through its size and box-marker (letter) fields,
// so this layer needs neither its header nor its library.
template<typename Connector>
    requires requires(const Connector& c) {
        float(c.size);
        bool(c.boxMarker);
    }
void drawSnapPoint(const CIwFVec3& position, const Connector& point, float scale, bool filled)
{
    drawSnapPoint(position, SnapMarker { float(point.size), bool(point.boxMarker) }, scale, filled);
}

// Gizmos. Calls taking a view and an orientation matrix place each local point L at
// orientation(L) + centre and project that through the view.

// Appends the two vertices of one cross-section of a curved band at `next` and advances it by 2.
// band: the width runs along the plane's normal; else along the radius.
void arcp(CIwFVec3 centre, float angle, float radius, float width, bool band, unsigned short axis,
          unsigned short& next, const CIwFMat& view, const CIwFMat& orientation, bool orthographic);
void drawArc2D(CIwFVec3 centre, bool band, unsigned short axis, float radius, float width, float startAngle,
               float endAngle, const CIwFMat& view, const CIwFMat& orientation, bool orthographic);
// A curved arrow with a pointed head at both ends; the shaft is half the shaft width wide.
void drawArcArrows2D(CIwFVec3 centre, bool band, unsigned short axis, float radius, float shaftWidth,
                     float startAngle, float endAngle, float headAngle, float headWidth, const CIwFMat& view,
                     const CIwFMat& orientation, bool orthographic);
// The arrow twice, band across and band along the radius, so it reads as solid from any side.
void drawDblArrows2D(CIwFVec3 centre, unsigned short axis, float radius, float shaftWidth, float startAngle,
                     float endAngle, float headAngle, float headWidth, const CIwFMat& view,
                     const CIwFMat& orientation, bool orthographic);
// The swept sector of the rotation dial between two radii; the angles in either order.
void drawRotFan(CIwFVec3 centre, float angle1, float angle2, float radius1, float radius2, float unused,
                unsigned short axis, const CIwFMat& view, const CIwFMat& orientation, bool orthographic);
// Radial ticks every step from the smaller angle, and one at the larger.
void drawRotTags(CIwFVec3 centre, float angle1, float angle2, float radius1, float radius2, float step,
                 unsigned short axis, const CIwFMat& view, const CIwFMat& orientation, bool orthographic);
// A straight square arrow along the local +y axis (axis 0 only).
void drawArrow2D(CIwFVec3 centre, float start, float shaftLength, float shaftHalfWidth, float headLength,
                 float headHalfWidth, unsigned short axis, const CIwFMat& view, const CIwFMat& orientation,
                 bool orthographic);
void drawArrow2(CIwFVec3 centre, float start, float shaftLength, float shaftHalfWidth, float headLength,
                float headHalfWidth, unsigned short axis, const CIwFMat& view, const CIwFMat& orientation,
                bool orthographic);
void createArrow(CIwFVec3 position, unsigned int axis, float size, float thickness);
void drawArrow(CIwFVec3 position, unsigned int axis, float size, float thickness);
void drawScaler(CIwFVec3 position, unsigned int axis, float size);

}  // namespace rshapes
