// The products on a walls base: jewellery box, stencil box and pendant, and the outline builder
// they share.
#include <algorithm>

#include "geometry2d/extrude.h"
#include "model/SR3DsceneModel.h"
#include "shapes/ExtrudeProducts.h"
#include "shapes/IShapeScene.h"

namespace extrude {

namespace {

// The lid hovers above its box, so that the two can be told apart and laid out.
constexpr float kLidLift = 20.0f;

// Only contours that can enclose a body shape it: three anchors and more than a unit each way.
bool qualifies(const BezierContour& c)
{
    return c.anchors.size() >= 3 && c.box.width() > 1.0f && c.box.height() > 1.0f;
}

LinearPath outerUnion(LinearPath& path)
{
    return getPathUnion(path, false, true);
}

// The five outlines of a body and the pieces a product makes from them.
struct WallsBase {
    LinearPath base, wall, lip, rim, insert;
};

// One piece of a product: an outline extruded between two heights.
struct Piece {
    LinearPath* outline;
    float bottom;
    float height;
};

// Builds the pieces into the pool and makes one group model of what they wrote.
bool buildGroup(SR3DmeshPool* pool, bbox3d& box, unsigned int colour, std::initializer_list<Piece> pieces,
                SR3DsceneModel& group)
{
    const size_t first = pool->meshList.size();
    for (const Piece& p : pieces) {
        if (!createGeometry(*p.outline, pool, box, colour, { 0, p.bottom, 0 }, { 0, p.height, 0 }))
            return false;
    }
    return group.newGroup(pool, -1, unsigned(first), unsigned(pool->meshList.size()), colour, true, false);
}

// The box of both boxes: base plate 0..2, wall 0..15 and the lip 13..17 that the lid sits on.
bool buildBoxBody(SR3DmeshPool* pool, bbox3d& box, unsigned int colour, WallsBase& w, SR3DsceneModel& group)
{
    return buildGroup(pool, box, colour, { { &w.base, 0, 2 }, { &w.wall, 0, 15 }, { &w.lip, 13, 4 } }, group);
}

LinearPath joinedDesign(std::vector<BezierPath>& paths, float tolerance)
{
    BezierPath joined;
    for (const BezierPath& path : paths)
        joined.append(path);
    LinearPath flat;
    tessBezierPath(joined, flat, tolerance);
    return flat;
}

// A root model is finished with its box from the meshes, its footprint and the selection.
void finishRoot(SR3DsceneModel& model, SR3DmeshPool* pool)
{
    model.calcBBoxFromMeshes(pool, model.box, model.modelMatrix);
    model.calcBounds(pool, CIwFMat::g_Identity);
    model.createFootPrint(pool);
    model.selected = 1;
}

// The lid or pendant assembly: a root model in the product's colour, lifted above the bed by `lift`.
void finishAssembly(SR3DsceneModel& model, SR3DmeshPool* pool, unsigned int colour, float lift)
{
    finishRoot(model, pool);
    model.material.ambient = colour;
    if (lift != 0.0f)
        model.Translate({ 0, lift, 0 });
}

bool holdsMeshes(const SR3DsceneModel& model)
{
    if (model.hasMesh())
        return true;
    return std::any_of(model.children.begin(), model.children.end(), holdsMeshes);
}

// Appends the root models that hold something; an empty group would be saved as an empty model.
ProductResult appendRoots(IShapeScene* scene, std::initializer_list<SR3DsceneModel*> roots, size_t first)
{
    if (scene->meshPool()->meshList.size() == first)
        return ProductResult::Empty;
    SR3DsceneModelGroup& list = scene->rootModels();
    for (SR3DsceneModel* root : roots) {
        if (!holdsMeshes(*root))
            continue;
        if (!list.append(*root))
            return ProductResult::NoMemory;
    }
    list.calcBounds(false, nullptr);
    return ProductResult::Built;
}

}  // namespace

void createWallsBase(std::vector<BezierPath>& paths, LinearPath& base, LinearPath& wall, LinearPath& lip,
                     LinearPath& rim, LinearPath& insert, float a, float b, float c, bool scale)
{
    // 1.
    const float s = strokeScale(paths, scale);
    // 2.
    for (const BezierPath& path : paths) {
        LinearPath grown, inner;
        for (const BezierContour& contour : path.contours) {
            if (!qualifies(contour))
                continue;
            grown.append(contour.asThickLinearPath(a * s));
            if (b > 0.0f)
                inner.append(contour.asThickLinearPath((a - 1.0f) * s));
        }
        // 3.
        base.append(outerUnion(grown));
        if (b > 0.0f)
            wall.append(outerUnion(inner));
    }
    // 4.
    base = outerUnion(base);
    rim = outerUnion(base).asThickLinearPath(c * s);
    // 5.
    if (b <= 0.0f)
        return;
    wall = outerUnion(wall).asThickLinearPath(b * s);
    // The wall's second contour is the inner edge of the first outline's band. A design so small
    // that the band folds over itself has no inner edge: then there is no lip and no insert.
    if (wall.contours.size() < 2)
        return;
    LinearPath t;
    t.append(wall.contours[1]);
    lip = outerUnion(t).asThickLinearPath(s);
    LinearPath insertBand = outerUnion(t).asThickLinearPath(2.0f * s);
    if (insertBand.contours.size() >= 2)
        insert.append(insertBand.contours[1]);
}

ProductResult createJewelleryBox(IShapeScene* scene, std::vector<BezierPath>& paths, float designHeight,
                                 unsigned int colour, bool rescale, CIwFVec3 limit, bool stack, float tolerance)
{
    if (paths.empty())
        return ProductResult::Empty;
    SR3DmeshPool* pool = scene->meshPool();
    // 1.
    const size_t first = pool->meshList.size();
    bbox3d box;
    // 2.
    WallsBase w;
    createWallsBase(paths, w.base, w.wall, w.lip, w.rim, w.insert, 5.0f, 2.5f, 1.5f, rescale);
    // 3.
    SR3DsceneModel boxModel, lid, design;
    if (!buildBoxBody(pool, box, colour, w, boxModel))
        return ProductResult::NoMemory;
    // 4.
    if (!buildGroup(pool, box, colour, { { &w.base, 3, 2 }, { &w.rim, 0, 7 }, { &w.insert, 0, 3 } }, lid))
        return ProductResult::NoMemory;
    // 5.
    const size_t designFirst = pool->meshList.size();
    for (BezierPath& path : paths) {
        LinearPath flat;
        tessBezierPath(path, flat, tolerance);
        if (!createOddRuleGeometry(flat, pool, box, colour, designHeight))
            return ProductResult::NoMemory;
    }
    if (!design.newGroup(pool, -1, unsigned(designFirst), unsigned(pool->meshList.size()), colour, true, false))
        return ProductResult::NoMemory;
    if (stack)
        design.stackGroup();
    design.Translate({ 0, 5, 0 });
    // 6.
    if (rescale)
        rescaleCentre(pool, box, int(first), limit);
    // 7.
    finishRoot(boxModel, pool);
    // 8.
    SR3DsceneModel lidAssembly;
    if (!lidAssembly.newGroup(lid, -1) || !lidAssembly.addToGroup(design))
        return ProductResult::NoMemory;
    finishAssembly(lidAssembly, pool, colour, kLidLift);
    // 9.
    return appendRoots(scene, { &boxModel, &lidAssembly }, first);
}

ProductResult createStencilBox(IShapeScene* scene, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                               CIwFVec3 limit, float tolerance)
{
    if (paths.empty())
        return ProductResult::Empty;
    SR3DmeshPool* pool = scene->meshPool();
    // 1.
    const size_t first = pool->meshList.size();
    bbox3d box;
    WallsBase w;
    createWallsBase(paths, w.base, w.wall, w.lip, w.rim, w.insert, 5.0f, 2.5f, 1.5f, rescale);
    // 2.
    SR3DsceneModel boxModel, rim, plate, lid;
    if (!buildBoxBody(pool, box, colour, w, boxModel))
        return ProductResult::NoMemory;
    // 3.
    if (!buildGroup(pool, box, colour, { { &w.rim, 0, 7 } }, rim))
        return ProductResult::NoMemory;
    // 4. The base outline with the design cut out.
    const size_t plateFirst = pool->meshList.size();
    LinearPath stencil = joinedDesign(paths, tolerance);
    stencil.append(w.base);
    if (!createOddRuleGeometry(stencil, pool, box, colour, 2.0f)
        || !plate.newGroup(pool, -1, unsigned(plateFirst), unsigned(pool->meshList.size()), colour, true, false))
        return ProductResult::NoMemory;
    plate.Translate({ 0, 5, 0 });
    // 5.
    if (!buildGroup(pool, box, colour, { { &w.base, 3, 2 }, { &w.insert, 0, 3 } }, lid))
        return ProductResult::NoMemory;
    // 6.
    if (rescale)
        rescaleCentre(pool, box, int(first), limit);
    // 7.
    finishRoot(boxModel, pool);
    // 8.
    SR3DsceneModel lidAssembly;
    if (!lidAssembly.newGroup(rim, -1) || !lidAssembly.addToGroup(plate) || !lidAssembly.addToGroup(lid))
        return ProductResult::NoMemory;
    finishAssembly(lidAssembly, pool, colour, kLidLift);
    // 9. The scene box is recomputed too: the scene's bounds would otherwise miss the new models.
    return appendRoots(scene, { &boxModel, &lidAssembly }, first);
}

ProductResult createPendant(IShapeScene* scene, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                            CIwFVec3 limit, float tolerance)
{
    if (paths.empty())
        return ProductResult::Empty;
    SR3DmeshPool* pool = scene->meshPool();
    // 1.
    const size_t first = pool->meshList.size();
    bbox3d box;
    WallsBase w;
    createWallsBase(paths, w.base, w.wall, w.lip, w.rim, w.insert, 3.0f, 0.0f, 1.0f, rescale);
    // 2.
    SR3DsceneModel plate, design;
    if (!buildGroup(pool, box, colour, { { &w.base, 0, 2 }, { &w.rim, 0, 5 } }, plate))
        return ProductResult::NoMemory;
    // 3.
    const size_t designFirst = pool->meshList.size();
    LinearPath flat = joinedDesign(paths, tolerance);
    if (!createOddRuleGeometry(flat, pool, box, colour, 3.0f)
        || !design.newGroup(pool, -1, unsigned(designFirst), unsigned(pool->meshList.size()), colour, true, false))
        return ProductResult::NoMemory;
    design.Translate({ 0, 2, 0 });
    // 4.
    if (rescale)
        rescaleCentre(pool, box, int(first), limit);
    // 5.
    SR3DsceneModel pendant;
    if (!pendant.newGroup(plate, -1) || !pendant.addToGroup(design))
        return ProductResult::NoMemory;
    finishAssembly(pendant, pool, colour, 0.0f);
    // 6.
    return appendRoots(scene, { &pendant }, first);
}

}  // namespace extrude
