// Grouping and ungrouping of the model list, and the single-model moves into and out of a group
// that undo and redo replay. Sources are soft-deleted so undo can bring them back by flags.
#include <new>

#include <SDL.h>

#include "model/BoxUtil.h"
#include "model/ModelFlags.h"
#include "model/SR3DsceneModelGroup.h"

namespace {

// The list's box from all visible, non-deleted models, and the pivot under it.
void rebuildBox(SR3DsceneModelGroup& list)
{
    list.box.init();
    for (SR3DsceneModel& m : list.models)
        m.getSelectedBBox(list.box, list.modelMatrix, true, false);
    list.pivot = boxutil::pivot(list.box);
}

unsigned countSelected(const std::vector<SR3DsceneModel>& models)
{
    unsigned n = 0;
    for (const SR3DsceneModel& m : models)
        n += ifModelSelected(m) ? 1 : 0;
    return n;
}

void softDelete(SR3DsceneModel& m)
{
    m.selected = 0;
    m.deleted = 1;
}

}  // namespace

void SR3DsceneModelGroup::groupSelections(unsigned tabRef)
{
    // Grouping needs two selected models.
    if (countSelected(models) < 2)
        return;
    // The group's pivot is the centre of the selection's box.
    bbox3d selection;
    for (SR3DsceneModel& m : models)
        if (m.selected)
            m.getSelectedBBox(selection, modelMatrix, true, false);
    const CIwFVec3 p = boxutil::pivot(selection);
    // The group is built and appended before any source is touched, so running out of memory
    // leaves the list as it was.
    SR3DsceneModel group;
    try {
        std::vector<SR3DsceneModel> parts;
        for (const SR3DsceneModel& m : models) {
            if (!ifModelSelected(m))
                continue;
            parts.push_back(m);
            parts.back().Translate(CIwFVec3() - p);
        }
        if (!group.newGroup(parts, int(tabRef)))
            return;
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to group models");
        return;
    }
    group.selected = 1;
    group.Translate(p);
    const size_t end = models.size();
    if (!append(group))
        return;
    for (size_t i = 0; i < end; ++i)
        if (ifModelSelected(models[i]))
            softDelete(models[i]);
    // The list's box follows its models.
    rebuildBox(*this);
}

void SR3DsceneModelGroup::groupSecondaries()
{
    if (countSelected(models) < 2)
        return;
    SR3DsceneModel group;
    try {
        std::vector<SR3DsceneModel> parts;
        for (size_t i = 1; i < models.size(); ++i)
            if (ifModelSelected(models[i]))
                parts.push_back(models[i]);
        if (parts.empty() || !group.newGroup(parts, -1))
            return;
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to group models");
        return;
    }
    group.selected = 1;
    const size_t end = models.size();
    if (!append(group))
        return;
    for (size_t i = 1; i < end; ++i)
        if (ifModelSelected(models[i]))
            softDelete(models[i]);
    rebuildBox(*this);
}

int SR3DsceneModelGroup::ungroupSelections(SR3DmeshPool* pool)
{
    const size_t count = models.size();
    for (size_t i = 0; i < count; ++i) {
        // Appending moves the list's storage, so the work is done on a copy.
        const SR3DsceneModel& source = models[i];
        if (!ifModelSelected(source) || source.weldedGroup || !(source.isGroup() || source.isText()))
            continue;
        SR3DsceneModel g = source;
        if (g.isText()) {  // A text model falls apart into its letters.
            ungroupText(pool, g);
        } else {  // A group's children take its place, each placed as it was.
            for (const SR3DsceneModel& child : g.children) {
                SR3DsceneModel part = child;
                part.selected = 1;
                part.modelMatrix = child.modelMatrix * g.modelMatrix;
                part.calcBounds(nullptr, CIwFMat::g_Identity);
                // Its partners stay inside the group that is going away.
                if (ModelFlags::connector(part))
                    for (snapPoint& point : part.snapPoints)
                        point.partnerId.clear();
                part.footprint.clear();
                part.footprintWidth = part.footprintHeight = 0;
                append(part);
            }
        }
        // The source is deleted softly, so an undo can bring it back.
        models[i].deleted = 1;
    }
    return 0;
}

void SR3DsceneModelGroup::ungroupText(SR3DmeshPool* pool, SR3DsceneModel& text)
{
    if (!pool)
        return;
    for (const SR3Dmesh& letter : text.text.letters) {
        // Each letter becomes a pool mesh.
        if (!pool->appendMesh(letter)) {
            SDL_Log("Not enough memory to ungroup a text");
            return;
        }
        // And a selected mesh model where the text was, in its colour.
        SR3DsceneModel part;
        part.newMesh(unsigned(pool->meshList.size() - 1), pool);
        part.selected = 1;
        part.modelMatrix = CIwFMat::g_Identity * text.modelMatrix;
        part.calcBounds(nullptr, CIwFMat::g_Identity);
        part.material.ambient = text.material.ambient;
        // It joins the list.
        try {
            models.push_back(part);
        } catch (const std::bad_alloc&) {
            SDL_Log("Not enough memory to ungroup a text");
            return;
        }
    }
}

int SR3DsceneModelGroup::addToGroup(unsigned groupPosition, unsigned modelPosition)
{
    // The group is addressed after the model's removal, so the model must come after it.
    if (groupPosition >= models.size() || modelPosition >= models.size() || modelPosition <= groupPosition ||
        !models[groupPosition].isGroup())
        return -1;
    SR3DsceneModel& group = models[groupPosition];
    const int childIndex = int(group.children.size());
    models[modelPosition].selected = 0;
    try {
        group.children.push_back(models[modelPosition]);
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to group models");
        return -1;
    }
    models.erase(models.begin() + std::ptrdiff_t(modelPosition));
    models[groupPosition].selected = 1;
    models[groupPosition].calcBounds(nullptr, CIwFMat::g_Identity);
    rebuildBox(*this);
    return childIndex;
}

void SR3DsceneModelGroup::removeFromGroup(unsigned groupPosition, unsigned childIndex, unsigned position)
{
    if (groupPosition >= models.size() || !models[groupPosition].isGroup() ||
        childIndex >= models[groupPosition].children.size() || position > models.size())
        return;
    SR3DsceneModel& group = models[groupPosition];
    SR3DsceneModel child = group.children[childIndex];
    try {
        models.reserve(models.size() + 1);
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to ungroup models");
        return;
    }
    // Reserving may have moved the list; the group is looked up again.
    models[groupPosition].children.erase(models[groupPosition].children.begin() + std::ptrdiff_t(childIndex));
    models[groupPosition].selected = 0;
    child.selected = 1;
    models.insert(models.begin() + std::ptrdiff_t(position), std::move(child));
    rebuildBox(*this);
}
