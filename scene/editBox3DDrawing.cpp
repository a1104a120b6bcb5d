// The edit box drawn each frame, once in the picking pass (every handle in a flat colour whose red
// byte is its id) and once visibly; and where a pointer meets the drag plane of a handle, which the
// drag steps turn into transforms.
#include <cmath>

#include "core/u3d.h"
#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/SRautoshape.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"
#include "model/SR3DsceneModelGroup.h"
#include "scene/editBox3D.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kReference = -800.0f;
// Handles are offered only on a box at least this large against the view distance.
constexpr float kMinRatio = 0.025f;
// How far the align buttons of the corner column and of the z row stand out from the box, in
// handle units: a little more than one picking tile (3.9 units wide).
constexpr float kAlignTileOffset = 4.5f;

void pickColour(uint32_t id) { glColor4ub(uint8_t(id), 0, 0, 255); }
void white() { glColor4ub(255, 255, 255, 255); }
void green() { glColor4ub(0, 255, 0, 255); }
void colour(const CIwColour& c) { glColor4ub(c.r, c.g, c.b, c.a); }

// Draws a filled handle in `face`, first its edge: the same triangles as lines a few pixels wide
// in `edge`, of which the fill then covers all but a rim around the shape.
template <class Draw>
void withEdge(const CIwColour& face, const CIwColour& edge, Draw draw)
{
    if (edge.a != 0) {
        colour(edge);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glLineWidth(3.0f);
        draw();
        glLineWidth(1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    colour(face);
    draw();
}

// The normal of the vertical plane that best faces the viewer.
CIwFVec3 bestVertPlane(const CIwFMat& view)
{
    const float t = view.getRotation().y;
    const bool sideways = (t > 0.785398f && t < 2.356194f) || (t > 3.926991f && t < 5.497787f);
    return sideways ? CIwFVec3(1, 0, 0) : CIwFVec3(0, 0, 1);
}

// A small cross of screen lines through p along R's axes of non-zero half-length.
void drawCross(CIwFVec3 p, const CIwFMat& view, const CIwFMat& R, CIwFVec3 half)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (half[axis] == 0.0f)
            continue;
        const CIwFVec3 along = R.GetRow(axis) * half[axis];
        const CIwFVec2 a = u3d::point3Dto2D(p - along, kReference, view, false);
        const CIwFVec2 b = u3d::point3Dto2D(p + along, kReference, view, false);
        rshapes::drawLine({ a.x, a.y, -100.0f }, { b.x, b.y, -100.0f });
    }
}

}  // namespace

editBox3D::DrawFrame editBox3D::frameOf(const bbox3d& selection, float k, const SR3DsceneModelGroup& group,
                                        const CIwFMat& view, bool ortho) const
{
    DrawFrame f;
    f.d = view.t.z;
    f.s = ortho ? f.d / kReference * 7.5f : f.d / kReference * k * 15.0f;
    const SR3DsceneModel* single = singleSelected(group);
    f.M = single ? single->modelMatrix : CIwFMat();
    f.R = f.M.getRotationMatrixNoScale();
    f.V = f.M * view;
    f.L = single ? single->modelBox : selection;
    const bbox3d B = scaledBox.bboxFromTbbox(f.R);
    f.W = B.max.x - B.min.x;
    f.H = B.max.y - B.min.y;
    f.D = B.max.z - B.min.z;
    f.cx = (selection.min.x + selection.max.x) / 2.0f;
    f.cz = (selection.min.z + selection.max.z) / 2.0f;
    f.y0 = selection.min.y;
    return f;
}

