// Footprints of scene models (top-view coverage masks), stacking of parts that arrive together,
// grouping a range of fresh pool meshes, and the preparation of models for packing.
#include <algorithm>
#include <cmath>
#include <new>

#include <SDL.h>

#include "graphics/SR3D.h"
#include "graphics/OffscreenTarget.h"
#include "graphics/gl.h"
#include "model/BoxUtil.h"
#include "model/SR3DsceneModel.h"

namespace {

constexpr float kPixelsPerUnit = 10.0f;
constexpr int64_t kMinSide = 2;
constexpr int64_t kMaxSide = 10000;

// Mask pixels for a box extent, one unit of margin included. Clamped before the integer
// conversion so an empty box (extent about -2e8) cannot overflow it.
int64_t maskSide(float extent)
{
    const float pixels = (extent + 1.0f) * kPixelsPerUnit;
    if (!(pixels > -1e12f))
        return -1;
    return int64_t(std::min(pixels, 1e12f));
}

// The view's clear colour, blending and texturing, kept across a footprint pass: the view sets
// them once, not every frame, so the pass must not leave its own in their place.
class KeptColourState {
public:
    KeptColourState()
    {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        m_texturing = glIsEnabled(GL_TEXTURE_2D);
    }
    ~KeptColourState()
    {
        if (m_texturing)
            glEnable(GL_TEXTURE_2D);
        glPopAttrib();
    }
    KeptColourState(const KeptColourState&) = delete;
    KeptColourState& operator=(const KeptColourState&) = delete;

private:
    GLboolean m_texturing = GL_FALSE;
};

bool hasFootprint(const SR3DsceneModel& m)
{
    return !m.footprint.empty() && m.footprint.size() == size_t(m.footprintWidth) * m.footprintHeight;
}

// Where a coordinate falls among `size` mask cells spread over min .. min + extent. A box with
// no extent along the axis maps everything to its first cell.
int cellOf(float value, float min, float extent, uint32_t size)
{
    if (!(extent > 0.0f))
        return 0;
    return int(std::clamp((value - min) / extent, 0.0f, 1.0f) * float(size));
}

// The cells of A's mask the overlap [s, e] covers along one axis, and the first cell of B's.
struct AxisOverlap {
    int start = 0;
    int end = 0;
    int otherStart = 0;
};

AxisOverlap overlapAlong(float aMin, float aMax, float bMin, float bMax, uint32_t aSize, uint32_t bSize)
{
    AxisOverlap o;
    const float s = std::max(aMin, bMin);
    const float e = std::min(aMax, bMax);
    const float aExtent = aMax - aMin;
    o.start = cellOf(s, aMin, aExtent, aSize);
    if (e == aMax)
        o.end = int(aSize);
    else if (bMin > aMin && bMax < aMax && aExtent > 0.0f)
        o.end = int(std::clamp(1.0f - (aMax - bMax) / aExtent, 0.0f, 1.0f) * float(aSize));
    else
        o.end = cellOf(e, aMin, aExtent, aSize);
    o.otherStart = bMin >= aMin ? 0 : cellOf(aMin, bMin, bMax - bMin, bSize);
    return o;
}

}  // namespace

bool SR3DsceneModel::createFootPrint(SR3DmeshPool* pool)
{
    // The mask's size follows the model's box on the bed.
    const int64_t width = maskSide(box.max.x - box.min.x);
    const int64_t height = maskSide(box.max.z - box.min.z);
    footprintWidth = uint32_t(width);
    footprintHeight = uint32_t(height);
    // A model too small or too large for a mask gets none.
    if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide)
        return false;
    const int w = int(width), h = int(height);
    // An offscreen image to draw the model into, leaving the colour state as it was.
    OffscreenTarget target(w, h, false);
    if (!target.complete()) {
        SDL_Log("No offscreen image of %d x %d pixels for a footprint", w, h);
        return false;
    }
    const KeptColourState kept;
    glViewport(0, 0, w, h);
    // Looking straight down, flat shaded, with depth so nearer parts hide farther ones.
    SR3D::SetOrtho(0.0f, float(w - 1), 0.0f, float(h - 1), 0.1f, 500.0f);
    SR3D::LightingOff();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // A texture or blending left on by earlier drawing would tint the coverage colour.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // The view looks down onto the bed plane, with the box's corner at the origin.
    const float c = -4.371139e-8f;  // the single-precision cosine of 90 degrees
    CIwFMat view({ 1, 0, 0 }, { 0, c, -1 }, { 0, 1, c },
                 { -kPixelsPerUnit * box.min.x, -kPixelsPerUnit * box.min.z, 0 });
    CIwFMat parent = CIwFMat::scaling({ kPixelsPerUnit, kPixelsPerUnit, kPixelsPerUnit });
    // Drawn white on black.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4ub(255, 255, 255, 255);
    render(pool, parent, view, false, 0, false, nullptr, IW_GX_TRI_LIST, 0);
    // Every pixel the model covers is set in the mask.
    try {
        std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        footprint.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < footprint.size(); ++i)
            footprint[i] = pixels[i * 4] != 0 ? 0xff : 0;
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory for a footprint of %d x %d pixels", w, h);
        return false;
    }
    // The target's end unbinds and deletes the framebuffer.
    return true;
}

