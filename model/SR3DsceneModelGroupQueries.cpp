// Counting, selection, lookups and flattening of the model list.
#include <algorithm>

#include <SDL.h>

#include "model/BoxUtil.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModelGroup.h"

// Soft deletion leaves entries in the list, and some methods set selected without looking at
// deleted, so both flags have to be tested.
bool ifModelSelected(const SR3DsceneModel& model) { return model.selected && !model.deleted; }
bool ifModelDeleted(const SR3DsceneModel& model) { return model.deleted != 0; }

CIwFVec3 dragScaleOffset(CIwFVec3 delta, CIwFVec3& factor)
{
    // Gives the extra length that scaling adds to delta: 10 at factor 1.5 gives 5, and factor 1
    // gives 0. The factor is only read, though passed by reference.
    return { delta.x * (factor.x - 1.0f), delta.y * (factor.y - 1.0f), delta.z * (factor.z - 1.0f) };
}

unsigned SR3DsceneModelGroup::modelCount() const
{
    // Soft-deleted entries are left out, so the result can be smaller than models.size() and must
    // not serve as a bound for indices.
    return unsigned(std::count_if(models.begin(), models.end(), [](const SR3DsceneModel& m) { return !m.deleted; }));
}

void SR3DsceneModelGroup::modelCount(unsigned& meshCount, unsigned& groups, unsigned& texts) const
{
    // The three counters are overwritten, not added to. A model of another type is counted in none
    // of them, so their sum can be less than the plain modelCount.
    meshCount = groups = texts = 0;
    for (const SR3DsceneModel& m : models) {
        if (m.deleted)
            continue;
        if (m.modelType == SR3DsceneModel::TYPE_MESH)
            ++meshCount;
        else if (m.modelType == SR3DsceneModel::TYPE_GROUP)
            ++groups;
        else if (m.modelType == SR3DsceneModel::TYPE_TEXT)
            ++texts;
    }
}

unsigned SR3DsceneModelGroup::getSelectedCount() const
{
    return unsigned(std::count_if(models.begin(), models.end(), ifModelSelected));
}

unsigned SR3DsceneModelGroup::getSelectedCount(bool& canUngroup) const
{
    // Reset first, then set as soon as one selected model qualifies; the others need not.
    canUngroup = false;
    unsigned count = 0;
    for (const SR3DsceneModel& m : models) {
        if (!ifModelSelected(m))
            continue;
        ++count;
        if ((m.isGroup() || m.isText()) && (!m.weldedGroup || !m.snapPoints.empty()))
            canUngroup = true;
    }
    return count;
}

unsigned SR3DsceneModelGroup::getSelectionInfo(int& textIndex) const
{
    textIndex = -1;
    unsigned count = 0;
    for (size_t i = 0; i < models.size(); ++i) {
        if (!ifModelSelected(models[i]))
            continue;
        ++count;
        // Keeps the first selected text in list order, however many texts or other models are
        // selected with it.
        if (models[i].isText() && textIndex < 0)
            textIndex = int(i);
    }
    return count;
}

int SR3DsceneModelGroup::getSelectedModel() const
{
    int found = -1;
    for (size_t i = 0; i < models.size(); ++i) {
        if (!ifModelSelected(models[i]))
            continue;
        // A second selected model makes the answer ambiguous, so -1 stands for both none and
        // several. scaleSelections relies on this to choose its single-model path.
        if (found >= 0)
            return -1;
        found = int(i);
    }
    return found;
}

int SR3DsceneModelGroup::selectedText() const
{
    int found = -1;
    for (size_t i = 0; i < models.size(); ++i) {
        // Selected models that aren't texts are passed over: a text selected together with a mesh
        // still gives the text's index, while two selected texts give -1.
        if (!ifModelSelected(models[i]) || !models[i].isText())
            continue;
        if (found >= 0)
            return -1;
        found = int(i);
    }
    return found;
}