void editBox3D::trackPointer(uint32_t h, const CIwFVec2& at, const DrawFrame& f, const CIwFMat& view,
                             const CIwFVec3& offset, bool ortho)
{
    const bbox3d& L = f.L;
    const float xc = (L.min.x + L.max.x) / 2, zc = (L.min.z + L.max.z) / 2;
    // The plane each handle moves on, as it is drawn: the squares on the box's bottom (the height
    // square on the upright plane that best faces the viewer), the lift arrow on that upright plane
    // through the box's top, and each ring on its own plane through its centre.
    CIwFVec3 point;
    switch (h) {
    case SCALE_MIN_MIN: point = { L.min.x, L.min.y, L.min.z }; break;
    case SCALE_MAX_MIN: point = { L.max.x, L.min.y, L.min.z }; break;
    case SCALE_MIN_MAX: point = { L.min.x, L.min.y, L.max.z }; break;
    case SCALE_MAX_MAX: point = { L.max.x, L.min.y, L.max.z }; break;
    case SIDE_MIN_X: point = { L.min.x, L.min.y, zc }; break;
    case SIDE_MAX_X: point = { L.max.x, L.min.y, zc }; break;
    case SIDE_MIN_Z: point = { xc, L.min.y, L.min.z }; break;
    case SIDE_MAX_Z: point = { xc, L.min.y, L.max.z }; break;
    case HEIGHT:
        dragPoint = u3d::touchPoint2Dto3D(at, kReference, f.d, ortho, offset, view, f.R.RotateVec(bestVertPlane(f.V)),
                                          f.M.TransformVec({ xc, L.max.y, zc }), false);
        return;
    case LIFT:
        dragPoint = u3d::touchPoint2Dto3D(at, kReference, f.d, ortho, offset, view, bestVertPlane(view),
                                          { f.cx, f.y0 + f.H, f.cz }, false);
        return;
    case ROTATE_X:
    case ROTATE_Y:
    case ROTATE_Z: {
        const int axis = int(h - ROTATE_X);
        CIwFVec3 centre;
        if (h == ROTATE_Y)
            centre = f.M.TransformVec({ xc, L.min.y, zc });
        else if (h == ROTATE_X)
            centre = f.M.TransformVec({ L.min.x, L.min.y, zc });
        else
            centre = f.M.TransformVec({ xc, L.min.y, L.min.z });
        ringPoint[axis] = u3d::touchPoint2Dto3D(at, kReference, f.d, ortho, offset, view, f.R.GetRow(axis), centre,
                                                false);
        return;
    }
    default: return;
    }
    dragPoint = u3d::touchPoint2Dto3D(at, kReference, f.d, ortho, offset, view, f.R.RotateVec({ 0, 1, 0 }),
                                      f.M.TransformVec(point), false);
}

void editBox3D::beginDrag(uint32_t h, const CIwFVec2& at, const bbox3d& selection, float k,
                          SR3DsceneModelGroup& group, const CIwFMat& view, const CIwFVec3& offset, bool ortho)
{
    dragHandle = h;
    trackPointer(h, at, frameOf(selection, k, group, view, ortho), view, offset, ortho);
    lastDragPoint = dragPoint;
    for (int axis = 0; axis < 3; ++axis)
        lastRingPoint[axis] = ringPoint[axis];
    pointer = lastPointer = at;
    rotAngle = rotAccum = 0.0f;
    snapAccum = snapLast = CIwFVec3();
}

void editBox3D::follow(uint32_t h, const CIwFVec2& at, const bbox3d& selection, float k, SR3DsceneModelGroup& group,
                       const CIwFMat& view, const CIwFVec3& offset, bool ortho)
{
    lastDragPoint = dragPoint;
    for (int axis = 0; axis < 3; ++axis)
        lastRingPoint[axis] = ringPoint[axis];
    trackPointer(h, at, frameOf(selection, k, group, view, ortho), view, offset, ortho);
    pointer = at;
}

