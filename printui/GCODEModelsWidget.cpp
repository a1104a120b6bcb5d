#include "printui/GCODEModelsWidget.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "app/DesignScreen.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "printing/GCODEModelsContainer.h"
#include "printui/AnimatedGCODEPreviewControls.h"
#include "scene/SR3Dcanvas.h"
#include "scene/grid3d.h"
#include "sui/Engine.h"
#include "sui/Screen.h"

namespace {

// The preview's own bed grid before the print panel gives it the selected printer's bed.
constexpr CIwFVec2 kGridDivisions { 100.0f, 100.0f };
constexpr CIwFVec2 kGridSpacing { 5.0f, 5.0f };
constexpr uint32_t kGridColour = 0xFF222222;
constexpr uint32_t kDivColour = 0x00000000;
constexpr uint32_t kRimColour = 0xFF888888;
constexpr uint32_t kBrimColour = 0xFF0000FF;

constexpr float kStartPitch = -0.8f;
constexpr float kStartDistance = -80.0f;
// Pixels per unit of view-space slope: how far the perspective spreads the view.
constexpr float kPerspectiveMultiplier = 800.0f;
// A quarter turn's cosine as single-precision arithmetic leaves it.
constexpr float kQuarterCos = 7.54979e-08f;

}  // namespace

GCODEModelsWidget::GCODEModelsWidget()
    : grid(std::make_shared<grid3d>(0, CIwFVec3(0, 0, 0), CIwFVec3(65, 65, 130), kGridDivisions, kGridSpacing,
                                    kGridColour, kDivColour, kRimColour, kBrimColour))
{
    updateCurrentRotation();
    addListener(sui::EventCode::Release, &GCODEModelsWidget::onReleaseEvent, this);
    addListener(sui::EventCode::Move, &GCODEModelsWidget::onDragEvent, this);
    addListener(sui::EventCode::Wheel, &GCODEModelsWidget::onZoomEvent, this);
}

GCODEModelsWidget::~GCODEModelsWidget()
{
    grid.reset();
    gcodeContainer.reset();
}

void GCODEModelsWidget::init(DesignScreen* screen)
{
    designScreen = screen;
    previewControls = dynamic_cast<AnimatedGCODEPreviewControls*>(findWidgetByName("GCODEpreviewControls").get());
    if (previewControls)
        previewControls->init(screen);
}

// ---- pointer ----

void GCODEModelsWidget::onDragEvent(sui::Event& event)
{
    static_cast<GCODEModelsWidget*>(event.data)->onDrag(static_cast<sui::TouchEvent&>(event));
}

void GCODEModelsWidget::onReleaseEvent(sui::Event& event)
{
    static_cast<GCODEModelsWidget*>(event.data)->onRelease(static_cast<sui::TouchEvent&>(event));
}

void GCODEModelsWidget::onZoomEvent(sui::Event& event)
{
    static_cast<GCODEModelsWidget*>(event.data)->onZoom(static_cast<sui::TouchEvent&>(event));
}

bool GCODEModelsWidget::onDrag(sui::TouchEvent& event)
{
    const float x = float(event.x);
    const float y = float(event.y);
    // Right button: orbit at 1/50 radian per pixel; the first step of a drag only takes the point.
    if (event.buttons & SDL_BUTTON_RMASK) {
        if (!dragging) {
            dragging = true;
            lastPointer = { x, y };
        }
        const float dx = (x - lastPointer.x) / 50.0f;
        const float dy = (y - lastPointer.y) / 50.0f;
        yaw -= dx;
        pitch -= dy;
        lastPointer = { x, y };
        if (dx != 0.0f || dy != 0.0f)
            updateCurrentRotation();
    }
    // Middle button: pan, faster the farther the camera is.
    if (event.buttons & SDL_BUTTON_MMASK) {
        if (!dragging) {
            dragging = true;
            lastPointer = { x, y };
        }
        updateCurrentRotation();
        const float k = cameraDistance / -800.0f;
        pan.x += (x - lastPointer.x) * k;
        pan.y += (lastPointer.y - y) * k;
        lastPointer = { x, y };
    }
    return true;
}

bool GCODEModelsWidget::onRelease(sui::TouchEvent&)
{
    dragging = false;
    return true;
}

bool GCODEModelsWidget::onZoom(sui::TouchEvent& event)
{
    cameraDistance += event.value * 20.0f;
    return true;
}

// ---- camera and grid ----

void GCODEModelsWidget::updateCurrentRotation()
{
    // The yaw about Y followed by the pitch about X, rows the images of the axes.
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    viewMatrix.SetRow(0, { cy, sy * sp, sy * cp });
    viewMatrix.SetRow(1, { 0.0f, cp, -sp });
    viewMatrix.SetRow(2, { -sy, cy * sp, cy * cp });
    viewMatrix.t = { 0.0f, 0.0f, 0.0f };
}

