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

// The outer outlines of the union; `complete` turns false when the tessellator refused it.
LinearPath outerUnion(LinearPath& path, bool& complete)
{
    return getPathUnion(path, false, true, &complete);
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

// Makes one group model of the pool meshes from `first` to `end`.
ProductResult groupOf(SR3DmeshPool* pool, size_t first, size_t end, unsigned int colour, SR3DsceneModel& group)
{
    return group.newGroup(pool, -1, unsigned(first), unsigned(end), colour, true, false) ? ProductResult::Built
                                                                                          : ProductResult::NoMemory;
}

// Writes the pieces where they land; `end` receives the pool's mesh count after them, so that
// the caller can group them once the product is placed.
ProductResult writePieces(SR3DmeshPool* pool, bbox3d& box, unsigned int colour, std::initializer_list<Piece> pieces,
                          const Placement& place, size_t& end)
{
    for (const Piece& p : pieces) {
        const ProductResult r =
            createGeometry(*p.outline, pool, box, colour, { 0, p.bottom, 0 }, { 0, p.height, 0 }, place);
        if (r != ProductResult::Built)
            return r;
    }
    end = pool->meshList.size();
    return ProductResult::Built;
}

// The box of both boxes: base plate 0..2, wall 0..15 and the lip 13..17 that the lid sits on.
ProductResult writeBoxBody(SR3DmeshPool* pool, bbox3d& box, unsigned int colour, WallsBase& w, const Placement& place,
                           size_t& end)
{
    return writePieces(pool, box, colour, { { &w.base, 0, 2 }, { &w.wall, 0, 15 }, { &w.lip, 13, 4 } }, place, end);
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

bool createWallsBase(std::vector<BezierPath>& paths, LinearPath& base, LinearPath& wall, LinearPath& lip,
                     LinearPath& rim, LinearPath& insert, float a, float b, float c, bool scale)
{
    // The outlines come from many unions of the drawing's bands: together they take on no more
    // sweep work than one tessellation may.
    TessWorkShare share;
    bool complete = true;
    // Stroke widths follow the design's size when it is rescaled.
    const float s = strokeScale(paths, scale);
    // Each path's contours are thickened into the base band, and into the wall band when there is a wall.
    for (const BezierPath& path : paths) {
        LinearPath grown, inner;
        for (const BezierContour& contour : path.contours) {
            if (!qualifies(contour))
                continue;
            grown.append(contour.asThickLinearPath(a * s));
            if (b > 0.0f)
                inner.append(contour.asThickLinearPath((a - 1.0f) * s));
        }
        // Each path's bands join into their outer outlines.
        base.append(outerUnion(grown, complete));
        if (b > 0.0f)
            wall.append(outerUnion(inner, complete));
    }
    // The base is the union over all paths; the rim is a band around it.
    base = outerUnion(base, complete);
    rim = outerUnion(base, complete).asThickLinearPath(c * s);
    // Without a wall there is no wall, lip or insert.
    if (b <= 0.0f)
        return complete;
    wall = outerUnion(wall, complete).asThickLinearPath(b * s);
    // The wall's second contour is the inner edge of the first outline's band. A design so small
    // that the band folds over itself has no inner edge: then there is no lip and no insert.
    if (wall.contours.size() < 2)
        return complete;
    LinearPath t;
    t.append(wall.contours[1]);
    const LinearPath innerEdge = outerUnion(t, complete);
    lip = LinearPath(innerEdge).asThickLinearPath(s);
    LinearPath insertBand = LinearPath(innerEdge).asThickLinearPath(2.0f * s);
    if (insertBand.contours.size() >= 2)
        insert.append(insertBand.contours[1]);
    return complete;
}

ProductResult createJewelleryBox(IShapeScene* scene, std::vector<BezierPath>& paths, float designHeight,
                                 unsigned int colour, bool rescale, CIwFVec3 limit, bool stack, float tolerance)
{
    if (paths.empty())
        return ProductResult::Empty;
    SR3DmeshPool* pool = scene->meshPool();
    // The product's meshes start at the pool's present end.
    const size_t first = pool->meshList.size();
    bbox3d box;
    // The outlines of box and lid.
    WallsBase w;
    if (!createWallsBase(paths, w.base, w.wall, w.lip, w.rim, w.insert, 5.0f, 2.5f, 1.5f, rescale))
        return ProductResult::TooComplex;
    // The design's paths, flattened.
    std::vector<LinearPath> flats(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        tessBezierPath(paths[i], flats[i], tolerance);
    // The box (base plate, wall and lip), the lid (plate, rim and the insert that holds it in the
    // box) and the design extruded by the odd rule, shrunk to fit the size limit when asked and
    // centred on the bed.
    size_t boxEnd = first, lidEnd = first, builtLidEnd = 0;
    SR3DmeshPool asBuilt;
    const ProductResult r = buildFitted(
        pool, box, rescale, limit,
        [&](SR3DmeshPool* into, bbox3d& grown, const Placement& place) {
            ProductResult piece = writeBoxBody(into, grown, colour, w, place, boxEnd);
            if (piece == ProductResult::Built)
                piece = writePieces(into, grown, colour, { { &w.base, 3, 2 }, { &w.rim, 0, 7 }, { &w.insert, 0, 3 } },
                                    place, lidEnd);
            if (into != pool)
                builtLidEnd = lidEnd;
            for (size_t i = 0; i < flats.size() && piece == ProductResult::Built; ++i)
                piece = createOddRuleGeometry(flats[i], into, grown, colour, designHeight, place);
            return piece;
        },
        &asBuilt);
    if (r != ProductResult::Built)
        return r;
    SR3DsceneModel boxModel, lid, design;
    if (groupOf(pool, first, boxEnd, colour, boxModel) != ProductResult::Built
        || groupOf(pool, boxEnd, lidEnd, colour, lid) != ProductResult::Built
        || groupOf(pool, lidEnd, pool->meshList.size(), colour, design) != ProductResult::Built)
        return ProductResult::NoMemory;
    // Overlapping shapes of the design become layers; the design stands on the lid plate.
    if (stack && rescale)
        stackAsBuilt(design, asBuilt, builtLidEnd, colour);
    else if (stack)
        design.stackGroup();
    design.Translate({ 0, 5, 0 });
    // The box is a root model of its own.
    finishRoot(boxModel, pool);
    // The lid and design are one assembly, lifted above the box.
    SR3DsceneModel lidAssembly;
    if (!lidAssembly.newGroup(lid, -1) || !lidAssembly.addToGroup(design))
        return ProductResult::NoMemory;
    finishAssembly(lidAssembly, pool, colour, kLidLift);
    // The scene box is recomputed too: the scene's bounds would otherwise miss the new models.
    return appendRoots(scene, { &boxModel, &lidAssembly }, first);
}

ProductResult createStencilBox(IShapeScene* scene, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                               CIwFVec3 limit, float tolerance)
{
    if (paths.empty())
        return ProductResult::Empty;
    SR3DmeshPool* pool = scene->meshPool();
    // The product's meshes start at the pool's present end; then the outlines of box and lid.
    const size_t first = pool->meshList.size();
    bbox3d box;
    WallsBase w;
    if (!createWallsBase(paths, w.base, w.wall, w.lip, w.rim, w.insert, 5.0f, 2.5f, 1.5f, rescale))
        return ProductResult::TooComplex;
    // The base outline with the design cut out.
    LinearPath stencil = joinedDesign(paths, tolerance);
    stencil.append(w.base);
    // The box (base plate, wall and lip), the lid's rim, the stencil plate, and the lid's plate
    // with the insert that holds it in the box, shrunk to fit the size limit when asked and
    // centred on the bed.
    size_t boxEnd = first, rimEnd = first, plateEnd = first, lidEnd = first;
    const ProductResult r =
        buildFitted(pool, box, rescale, limit, [&](SR3DmeshPool* into, bbox3d& grown, const Placement& place) {
            ProductResult piece = writeBoxBody(into, grown, colour, w, place, boxEnd);
            if (piece == ProductResult::Built)
                piece = writePieces(into, grown, colour, { { &w.rim, 0, 7 } }, place, rimEnd);
            if (piece == ProductResult::Built)
                piece = createOddRuleGeometry(stencil, into, grown, colour, 2.0f, place);
            plateEnd = into->meshList.size();
            if (piece == ProductResult::Built)
                piece = writePieces(into, grown, colour, { { &w.base, 3, 2 }, { &w.insert, 0, 3 } }, place, lidEnd);
            return piece;
        });
    if (r != ProductResult::Built)
        return r;
    SR3DsceneModel boxModel, rim, plate, lid;
    if (groupOf(pool, first, boxEnd, colour, boxModel) != ProductResult::Built
        || groupOf(pool, boxEnd, rimEnd, colour, rim) != ProductResult::Built
        || groupOf(pool, rimEnd, plateEnd, colour, plate) != ProductResult::Built
        || groupOf(pool, plateEnd, lidEnd, colour, lid) != ProductResult::Built)
        return ProductResult::NoMemory;
    plate.Translate({ 0, 5, 0 });
    // The box is a root model of its own.
    finishRoot(boxModel, pool);
    // Rim, stencil plate and lid are one assembly, lifted above the box.
    SR3DsceneModel lidAssembly;
    if (!lidAssembly.newGroup(rim, -1) || !lidAssembly.addToGroup(plate) || !lidAssembly.addToGroup(lid))
        return ProductResult::NoMemory;
    finishAssembly(lidAssembly, pool, colour, kLidLift);
    // The scene box is recomputed too: the scene's bounds would otherwise miss the new models.
    return appendRoots(scene, { &boxModel, &lidAssembly }, first);
}

ProductResult createPendant(IShapeScene* scene, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                            CIwFVec3 limit, float tolerance)
{
    if (paths.empty())
        return ProductResult::Empty;
    SR3DmeshPool* pool = scene->meshPool();
    // The product's meshes start at the pool's present end; then the pendant's outlines.
    const size_t first = pool->meshList.size();
    bbox3d box;
    WallsBase w;
    if (!createWallsBase(paths, w.base, w.wall, w.lip, w.rim, w.insert, 3.0f, 0.0f, 1.0f, rescale))
        return ProductResult::TooComplex;
    // The plate with its rim, and the design extruded by the odd rule on top of it, shrunk to fit
    // the size limit when asked and centred on the bed.
    LinearPath flat = joinedDesign(paths, tolerance);
    size_t plateEnd = first;
    const ProductResult r =
        buildFitted(pool, box, rescale, limit, [&](SR3DmeshPool* into, bbox3d& grown, const Placement& place) {
            ProductResult piece =
                writePieces(into, grown, colour, { { &w.base, 0, 2 }, { &w.rim, 0, 5 } }, place, plateEnd);
            if (piece == ProductResult::Built)
                piece = createOddRuleGeometry(flat, into, grown, colour, 3.0f, place);
            return piece;
        });
    if (r != ProductResult::Built)
        return r;
    SR3DsceneModel plate, design;
    if (groupOf(pool, first, plateEnd, colour, plate) != ProductResult::Built
        || groupOf(pool, plateEnd, pool->meshList.size(), colour, design) != ProductResult::Built)
        return ProductResult::NoMemory;
    design.Translate({ 0, 2, 0 });
    // Plate and design are one root model.
    SR3DsceneModel pendant;
    if (!pendant.newGroup(plate, -1) || !pendant.addToGroup(design))
        return ProductResult::NoMemory;
    finishAssembly(pendant, pool, colour, 0.0f);
    // The scene box is recomputed too.
    return appendRoots(scene, { &pendant }, first);
}

}  // namespace extrude