void editBox3D::draw(bbox3d& selection, CIwFVec3 rotation, float k, SR3DsceneModelGroup& group, CIwFMat& view,
                     CIwFVec2&, CIwFVec3& offset, bool ortho, bool picking, bool shift)
{
    // The quantities of this frame.
    SR3D::SetColStream(nullptr);
    SR3D::SetUVStream(nullptr);
    SR3D::SetNormStream(nullptr);
    SR3D::SetMaterial(nullptr);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const DrawFrame f = frameOf(selection, k, group, view, ortho);
    const float ratio = f.d != 0.0f ? selection.radius / -f.d : 0.0f;
    const bool single = singleSelected(group) != nullptr;
    const float a = single ? rotAngle : -rotAngle;
    const float step = rotStep[shift ? 1 : 0];
    float turn = rotation.y;
    if (turn > kTwoPi)
        turn -= kTwoPi;
    const int q = int(std::floor(turn / (kPi / 2)));
    glDisable(GL_CULL_FACE);

    // The outline, under the handles.
    if (!picking && tool != HIDDEN) {
        colour(handleColour);
        rshapes::drawPspBox(f.L.min, f.L.max, f.V, ortho);
    }
    // Handles cover the models.
    glDisable(GL_DEPTH_TEST);
    SR3D::Clear(GL_DEPTH_BUFFER_BIT);

    // The tool's handles; a box too small on screen leaves the rotation arrows out.
    const bool large = ratio >= kMinRatio;
    const CIwFVec3 liftAt(f.cx, f.y0 + f.H, f.cz);
    const CIwFMat identity;
    switch (tool) {
    case SELECT:
        if (picking) {
            drawScaleHandles(true, f, { 40 * k, 40 * k }, view, offset, ortho, large);
            if (large)
                drawRotArrows(rotation, true, f, 3.2f * f.s, 2 * f.s, 1.5f, 2.0f, f.s, a, step, view, offset, ortho);
            pickColour(LIFT);
            rshapes::drawArrow2D(liftAt, 5 * f.s, 3 * f.s, 0.5f * f.s, 3 * f.s, f.s, 0, view, identity, ortho);
        } else {
            if (large)
                drawRotArrows(rotation, false, f, 3.2f * f.s, 0.5f * f.s, 1.0f, 0.4f, f.s, a, step, view, offset, ortho);
            drawScaleHandles(false, f, { 20 * k, 20 * k }, view, offset, ortho, large);
            withEdge(dragHandle == LIFT ? CIwColour { 0, 255, 0, 255 } : handleColour, handleEdgeColour, [&] {
                rshapes::drawArrow2D(liftAt, 5 * f.s, 3 * f.s, 0.15f * f.s, 2.5f * f.s, 0.4f * f.s, 0, view, identity,
                                     ortho);
            });
        }
        break;
    case MIRROR: drawMirrorArrows(f, view, ortho, picking); break;
    case ALIGN:
        if (selectedCount >= 2)
            drawAlignButtons(f, q, view, ortho, picking);
        break;
    default: break;
    }
    // Culling back on for the rest of the frame.
    glEnable(GL_CULL_FACE);
}

void editBox3D::drawShape(const char* name, CIwFVec3 at, unsigned char code, uint32_t id, const DrawFrame& f,
                          const CIwFMat& view, bool ortho, bool picking) const
{
    const CIwFMat identity;
    shapes.draw(name, at, code, view, identity, f.s, ortho, picking ? id : 0u, !picking && id == dragHandle);
}

void editBox3D::drawMirrorArrows(const DrawFrame& f, const CIwFMat& view, bool ortho, bool picking) const
{
    struct Arrow {
        uint32_t id;
        CIwFVec3 at;
        unsigned char code;
    };
    const float midY = f.y0 + f.H / 2;
    const Arrow arrows[] = {
        { 24, { f.cx, f.y0 + f.H, f.cz }, 0 }, { 25, { f.cx, f.y0, f.cz }, 1 },
        { 23, { f.cx, midY, f.cz + f.D / 2 }, 4 }, { 22, { f.cx, midY, f.cz - f.D / 2 }, 5 },
        { 21, { f.cx + f.W / 2, midY, f.cz }, 8 }, { 20, { f.cx - f.W / 2, midY, f.cz }, 9 },
    };
    for (const Arrow& arrow : arrows)
        drawShape("MirrorArrow", arrow.at, arrow.code, arrow.id, f, view, ortho, picking);
}