void GCODEModelsWidget::resetRotation()
{
    pitch = kStartPitch;
    yaw = 0.0f;
    pan = { 0.0f, 0.0f, 0.0f };
    cameraDistance = kStartDistance;
    framedContainer.reset();
    framed = false;
    updateCurrentRotation();
}

void GCODEModelsWidget::frameToolPath(int vw, int vh)
{
    if (!grid || vw <= 0 || vh <= 0)
        return;
    // The view turns about the bed's origin: the tool path lies within this far of it.
    float radius = 0.0f;
    if (gcodeContainer) {
        std::lock_guard<std::mutex> hold(gcodeContainer->lock);
        for (const GCODEModel& chunk : gcodeContainer->chunks)
            for (const CIwFVec3& v : chunk.vertices)
                radius = std::max(radius, (v - grid->origin).GetLength());
    }
    // Nothing to show: the bed, drawn around the same point, takes its place.
    if (radius <= 0.0f)
        radius = grid->isRound() ? grid->size.x : 0.5f * std::hypot(grid->size.x, grid->size.y);
    // A ball of that radius fits a view whose narrower half-side sees tan(a) = half / perspective
    // multiplier when it is at radius / sin(a); a little margin keeps it off the edges.
    constexpr float kMargin = 1.05f;
    const float half = 0.5f * float(std::min(vw, vh));
    const float sine = std::sin(std::atan(half / kPerspectiveMultiplier));
    if (!std::isfinite(radius) || sine <= 0.0f)
        return;
    cameraDistance = std::min(kStartDistance, -radius / sine * kMargin);
}

bool GCODEModelsWidget::measureToolPath(CIwFVec3& low, CIwFVec3& high) const
{
    if (!gcodeContainer)
        return false;
    ToolPathBox& box = toolPathBox;
    if (box.container != gcodeContainer.get() || box.vertices != gcodeContainer->totalVertexCount) {
        box = ToolPathBox { gcodeContainer.get(), gcodeContainer->totalVertexCount, false, {}, {} };
        std::lock_guard<std::mutex> hold(gcodeContainer->lock);
        for (const GCODEModel& chunk : gcodeContainer->chunks)
            for (const CIwFVec3& v : chunk.vertices) {
                box.low = box.any ? CIwFVec3(std::min(box.low.x, v.x), std::min(box.low.y, v.y), std::min(box.low.z, v.z)) : v;
                box.high = box.any ? CIwFVec3(std::max(box.high.x, v.x), std::max(box.high.y, v.y), std::max(box.high.z, v.z)) : v;
                box.any = true;
            }
    }
    low = box.low;
    high = box.high;
    return box.any;
}