bool SR3DsceneModel::footPrintTouch(unsigned a, unsigned b)
{
    const SR3DsceneModel& A = children[a];
    const SR3DsceneModel& B = children[b];
    // Models without a mask never touch.
    if (!hasFootprint(A) || !hasFootprint(B))
        return false;
    // Boxes apart on the bed cannot touch.
    if (B.box.min.x > A.box.max.x || B.box.min.z > A.box.max.z || A.box.min.x > B.box.max.x
        || A.box.min.z > B.box.max.z)
        return false;
    // The cells each mask has under the overlap of the boxes.
    const AxisOverlap x = overlapAlong(A.box.min.x, A.box.max.x, B.box.min.x, B.box.max.x, A.footprintWidth,
                                       B.footprintWidth);
    const AxisOverlap z = overlapAlong(A.box.min.z, A.box.max.z, B.box.min.z, B.box.max.z, A.footprintHeight,
                                       B.footprintHeight);
    // The overlap less its edge cells: models that only share an edge do not touch.
    const int columns = x.end - x.start - 2;
    const int rows = z.end - z.start - 1;
    if (columns <= 0 || rows <= 0)
        return false;
    // Any cell covered in both masks is a touch.
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const size_t aIndex = size_t(z.start + j) * A.footprintWidth + size_t(x.start + i);
            const int bColumn = x.otherStart + i;
            const int bRow = z.otherStart + j;
            if (A.footprint[aIndex] == 0 || bRow >= int(B.footprintHeight) || bColumn >= int(B.footprintWidth))
                continue;
            if (B.footprint[size_t(bRow) * B.footprintWidth + size_t(bColumn)] == 0xff)
                return true;
        }
    }
    // No shared cell: the models do not touch.
    return false;
}

void SR3DsceneModel::stackGroup()
{
    // Only loose groups of two or more models stack.
    if (!isGroup() || weldedGroup || children.size() < 2)
        return;
    // Heights are relative to the group's floor.
    const float base = box.min.y;
    // Each child whose footprint touches an earlier one and would go into it is lifted onto it.
    for (size_t a = 0; a + 1 < children.size(); ++a) {
        for (size_t i = a + 1; i < children.size(); ++i) {
            if (!footPrintTouch(unsigned(a), unsigned(i)) || !(children[a].box.max.y > children[i].box.min.y))
                continue;
            children[i].modelMatrix.t.y = children[a].box.max.y - base;
            children[i].calcBounds(nullptr, CIwFMat::g_Identity);
        }
    }
}

void SR3DsceneModel::arrange(std::vector<SR3DsceneModel*>& out, SR3DmeshPool* pool, CIwFMat& parent)
{
    // Hidden models are not arranged.
    if (!isShown())
        return;
    // A group arranges its children.
    if (isGroup()) {
        for (SR3DsceneModel& child : children)
            child.arrange(out, pool, modelMatrix);
        return;
    }
    // Only models with a mesh take a place.
    if (!hasMesh())
        return;
    // Standing on the bed.
    floor();
    // The radius of its turned mesh on the bed, with a margin between neighbours.
    CIwFMat m = modelMatrix * parent;
    m.t = {};
    float radius = 0.0f;
    if (const SR3Dmesh* mesh = poolMesh(pool))
        radius = box.radiusFromTVerts(mesh->verts, {}, &m);
    packRadius = radius + 2.0f;
    // It takes part in the arrangement.
    out.push_back(this);
}

bool SR3DsceneModel::newGroup(SR3DmeshPool* pool, int newTabRef, unsigned first, unsigned end, unsigned passOn,
                              bool footprints, bool insideRun)
{
    // A fresh group model.
    initBase();
    tabRef = newTabRef;
    modelType = TYPE_GROUP;
    children.clear();
    bool ok = true;
    try {
        // One child per mesh; a run of welded meshes becomes one welded group, each child with its footprint.
        const auto welded = [&](unsigned i) { return pool && i < pool->meshList.size() && pool->meshList[i].welded; };
        for (unsigned a = first; a < end;) {
            SR3DsceneModel part;
            unsigned next = a + 1;
            if (!insideRun && welded(a)) {
                while (next < end && welded(next))
                    ++next;
                part.weldedGroup = 1;
                ok = part.newGroup(pool, newTabRef, a, next, passOn, footprints, true) && ok;
            } else {
                part = SR3DsceneModel(a, pool);
            }
            if (footprints)
                part.createFootPrint(pool);
            children.push_back(part);
            a = next;
        }
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to group the new meshes");
        ok = false;
    }
    // The group's box covers its children.
    calcBounds(nullptr, CIwFMat::g_Identity);
    modelBox = box;
    return ok;
}