int SR3DsceneModelGroup::getSelectedCountBox(bbox3d& out, unsigned& count)
{
    out.init();
    count = 0;
    int only = -1;
    for (size_t i = 0; i < models.size(); ++i) {
        if (!ifModelSelected(models[i]))
            continue;
        models[i].getSelectedBBox(out, modelMatrix, true, false);
        ++count;
        only = int(i);
    }
    // For none or several, out keeps what the loop gathered: the initial box, or the joint box of
    // the selection measured through the list's matrix.
    if (count != 1)
        return -1;
    // A single model's own modelBox replaces the gathered box, and the return value says which
    // model it belongs to.
    out = models[size_t(only)].modelBox;
    return only;
}

int SR3DsceneModelGroup::getSelectedBox(bbox3d& out)
{
    unsigned count = 0;
    return getSelectedCountBox(out, count);
}

void SR3DsceneModelGroup::setSelections(bool select)
{
    // Hidden models keep the flag they had, whether selecting or deselecting. Deleted entries are
    // not filtered out here, which is why readers go through ifModelSelected.
    for (SR3DsceneModel& m : models)
        if (m.visible)
            m.selected = select;
}

void SR3DsceneModelGroup::selectFrom(int first)
{
    // Replaces the whole selection: with five visible models and first = 3, models 3 and 4 end up
    // selected and 0 to 2 deselected. Passing the size from before an append selects just the
    // visible additions.
    for (size_t i = 0; i < models.size(); ++i)
        models[i].selected = int(i) >= first && models[i].visible;
}

void SR3DsceneModelGroup::clearSelections()
{
    // Covers hidden and deleted entries too, unlike setSelections(false).
    for (SR3DsceneModel& m : models)
        m.selected = 0;
}

unsigned SR3DsceneModelGroup::selectBox(const CIwFVec2& corner1, const CIwFVec2& corner2, const SR3DmeshPool* pool,
                                        const CIwFMat& view, bool ortho)
{
    // A rubber band dragged up or to the left gives its corners in any order.
    const CIwFVec2 lo { std::min(corner1.x, corner2.x), std::min(corner1.y, corner2.y) };
    // Corners (300, 40) and (100, 200) become lo (100, 40) and hi (300, 200).
    const CIwFVec2 hi { std::max(corner1.x, corner2.x), std::max(corner1.y, corner2.y) };
    // The loop skips deleted entries, so without this they would keep an old selected flag.
    clearSelections();
    unsigned tested = 0;
    for (SR3DsceneModel& m : models) {
        if (m.deleted)
            continue;
        m.selected = m.pointsInside2Dbox(lo, hi, pool, modelMatrix, view, ortho);
        ++tested;
    }
    // This is the number of models tested, not the number now selected; getSelectedCount gives the
    // latter.
    return tested;
}

unsigned SR3DsceneModelGroup::selectIntersectingTriangle(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c,
                                                         bbox3d& out)
{
    out.init();
    const CIwFVec3 corners[3] = { a, b, c };
    unsigned count = 0;
    for (SR3DsceneModel& m : models) {
        if (m.deleted)
            continue;
        // An empty box has no real extent to test, so it is ruled out before the intersection. The
        // flag is assigned either way, so a model that is missed becomes deselected.
        m.selected = !boxutil::isEmpty(m.box) && m.box.intersectsTriangle(corners);
        if (!m.selected)
            continue;
        m.getSelectedBBox(out, modelMatrix, false, false);
        ++count;
    }
    return count;
}

bool SR3DsceneModelGroup::findModel(unsigned meshIndex) const
{
    // Deleted entries are asked as well: a mesh still used by a soft-deleted model counts as
    // found, since undo can bring that model back.
    return std::any_of(models.begin(), models.end(),
                       [&](const SR3DsceneModel& m) { return m.findModel(int(meshIndex)); });
}

int SR3DsceneModelGroup::findTab(int tabRef) const
{
    // The first match wins, deleted entries included. Searching for -1 finds the first model
    // without a tab, such as a pasted copy.
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i].tabRef == tabRef)
            return int(i);
    return -1;
}

