// The scene's camera: the view matrix and projection, the light, the named views, zoom, fitting,
// panning and the animation that every programmed view change runs through; and the drag planes
// and directions that follow the view.
#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "core/u3d.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"
#include "model/BoxUtil.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kNear = 10.0f;
constexpr float kFar = 2500.0f;
constexpr float kMinDistance = -800.0f;  // relative zoom steps stay within these
constexpr float kMaxDistance = -20.0f;
constexpr float kFrameMargin = 1.25f;  // a framed sphere spans 1 / 1.25 of the view's smaller side

// Pitch and yaw of the named views; roll is 0 for all.
struct NamedView {
    float pitch;
    float yaw;
};
constexpr NamedView kNamedViews[] = {
    { 0, 0 },                          // 1 front
    { 0, kHalfPi },                    // 2 right
    { 0, kPi },                        // 3 back
    { 0, 3 * kHalfPi },                // 4 left
    { kHalfPi, 0 },                    // 5 top
    { 3 * kHalfPi, -kPi },             // 6 bottom
    { kPi / 4, -kPi / 4 },             // 7 corners
    { kPi / 4, kPi / 4 },              // 8
    { kPi / 4, -3 * kPi / 4 },         // 9
    { kPi / 4, 3 * kPi / 4 },          // 10
    { kPi / 4, 0 },                    // 11 tilted front
};

// After a full turn the camera goes the short way round.
float shortWay(float current, float target)
{
    return current - target > (target + kTwoPi) - current ? target + kTwoPi : target;
}

float blend(float from, float to, float t) { return from + (to - from) * t; }

}  // namespace

float SRscene::wrapTurn(float a)
{
    if (a < 0.0f)
        return a + kTwoPi;
    if (a >= kTwoPi)
        return a - kTwoPi;
    return a;
}

uint64_t SRscene::now() { return sui::Engine::clock().now(); }

void SRscene::setSceneMatrix()
{
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    pitchMatrix = CIwFMat({ 1, 0, 0 }, { 0, cp, sp }, { 0, -sp, cp });
    yawMatrix = CIwFMat({ cy, 0, sy }, { 0, 1, 0 }, { -sy, 0, cy });
    panMatrix = CIwFMat::translation(pan);
    // Panned first, then turned about y, then about x; the camera sits behind that.
    viewMatrix = panMatrix * yawMatrix * pitchMatrix;
    viewMatrix.t += CIwFVec3(cameraOffset.x, cameraOffset.y, cameraDistance);
}

float SRscene::orthographicScale(float distance, int width, int height)
{
    float s = distance / -1600.0f;
    if (width > 0 && s * float(width) < 2.0f)
        s = 2.0f / float(width);
    if (height > 0 && s * float(height) < 2.0f)
        s = 2.0f / float(height);
    return s;
}

void SRscene::setProjection()
{
    if (!orthographic) {
        SR3D::SetFarZNearZ(kFar, kNear);
        SR3D::SetPerspMul(800.0f);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        return;
    }
    const float w = float(viewport[2]), h = float(viewport[3]);
    const float s = orthographicScale(cameraDistance, viewport[2], viewport[3]);
    SR3D::SetOrtho(-w * s, w * s, -h * s, h * s, kNear, kFar);
}

