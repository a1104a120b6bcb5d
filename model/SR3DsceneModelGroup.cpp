/*
 * Keeps the scene's list of models and runs what goes over the whole list: adding, dropping and
 * replacing entries, measuring them, and drawing them in colour or as picking ids. Appending
 * widens the stored box by the new model alone, while purging and replacing leave box and pivot as
 * they were, so calcBounds has to follow before either is relied on. The drawing passes share one
 * material, whose ambient colour they rewrite as they go.
 */
#include "model/SR3DsceneModelGroup.h"

#include <algorithm>
#include <utility>
#include <new>

#include <SDL.h>

#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "model/BoxUtil.h"
#include "model/SR3DmergeTriangles.h"

SR3DsceneModelGroup::SR3DsceneModelGroup() : material(std::make_shared<CIwMaterial>())
{
    initBase();
    // Everything starts at zero because the passes below set only the ambient part. Copies of the
    // group share this material through the shared_ptr.
    material->SetColDiffuse(0u);
    material->SetColEmissive(0u);
    material->SetColSpecular(0u);
    material->SetColAmbient(0u);
    material->SetShininess(0.0f);
}

int SR3DsceneModelGroup::modelFromPickingColour(uint32_t packed)
{
    // The alpha byte is dropped first: model 0 is drawn as 0xff000100, which leaves 256 and gives
    // 0, while 255 gives -1. The result is not compared with the list's size, so the caller must
    // do that before indexing.
    const uint32_t value = packed & 0x00ffffffu;
    return value >= 256 ? int(value - 256) : -1;
}

bool SR3DsceneModelGroup::append(SR3DsceneModel& model)
{
    try {
        models.push_back(model);
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to append a model");
        return false;
    }
    boxutil::grow(box, model.modelBox, modelMatrix);
    return true;
}

bool SR3DsceneModelGroup::append(SR3DsceneModel&& model)
{
    try {
        models.push_back(std::move(model));
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to append a model");
        return false;
    }
    // The box comes from the stored entry, since `model` has already been moved from.
    boxutil::grow(box, models.back().modelBox, modelMatrix);
    return true;
}

void SR3DsceneModelGroup::clearModels()
{
    models.clear();
    box.init();
}

void SR3DsceneModelGroup::purgeSceneModels(size_t first)
{
    if (first >= models.size())
        return;
    // Entries before `first` stay even when flagged. With first = 2, four models of which 1 and 2
    // are deleted become three: 0, 1 and the former 3, now at position 2.
    const auto gap = std::find_if(models.begin() + std::ptrdiff_t(first), models.end(),
                                  [](const SR3DsceneModel& m) { return m.deleted != 0; });
    if (gap == models.end())
        return;
    const auto kept = std::remove_if(gap, models.end(), [](const SR3DsceneModel& m) { return m.deleted != 0; });
    models.erase(kept, models.end());
}

void SR3DsceneModelGroup::replaceModel(int slot)
{
    if (slot < 0 || size_t(slot) >= models.size())
        return;
    // The last slot has nothing to take over, and after the pop its index would be out of range.
    if (size_t(slot) + 1 == models.size()) {
        models.pop_back();
        return;
    }
    // 1-4: the slot takes the last model's contents but keeps its own placement.
    const CIwFMat placement = models[size_t(slot)].modelMatrix;
    SR3DsceneModel last = std::move(models.back());
    models.pop_back();
    models[size_t(slot)] = std::move(last);
    models[size_t(slot)].modelMatrix = placement;
}

void SR3DsceneModelGroup::setPivot() { pivot = boxutil::pivot(box); }

void SR3DsceneModelGroup::calcBounds(bool forBed, SR3DmeshPool* pool)
{
    box.init();
    for (SR3DsceneModel& model : models) {
        if (!model.isShown())
            continue;
        // With a pool each model is measured afresh and its box joined without the group's matrix;
        // without one, the matrix and `forBed` come into play.
        if (pool) {
            model.calcBounds(pool, CIwFMat::g_Identity);
            boxutil::grow(box, model.box);
        } else {
            model.getSelectedBBox(box, modelMatrix, true, forBed);
        }
    }
    setPivot();
}

void SR3DsceneModelGroup::calcBoundsFromTVerts(SR3DmeshPool* pool, CIwFMat& parent)
{
    box.init();
    const CIwFMat m = modelMatrix * parent;
    for (SR3DsceneModel& model : models)
        model.calcBBoxFromTVerts(pool, box, m);
    setPivot();
}

bbox3d SR3DsceneModelGroup::getBBoxSelection()
{
    bbox3d out;
    for (SR3DsceneModel& model : models)
        if (model.selected)
            model.getSelectedBBox(out, modelMatrix, true, false);
    return out;
}

bbox3d SR3DsceneModelGroup::bedbounds(unsigned bed) const
{
    bbox3d out;
    // Reads the boxes as last calculated, so they must be current.
    for (const SR3DsceneModel& model : models)
        if (model.isShown() && model.bedIndex == int32_t(bed) && !boxutil::isEmpty(model.box))
            boxutil::grow(out, model.box.bboxFromTbbox(model.printMatrix));
    return out;
}

void SR3DsceneModelGroup::render(SR3DmeshPool* pool, CIwFMat& view, bool setMaterial, IwGxPrimType prim,
                                 bool selectedOnly, bool forBed, unsigned bed, int)
{
    // Without the flag, a first model of colour 0 would match the initial `lastColour` and never
    // set the material.
    bool colourSet = false;
    uint32_t lastColour = 0;
    for (SR3DsceneModel& model : models) {
        if (selectedOnly && !model.selected)
            continue;
        if (prim == IW_GX_LINE_LIST && (!colourSet || model.colour != lastColour)) {
            material->SetColAmbient(model.colour);
            SR3D::SetMaterial(material.get());
            colourSet = true;
            lastColour = model.colour;
        }
        model.render(pool, modelMatrix, view, forBed, bed, setMaterial, material.get(), prim, 0);
    }
    glDisable(GL_TEXTURE_2D);
}

void SR3DsceneModelGroup::renderTouch(SR3DmeshPool* pool, CIwFMat& view, bool forBed, unsigned bed,
                                      bool skipSelected)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_TEXTURE_2D);
    // Hidden and skipped models still use up their index, so model 3 is drawn as 259 whatever
    // precedes it and decodes to 3.
    for (size_t i = 0; i < models.size(); ++i) {
        SR3DsceneModel& model = models[i];
        if (!model.isShown())
            continue;
        material->SetColAmbient(CIwColour::fromPacked(pickingColour(i)));
        SR3D::SetMaterial(material.get());
        if (skipSelected && model.selected)
            continue;
        model.render(pool, modelMatrix, view, forBed, bed, false, nullptr, IW_GX_TRI_LIST, 0, false);
    }
    glPopAttrib();
}

void SR3DsceneModelGroup::renderBounds(CIwFMat& view)
{
    for (SR3DsceneModel& model : models)
        if (model.selected && !model.deleted)
            model.renderBounds(view);
}