bool GCODEModelsWidget::workShown(CIwFVec2& topLeft, CIwFVec2& bottomRight) const
{
    CIwFVec3 low, high;
    const float halfW = size.x * 0.5f, halfH = size.y * 0.5f;
    if (!grid || halfW <= 0.0f || halfH <= 0.0f || !measureToolPath(low, high))
        return false;
    // The tool path's matrix as draw() makes it: the view turned from G-code's Z-up to Y-up, the
    // bed's origin where the grid's centre is drawn.
    CIwFMat swap;
    swap.SetRow(0, { 1.0f, 0.0f, 0.0f });
    swap.SetRow(1, { 0.0f, kQuarterCos, -1.0f });
    swap.SetRow(2, { 0.0f, 1.0f, kQuarterCos });
    swap.t = { 0.0f, 0.0f, 0.0f };
    CIwFMat toolPath = swap * viewMatrix;
    toolPath.t = CIwFVec3(pan.x, pan.y, cameraDistance + pan.z);
    toolPath.t = toolPath.t - toolPath.RotateVec(grid->origin);
    // The corners in pixels from the view's centre, y up, as the perspective projects them.
    CIwFVec2 a(halfW, halfH), b(-halfW, -halfH);
    for (int corner = 0; corner < 8; ++corner) {
        const CIwFVec3 p((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z);
        const CIwFVec3 q = toolPath.TransformVec(p);
        // A corner at or behind the eye: the tool path reaches round the viewer and may fill the view.
        if (q.z > -1.0f) {
            a = CIwFVec2(-halfW, -halfH);
            b = CIwFVec2(halfW, halfH);
            break;
        }
        const float f = kPerspectiveMultiplier / -q.z;
        a = CIwFVec2(std::min(a.x, q.x * f), std::min(a.y, q.y * f));
        b = CIwFVec2(std::max(b.x, q.x * f), std::max(b.y, q.y * f));
    }
    a = CIwFVec2(std::max(a.x, -halfW), std::max(a.y, -halfH));
    b = CIwFVec2(std::min(b.x, halfW), std::min(b.y, halfH));
    if (a.x >= b.x || a.y >= b.y)
        return false;
    // The view is nested in the print side's panels: its place in the window is where it was drawn.
    const CIwFVec2 centre = screenPos + size * 0.5f;
    topLeft = CIwFVec2(centre.x + a.x, centre.y - b.y);
    bottomRight = CIwFVec2(centre.x + b.x, centre.y - a.y);
    return true;
}

void GCODEModelsWidget::clearModels()
{
    if (gcodeContainer)
        gcodeContainer->clear();
    // Nothing is left to play until a bed's tool path is shown again.
    if (previewControls)
        previewControls->visibility = sui::Hidden;
}

void GCODEModelsWidget::newGrid(unsigned int mode, CIwFVec3 origin, CIwFVec3 size)
{
    const std::array<uint32_t, 4> style = bedStyle();
    grid = std::make_shared<grid3d>(mode, origin, size, kGridDivisions, kGridSpacing, style[0], style[1], style[2],
                                    style[3]);
    framed = false;
}

std::array<uint32_t, 4> GCODEModelsWidget::bedStyle() const
{
    if (const SR3Dcanvas* view = designScreen ? designScreen->canvasWidget : nullptr)
        return { view->gridColour.Get(), view->gridDivColour.Get(), view->gridRimColour.Get(),
                 view->gridBrimColour.Get() };
    if (grid)
        return { grid->gridColour, grid->divColour, grid->rimColour, grid->brimColour };
    return {};
}

// ---- playback ----

void GCODEModelsWidget::pauseGCODEpreviewControls()
{
    if (previewControls)
        previewControls->setPaused(true);
}

void GCODEModelsWidget::setGCODEpreviewControlsValue(float value)
{
    if (previewControls)
        previewControls->setValue(value);
}

void GCODEModelsWidget::updateGCODEpreviewControlsValue()
{
    const uint64_t now = sui::Engine::clock().now();
    // A tool path without moving time (empty or failed G-code) has nothing to play: advancing by
    // a division by zero would leave the bar at infinity or not a number for good.
    if (lastAdvanceTime != 0 && gcodeContainer && previewControls && gcodeContainer->shownTime() > 0.0) {
        const double elapsed = double(now - lastAdvanceTime);
        const float step = float(elapsed / (gcodeContainer->shownTime() * 1000.0) * double(previewControls->playBackSpeed));
        previewControls->setValue(previewControls->getValue() + step);
        // Playback loops from the start.
        if (previewControls->getValue() > 1.0f)
            previewControls->setValue(0.0f);
    }
    lastAdvanceTime = now;
}

// ---- drawing ----

void GCODEModelsWidget::applyAxisSwap(float sign)
{
    axisSwapMatrix.SetRow(0, { 1.0f, 0.0f, 0.0f });
    axisSwapMatrix.SetRow(1, { 0.0f, kQuarterCos, -sign });
    axisSwapMatrix.SetRow(2, { 0.0f, sign, kQuarterCos });
    axisSwapMatrix.t = { 0.0f, 0.0f, 0.0f };
    const CIwFVec3 t = viewMatrix.t;
    viewMatrix = axisSwapMatrix * viewMatrix;
    viewMatrix.t = t;
}

uint64_t GCODEModelsWidget::pictureSignature(const int rect[4], float brim) const
{
    sui::PictureSignature signature;
    for (int i = 0; i < 4; ++i)
        signature.add(rect[i]);
    signature.add(viewMatrix);
    signature.add(pan);
    signature.add(cameraDistance);
    signature.add(bedMargin);
    signature.add(brim);
    signature.add(backgroundColor);
    signature.add(previewControls ? previewControls->getValue() : 1.0f);
    signature.add(previewControls && !previewControls->paused);
    signature.add(static_cast<const void*>(gcodeContainer.get()));
    if (gcodeContainer) {
        // A worker fills the container: its counts change with every chunk it adds.
        std::lock_guard<std::mutex> hold(gcodeContainer->lock);
        signature.add(gcodeContainer->loaded);
        signature.add(gcodeContainer->chunks.size());
        signature.add(gcodeContainer->totalVertexCount);
        signature.add(gcodeContainer->lineCount);
        signature.add(gcodeContainer->revision);
    }
    signature.add(static_cast<const void*>(grid.get()));
    if (grid) {
        signature.add(grid->shape);
        signature.add(grid->centre);
        signature.add(grid->size);
        signature.add(grid->radius);
        signature.add(grid->divisions);
        signature.add(grid->spacing);
        // The colours the next draw gives the bed: a theme chosen meanwhile draws it again.
        for (uint32_t colour : bedStyle())
            signature.add(colour);
    }
    return signature.value();
}

void GCODEModelsWidget::addContentToSignature(sui::PictureSignature& signature) const
{
    // The view's place and size are the common fields' part.
    const int none[4] = { 0, 0, 0, 0 };
    signature.add(pictureSignature(none, designScreen ? designScreen->getBrimWidth() : 0.0f));
}

void GCODEModelsWidget::draw()
{
    sui::Engine::finishDrawing();
    const int vx = int(screenPos.x);
    const int vy = int(float(SR3D::GetScreenHeight()) - screenPos.y - size.y);
    const int vw = int(size.x);
    const int vh = int(size.y);
    const int rect[4] = { vx, vy, vw, vh };
    const float brim = designScreen ? designScreen->getBrimWidth() : 0.0f;

    // The view is shown as it was as long as nothing of it changed: a frame for a change elsewhere
    // in the window (a printer's light, a bed's tile, a hovered button, the slicing bar's steps)
    // would otherwise draw the whole tool path again, which in software GL takes a large part of
    // a second for an everyday bed. Not while it plays or the user turns it: each of those frames
    // changes the picture, and reading each back would only add to it.
    const bool moving = dragging || (previewControls && !previewControls->paused);
    if (moving) {
        kept.drop();
    } else if (kept.valid() && keptDrawn == pictureSignature(rect, brim)) {
        kept.draw();
        sui::engine().resetGl();
        return;
    }

    // The view's own background and depth, within its own rectangle only.
    SR3D::SetColClear(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a);
    SR3D::ClearRect(rect, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    SR3D::setViewRect(vx, vy, vw, vh);
    SR3D::SetFarZNearZ(2500.0f, 1.0f);
    SR3D::SetPerspMul(kPerspectiveMultiplier);

    SR3D::SetLightType(1, 0);
    SR3D::SetLightType(1, 1);
    CIwFVec3 lightDirection { 0.2f, 0.5f, -0.3f };
    SR3D::SetLightDirn(1, &lightDirection);
    glEnable(GL_LIGHT1);
    SR3D::LightingOn();

    // A new subject is framed once. So is the same one in a view that changed its size before the
    // user zoomed: the print side's first frames can come before its bed list has taken its height.
    const bool resized = vw != framedSize[0] || vh != framedSize[1];
    if (!framed || framedContainer.lock() != gcodeContainer || (resized && cameraDistance == framedDistance)) {
        framedContainer = gcodeContainer;
        framed = true;
        frameToolPath(vw, vh);
        framedSize[0] = vw;
        framedSize[1] = vh;
        framedDistance = cameraDistance;
    }
    // G-code is Z-up: turn it into the Y-up view before the orbit.
    viewMatrix.t = { pan.x, pan.y, cameraDistance + pan.z };
    applyAxisSwap(1.0f);
    SR3D::SetModelMatrix(&viewMatrix);

    // A playing preview moves on with time, not with input: it asks for the next frame.
    if (previewControls && !previewControls->paused) {
        updateGCODEpreviewControlsValue();
        sui::engine().requestRedraw();
    }

    if (gcodeContainer) {
        // The tool path in bed coordinates: the bed origin sits where the grid's centre is drawn.
        CIwFMat toolPath = viewMatrix;
        toolPath.t = viewMatrix.t - viewMatrix.RotateVec(grid->origin);
        SR3D::SetModelMatrix(&toolPath);
        const float value = previewControls ? previewControls->getValue() : 1.0f;
        gcodeContainer->draw(value * 100.0f);
    }
    SR3D::Flush();
    SR3D::LightingOff();

    applyAxisSwap(-1.0f);
    SR3D::SetModelMatrix(&viewMatrix);
    // The bed takes the view's colours as they are now, so a theme chosen after the bed was made
    // recolours it at once.
    const std::array<uint32_t, 4> style = bedStyle();
    grid->setStyle(style[0], style[1], style[2], style[3]);
    grid->draw(bedMargin, brim, false, true);

    glDisable(GL_LIGHT1);
    // Read after drawing: a new tool path moves the camera back as it is first drawn.
    // Kept only when drawn whole: a window drawn in part clips the view to the part it draws.
    if (!moving && sui::Engine::clipCovers(screenPos, size)) {
        kept.keep(rect);
        keptDrawn = pictureSignature(rect, brim);
    }
    sui::engine().resetGl();
}