bool SRscene::shownModelsBox(CIwFVec2& low, CIwFVec2& high) const
{
    const float halfW = float(viewport[2]) / 2.0f, halfH = float(viewport[3]) / 2.0f;
    if (halfW <= 0.0f || halfH <= 0.0f)
        return false;
    // The corners as the frame projects them, in pixels from the view's centre: the perspective
    // divides by depth as the overlay does, the orthographic view scales by its zoom.
    const float perPixel = orthographic ? 2.0f * orthographicScale(cameraDistance, viewport[2], viewport[3]) : 1.0f;
    bool any = false;
    for (const SR3DsceneModel& model : models.models) {
        const bool measured = model.hasMesh() || model.modelType == SR3DsceneModel::TYPE_GROUP
                              || model.modelType == SR3DsceneModel::TYPE_TEXT
                              || model.modelType == SR3DsceneModel::TYPE_DISPLAY;
        bbox3d world;
        if (model.isShown() && measured)
            boxutil::grow(world, model.modelBox, model.modelMatrix * models.modelMatrix);
        if (boxutil::isEmpty(world))
            continue;
        // Each model on its own, clipped to the view: two models apart leave the space between
        // them free, and a model outside the view takes none of it.
        CIwFVec2 a(halfW, halfH), b(-halfW, -halfH);
        bool roundTheEye = false;
        for (int corner = 0; corner < 8 && !roundTheEye; ++corner) {
            const CIwFVec3 p((corner & 1) ? world.max.x : world.min.x, (corner & 2) ? world.max.y : world.min.y,
                             (corner & 4) ? world.max.z : world.min.z);
            const CIwFVec3 q = rshapes::point3D2D(p, viewMatrix, orthographic);
            // A corner at or behind the eye: the model reaches round the viewer and may fill the view.
            roundTheEye = !orthographic && q.z > -1.0f;
            a = CIwFVec2(std::min(a.x, q.x / perPixel), std::min(a.y, q.y / perPixel));
            b = CIwFVec2(std::max(b.x, q.x / perPixel), std::max(b.y, q.y / perPixel));
        }
        if (roundTheEye) {
            a = CIwFVec2(-halfW, -halfH);
            b = CIwFVec2(halfW, halfH);
        }
        a = CIwFVec2(std::max(a.x, -halfW), std::max(a.y, -halfH));
        b = CIwFVec2(std::min(b.x, halfW), std::min(b.y, halfH));
        if (a.x >= b.x || a.y >= b.y)
            continue;
        low = any ? CIwFVec2(std::min(low.x, a.x), std::min(low.y, a.y)) : a;
        high = any ? CIwFVec2(std::max(high.x, b.x), std::max(high.y, b.y)) : b;
        any = true;
    }
    return any;
}