void editBox3D::drawAlignButtons(const DrawFrame& f, int q, const CIwFMat& view, bool ortho, bool picking) const
{
    static const char* const kVisible[3] = { "LeftJustify", "CentreJustify", "RightJustify" };
    static const char* const kPicking[3] = { "LeftJustifyTouch", "CentreJustifyTouch", "RightJustifyTouch" };
    const bool inRange = q >= 0 && q <= 3;
    const int fx = inRange && (q == 1 || q == 2) ? 1 : 0;
    const int gz = inRange && (q == 2 || q == 3) ? 1 : 0;
    const float xFactor[4] = { 0.5f, -0.5f, -0.5f, 0.5f };
    const float zFactor[4] = { 0.5f, 0.5f, -0.5f, -0.5f };
    const unsigned char yCode[4] = { 6, 7, 7, 6 };
    const float half[2] = { 0.5f, -0.5f };
    // The column up the corner and the row along z stand one tile out from the box, so that their
    // end buttons do not cover the ends of the row along x (which then could not be clicked).
    const float out = kAlignTileOffset * f.s;
    const auto sign = [](float v) { return v < 0.0f ? -1.0f : 1.0f; };
    const float xf = inRange ? xFactor[q] : 0.5f, zf = inRange ? zFactor[q] : 0.5f;
    for (int i = 0; i < 3; ++i) {
        const char* name = picking ? kPicking[i] : kVisible[i];
        const float along = float(i - 1) / 2.0f;  // −½, 0, ½
        // Along x, on the side of the box that faces the viewer.
        drawShape(name, { f.cx + f.W * along, f.y0, f.cz + f.D * half[fx] }, static_cast<unsigned char>(4 + fx),
                  uint32_t(ALIGN_FIRST + i), f, view, ortho, picking);
        // Up the corner that faces the viewer.
        const float x = f.cx - f.W * xf - sign(xf) * out;
        const float z = f.cz + f.D * zf + sign(zf) * out;
        drawShape(name, { x, f.y0 + f.H * (along + 0.5f), z }, inRange ? yCode[q] : 4, uint32_t(ALIGN_FIRST + 3 + i),
                  f, view, ortho, picking);
        // Along z.
        drawShape(name, { f.cx + f.W * half[gz] + sign(half[gz]) * out, f.y0, f.cz + f.D * along },
                  static_cast<unsigned char>(8 + gz), uint32_t(ALIGN_FIRST + 6 + i), f, view, ortho, picking);
    }
}

void editBox3D::drawScaleHandles(bool picking, const DrawFrame& f, CIwFVec2 size, const CIwFMat&, const CIwFVec3&,
                                 bool ortho, bool showCorners)
{
    const bbox3d& L = f.L;
    const float xc = (L.min.x + L.max.x) / 2, zc = (L.min.z + L.max.z) / 2;
    struct Square {
        uint32_t id;
        CIwFVec3 at;
        bool corner;
    };
    const Square squares[] = {
        { 1, { L.min.x, L.min.y, L.min.z }, true }, { 2, { L.max.x, L.min.y, L.min.z }, true },
        { 4, { L.max.x, L.min.y, L.max.z }, true }, { 3, { L.min.x, L.min.y, L.max.z }, true },
        { 16, { L.min.x, L.min.y, zc }, true },     { 17, { L.max.x, L.min.y, zc }, true },
        { 18, { xc, L.min.y, L.min.z }, true },     { 19, { xc, L.min.y, L.max.z }, true },
        { 5, { xc, L.max.y, zc }, false },
    };
    const CIwFVec2 shown = picking ? size : size * 0.8f;
    for (const Square& square : squares) {
        if (square.corner && !showCorners)
            continue;
        if (picking) {
            pickColour(square.id);
        } else if (square.id == dragHandle) {
            green();
        } else {
            white();
        }
        rshapes::drawRect2D(square.at, shown, f.V, true, ortho);
    }
}