int SR3DsceneModelGroup::findModelByDisplayObject(SR3DsceneModelDisplayObject* object) const
{
    // Searches from the end, so the last entry sharing the object wins. The condition compares
    // before it decrements, which lets the unsigned index reach 0 without wrapping inside the
    // loop.
    for (size_t i = models.size(); i-- > 0;)
        if (models[i].displayObject.get() == object)
            return int(i);
    return -1;
}

bool SR3DsceneModelGroup::touchMesh(CIwFVec2 point, touchObject& hit, int index, SR3DmeshPool* pool, CIwFMat& view,
                                    float f)
{
    // Reset before the index is checked, so even a refused call leaves firstVertex at -1.
    // modelIndex is written only on a hit.
    hit.firstVertex = -1;
    hit.depth = -1e20f;
    if (index < 0 || size_t(index) >= models.size())
        return false;
    CIwFMat identity;
    if (!models[size_t(index)].touchMesh(point, hit, pool, identity, view, f))
        return false;
    hit.modelIndex = index;
    return true;
}

CIwFVec3 SR3DsceneModelGroup::hitpointTop(CIwFVec3 point, SR3DmeshPool* pool, CIwFMat& view)
{
    // The lowest height that can be returned, and the result for an empty list. Every entry is
    // asked, with no test here of its selected or deleted flag.
    float height = -10000.0f;
    for (SR3DsceneModel& m : models)
        height = std::max(height, m.hitpointTop(point, pool, view).y);
    return { point.x, height, point.z };
}

bool SR3DsceneModelGroup::mergedTriangleList(SR3DmeshPool* pool, std::vector<float>& triangles, bool zUp,
                                             bool normals, bool selectedOnly, bool oneBed, unsigned bed,
                                             CIwFVec3 offset)
{
    SDL_Log("No of models to merge triangles = %d", int(models.size()));
    const uint32_t start = SDL_GetTicks();
    // Stops at the first model that fails; triangles gathered up to then are not removed here, so
    // a caller should use the list only after true.
    for (SR3DsceneModel& m : models)
        if (!SR3DmergeTriangles::meshTriangles(m, pool, modelMatrix, triangles, zUp, normals, selectedOnly, oneBed, bed,
                                               0, offset))
            return false;
    SDL_Log("Time taken to merge triangles: %d", int(SDL_GetTicks() - start));
    return true;
}

void SR3DsceneModelGroup::mergeModels(SR3DmeshPool* pool, std::vector<CIwFVec3>& vertices,
                                      std::vector<CIwFVec3>& normals, std::vector<unsigned>& indices, bool zUp,
                                      bool withNormals, bool selectedOnly, bool oneBed, unsigned bed)
{
    // The counter is declared outside the loop so that every call gets the same variable instead
    // of one restarted for each model. Models with a nonzero bedStatus are left out.
    int counter = 0;
    for (SR3DsceneModel& m : models)
        if (m.bedStatus == 0)
            SR3DmergeTriangles::mergeMeshes(m, counter, pool, modelMatrix, vertices, normals, indices, zUp,
                                            withNormals, selectedOnly, oneBed, bed, 0);
}

void SR3DsceneModelGroup::mergeSceneModel(SR3DsceneModel& model, SR3DmeshPool* pool, std::vector<float>& triangles)
{
    // Merges this one model with the selection and bed filters off and no offset, so its selected
    // flag is not asked for.
    SR3DmergeTriangles::meshTriangles(model, pool, modelMatrix, triangles, false, false, false, false, 0, 0, {});
}

void SR3DsceneModelGroup::mergeSceneModelIndexed(SR3DsceneModel& model, SR3DmeshPool* pool,
                                                 std::vector<float>& vertices, std::vector<unsigned>& indices)
{
    // The counter lives for this single call, as only one model is merged.
    int counter = 0;
    SR3DmergeTriangles::meshTrianglesIndexed(model, pool, modelMatrix, vertices, indices, counter, true, 0);
}