void SRscene::setLighting()
{
    const float ambient[4] = { 0, 0, 0, 1 };
    const float diffuse[4] = { 1, 1, 1, 1 };
    const float specular[4] = { 0.8f, 0.8f, 0.8f, 1 };
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

SRscene::CameraPose SRscene::currentPose() const
{
    return { { pitch, yaw, roll }, { cameraOffset.x, cameraOffset.y, cameraDistance }, pan };
}

void SRscene::startTween(CameraPose target, bool ortho, unsigned int ms, bool turnShortWay)
{
    tweenFrom = currentPose();
    tweenOrthographic = ortho;
    if (turnShortWay) {
        target.angles.x = shortWay(pitch, target.angles.x);
        target.angles.y = shortWay(yaw, target.angles.y);
        if ((kTwoPi + target.angles.z) - roll < roll - target.angles.z)
            target.angles.z += kTwoPi;
    }
    tweenTo = target;
    startTweening(1, ms);
}

void SRscene::startTweening(int state, unsigned int ms)
{
    tweenState = state;
    tweenStart = now();
    tweenEnd = tweenStart + ms;
}

void SRscene::tween()
{
    if (tweenState == 0)
        return;
    const uint64_t t = now();
    if (t <= tweenEnd && tweenEnd > tweenStart) {
        const float f = float(t - std::min(t, tweenStart)) / float(tweenEnd - tweenStart);
        pitch = blend(tweenFrom.angles.x, tweenTo.angles.x, f);
        yaw = blend(tweenFrom.angles.y, tweenTo.angles.y, f);
        roll = blend(tweenFrom.angles.z, tweenTo.angles.z, f);
        cameraDistance = blend(tweenFrom.camera.z, tweenTo.camera.z, f);
        pan = tweenFrom.pan + (tweenTo.pan - tweenFrom.pan) * f;
        return;
    }
    pitch = tweenTo.angles.x;
    yaw = tweenTo.angles.y;
    roll = tweenTo.angles.z;
    cameraOffset = CIwFVec2(tweenTo.camera.x, tweenTo.camera.y);
    cameraDistance = tweenTo.camera.z;
    pan = tweenTo.pan;
    yaw = wrapTurn(yaw);
    pitch = wrapTurn(pitch);
    tweenState = 0;
    // The projection switches when the turn has ended, not when it starts.
    orthographic = tweenOrthographic;
}

void SRscene::rotateScene(unsigned short view, bool ortho)
{
    CameraPose target = currentPose();
    if (view >= 1 && view <= std::size(kNamedViews)) {
        const NamedView& named = kNamedViews[view - 1];
        target.angles = CIwFVec3(named.pitch, named.yaw, 0.0f);
    }
    startTween(target, ortho, 300, true);
    viewCode = view;
}

void SRscene::tweenSceneTo(CIwFVec3 angles, CIwFVec3 camera, CIwFVec3 panTo, bool ortho, unsigned int ms)
{
    startTween({ angles, camera, panTo }, ortho, ms, true);
}

void SRscene::zoom(float value, bool relative, bool animate)
{
    float distance;
    if (relative) {
        distance = std::clamp(cameraDistance + value, kMinDistance, kMaxDistance);
        zoomPercent = 0;
    } else {
        // A factor of zero or less has no distance; such a request changes nothing.
        if (!(value > 0.0f) || !std::isfinite(value))
            return;
        distance = kDefaultDistance / value;
        zoomPercent = int32_t(value * 100.0f);
    }
    if (!animate) {
        cameraDistance = distance;
        return;
    }
    CameraPose target = currentPose();
    target.camera.z = distance;
    startTween(target, orthographic, 100, true);
}

void SRscene::fitZoomToView()
{
    // From now on the zoom follows the viewport size.
    zoomPercent = -1;
    // The height to show: a fixed frame, or more for tall models.
    models.calcBounds(false, pool);
    float h = 120.00001f;
    const bbox3d& bounds = models.box;
    if (bounds.min.x <= bounds.max.x && bounds.max.y > 50.0f)
        h = bounds.max.y * 2.4f;
    // Kept per pixel of the smaller viewport side, so a resize keeps the fit.
    fitDistance = std::sqrt(h * h + 28800.0f) * -800.0f * 0.8f;
    // Tween to the fitted distance.
    const int side = std::min(viewport[2], viewport[3]);
    CameraPose target { viewAngles(), { 0, 0, side > 0 ? fitDistance / float(side) : cameraDistance }, {} };
    startTween(target, orthographic, 300, true);
}

float SRscene::fitDistanceFor(float radius) const
{
    const int side = std::min(viewport[2], viewport[3]);
    if (side <= 0 || !(radius > 0.0f))
        return cameraDistance;
    // Half the smaller side seen from the reference distance, narrowed by the margin: the sphere
    // touches that cone. Orthographic views show as much at the same distance.
    const float t = float(side) / 2.0f / -kReferenceDistance / kFrameMargin;
    float d = radius * std::sqrt(1.0f + t * t) / t;
    // Never through the near plane, and not beyond the far one when it can be helped.
    d = std::max(d, radius + 2.0f * kNear);
    d = std::min(d, std::max(kFar - radius, radius + 2.0f * kNear));
    return -d;
}

void SRscene::frameModels(size_t first)
{
    bbox3d box;
    for (size_t i = first; i < models.models.size(); ++i) {
        const SR3DsceneModel& m = models.models[i];
        if (m.isShown() && !boxutil::isEmpty(m.box))
            boxutil::grow(box, m.box);
    }
    if (boxutil::isEmpty(box))
        return;
    if (std::min(viewport[2], viewport[3]) <= 0) {
        pendingFrame = box;
        return;
    }
    applyFrame(box, 300);
}

void SRscene::applyFrame(bbox3d box, unsigned int ms)
{
    pendingFrame.init();
    const float radius = (box.max - box.min).GetLength() / 2.0f;
    CameraPose target { viewAngles(), { 0, 0, std::min(kDefaultDistance, fitDistanceFor(radius)) }, -box.centre() };
    zoomPercent = 0;
    if (ms == 0) {
        cameraOffset = CIwFVec2(target.camera.x, target.camera.y);
        cameraDistance = target.camera.z;
        pan = target.pan;
        return;
    }
    startTween(target, orthographic, ms, true);
}

void SRscene::zoomToSelection()
{
    const bbox3d& selection = editBox.box;
    if (selection.min.x > selection.max.x || models.getSelectedCount() == 0)
        return;
    editBoxSelectSelection(false);
    const CIwFVec3 diagonal = editBox.scaledBox.max - editBox.scaledBox.min;
    const float d = diagonal.GetLength();
    CameraPose target = currentPose();
    // The selection's bounding sphere fits the view with a margin.
    target.camera.z = fitDistanceFor(d / 2.0f);
    // The edit box's centre is the selection's centre in the scene, also for one model, whose
    // scaled box lies in the model's own frame.
    target.pan = -editBox.centre;
    startTween(target, orthographic, 400, true);
    zoomPercent = 0;
}

void SRscene::centraliseView()
{
    startTween({ viewAngles(), { 0, 0, kDefaultDistance }, {} }, orthographic, 300, true);
    zoomPercent = 0;
}

void SRscene::panScene(CIwFVec2 delta)
{
    // The screen movement turned back into the scene at the scale of the current zoom, so the scene
    // follows the pointer.
    const float k = cameraDistance / kReferenceDistance;
    const CIwFVec3 v(delta.x, delta.y, 0.0f);
    pan += CIwFVec3(viewMatrix.GetRow(0) * v, viewMatrix.GetRow(1) * v, viewMatrix.GetRow(2) * v) * k;
}

void SRscene::toggleWireframe()
{
    solidShown = wireframeShown;
    wireframeShown = !wireframeShown;
}

void SRscene::toggleSolid()
{
    solidShown = wireframeShown ? !solidShown : true;
}

void SRscene::choosePlane(CIwFVec3 angles)
{
    const float p = angles.x, w = angles.y;
    const CIwFVec3 up(0, 1, 0), alongX(1, 0, 0), alongZ(0, 0, 1);
    // A vertical plane facing the side of the view nearer to the camera.
    const auto facingSide = [&] {
        const bool sideways = (w > kPi / 4 && w < 3 * kPi / 4) || (w > 5 * kPi / 4 && w < 7 * kPi / 4);
        return std::pair { up, sideways ? alongZ : alongX };
    };
    dragPlaneView = 0;
    std::pair<CIwFVec3, CIwFVec3> plane;
    if (req(p, 0) && req(w, 0)) {
        dragPlaneView = 1;
        plane = { up, alongX };
    } else if (req(p, 0) && req(w, kHalfPi)) {
        dragPlaneView = 2;
        plane = { up, alongZ };
    } else if (req(p, 0) && req(w, kPi)) {
        dragPlaneView = 3;
        plane = { up, alongX };
    } else if (req(p, 0) && req(w, 3 * kHalfPi)) {
        dragPlaneView = 4;
        plane = { up, alongZ };
    } else if (req(p, 0)) {
        // Level but turned off the axes: the vertical plane facing the nearer side, so the pointer
        // still lands on a plane.
        plane = facingSide();
    } else if (req(p, kHalfPi) && req(w, 0)) {
        dragPlaneView = 5;
        plane = { alongX, alongZ };
    } else if (req(p, 3 * kHalfPi) && req(w, kPi)) {
        dragPlaneView = 6;
        plane = { alongX, alongZ };
    } else if (p < 0.2f || p > 6.0831857f || touchId == 5 || touchId == 6) {
        plane = facingSide();
    } else {
        const bool quarter = w == kHalfPi || w == 3 * kHalfPi;
        plane = quarter ? std::pair { alongX, alongZ } : std::pair { alongZ, alongX };
    }
    dragPlaneNormal = u3d::unitNormal(plane.first, CIwFVec3(), plane.second);
    dragPlanePoint = plane.first;
}

void SRscene::calcDragBase(const bbox3d& box)
{
    const CIwFVec3 c = box.centre();
    const CIwFVec2 bottom = u3d::point3Dto2D({ c.x, box.min.y, c.z }, kReferenceDistance, viewMatrix, orthographic);
    const CIwFVec2 top = u3d::point3Dto2D({ c.x, box.max.y, c.z }, kReferenceDistance, viewMatrix, orthographic);
    // A box seen almost edge-on gives no usable height: grab it at its bottom.
    float d = top.y - bottom.y;
    if (d < 10.0f)
        d = 10000.0f;
    dragBase = CIwFVec3(0, (box.max.y - box.min.y) * (pointer.y - bottom.y) / d, 0);
}

CIwFVec3 SRscene::closestAngle(const CIwFVec3& v) const
{
    float a = yaw + kPi / 4;
    if (a > kTwoPi)
        a -= kTwoPi;
    const float q = std::floor(2.0f * a / kPi);
    const float angle = q * -kHalfPi;
    SDL_Log("Quadrant: %f, %f,%f,%f", double(angle), double(v.x), double(v.y), double(v.z));
    const float c = std::cos(angle), s = std::sin(angle);
    return { v.x * c - v.z * s, v.y, v.x * s + v.z * c };
}

CIwFVec3 SRscene::closestPlane(const CIwFVec3& v) const
{
    switch (u3d::nearestQuadrant(viewAngles())) {
    case 0:
    case 2: return { v.x, v.y, 0 };
    case 1:
    case 3: return { 0, v.y, v.z };
    case 4: return { v.x, 0, v.z };
    default: return v;
    }
}