void editBox3D::drawRotArrows(CIwFVec3, bool picking, const DrawFrame& f, float size1, float size2, float span,
                              float size4, float e, float a, float step, const CIwFMat& view, const CIwFVec3&,
                              bool ortho)
{
    const bbox3d& L = f.L;
    const CIwFVec3 S = f.M.getScale();
    const float xc = (L.min.x + L.max.x) / 2, zc = (L.min.z + L.max.z) / 2;
    const float w = L.max.x - L.min.x, h = L.max.y - L.min.y, dz = L.max.z - L.min.z;
    struct Arrow {
        uint32_t id;
        unsigned short code;
        int axis;  // the axis index of the ring's plane normal: x 0, y 1, z 2
        CIwFVec3 at;
        float start, end;
        CIwFVec3 ringCentre;
        float radius;
    };
    const Arrow arrows[] = {
        { ROTATE_Y, 0, 1, f.M.TransformVec({ L.max.x, L.min.y, zc }) + f.R.GetRow(0) * 1.5f, -span, span,
          f.M.TransformVec({ xc, L.min.y, zc }), 0.5f * std::hypot(S.x * w, S.z * dz) },
        { ROTATE_X, 2, 0, f.M.TransformVec({ L.min.x, L.max.y, zc }) + f.R.GetRow(1) * 3.0f, 6.28f - span,
          6.28f + span, f.M.TransformVec({ L.min.x, L.min.y, zc }), 0.9f * std::hypot(S.y * h, S.z * dz) },
        { ROTATE_Z, 1, 2, f.M.TransformVec({ xc, L.max.y, L.min.z }) + f.R.GetRow(1) * 3.0f, 1.5708f - span,
          1.5708f + span, f.M.TransformVec({ xc, L.min.y, L.min.z }), 0.9f * std::hypot(S.x * w, S.y * h) },
    };
    for (const Arrow& arrow : arrows) {
        const auto drawArrows = [&] {
            rshapes::drawDblArrows2D(arrow.at, arrow.code, size1, size2, arrow.start, arrow.end, size4, e, view, f.R,
                                     ortho);
        };
        if (picking) {
            pickColour(arrow.id);
            drawArrows();
        } else if (arrow.id == dragHandle) {
            drawRing(arrow.code, arrow.ringCentre, arrow.radius, a, step, view, f.R, ortho);
            green();
            const CIwFVec3 half = arrow.axis == 1 ? CIwFVec3(3, 0, 3) : arrow.axis == 0 ? CIwFVec3(0, 3, 3)
                                                                                        : CIwFVec3(3, 3, 0);
            drawCross(arrow.ringCentre, view, f.R, half);
            withEdge(CIwColour { 0, 255, 0, 255 }, handleEdgeColour, drawArrows);
        } else {
            withEdge(handleColour, handleEdgeColour, drawArrows);
        }
    }
}

void editBox3D::drawRing(unsigned short code, CIwFVec3 c, float r, float a, float step, const CIwFMat& view,
                         const CIwFMat& R, bool ortho) const
{
    // The y ring lies on the box's bottom; the x and z rings stand a little off it.
    const bool yRing = code == 0;
    const float in = yRing ? r : r + 2, out = yRing ? r + 5 : r + 7;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(20, 100, 200, 128);
    rshapes::drawRotFan(c, 0, kTwoPi, in, out, 0, code, view, R, ortho);
    rshapes::drawRotFan(c, 0, kTwoPi, out - 0.4f, out, 0, code, view, R, ortho);
    rshapes::drawRotTags(c, 0, kTwoPi, in, out, step, code, view, R, ortho);
    // The swept sector of the angle turned so far, and tags at its ends.
    const float from = yRing ? -a : code == 1 ? kPi / 2 : 0.0f;
    const float to = yRing ? 0.0f : code == 1 ? a + kPi / 2 : a;
    const float inner = yRing ? 0.5f * r : 0.5f * r + 2;
    rshapes::drawRotFan(c, from, to, inner, yRing ? r + 6 : r + 8, 0, code, view, R, ortho);
    glColor4ub(20, 100, 200, 255);
    const float tagOut = yRing ? r + 7 : r + 9;
    const float sweep = std::fabs(to - from);
    rshapes::drawRotTags(c, from, to, inner, tagOut, sweep > 0 ? sweep : kTwoPi, code, view, R, ortho);
    glDisable(GL_BLEND);
}

void editBox3D::colbox(uint32_t id, CIwFVec3 a, CIwFVec3 b)
{
    idMaterial->SetColAmbient(uint8_t(id), 0, 0, 255);
    SR3D::SetMaterial(idMaterial.get());
    rshapes::drawBox((a + b) * 0.5f, (b - a) * 0.5f);
}
