// Editing the selection of the model list: delete, copy, paste, duplicate, transforms, colours.
#include <algorithm>
#include <new>

#include <SDL.h>

#include "model/BoxUtil.h"
#include "model/SR3DsceneModelGroup.h"

namespace {

constexpr float kTwoPi = 6.2831845f;

// Brings an accumulated angle back into 0 .. 2π by one turn at most.
float wrapAngle(float sum)
{
    // With a stored angle in range and a turn smaller than a full circle, the sum lies between -2π
    // and 4π, so one correction is enough: 6.0 + 0.5 = 6.5 gives about 0.217. A larger turn can
    // leave the result outside the range.
    if (sum < 0.0f)
        return sum + kTwoPi;
    if (sum >= kTwoPi)
        return sum - kTwoPi;
    return sum;
}

// Runs f on every selected, non-deleted top-level model in list order.
template<typename F>
void forSelection(std::vector<SR3DsceneModel>& models, F f)
{
    // f may change a model but must not append to or erase from the list, which would invalidate
    // this loop's iterators.
    for (SR3DsceneModel& m : models)
        if (ifModelSelected(m))
            f(m);
}

// The copy that paste and duplicate append: a fresh, shown, selected top-level model.
void makePlaced(SR3DsceneModel& copy, CIwFVec3 offset)
{
    // Otherwise the copy would carry its source's tabRef, the value findTab searches by.
    copy.tabRef = -1;
    copy.visible = 1;
    copy.selected = 1;
    copy.deleted = 0;
    copy.Translate(offset);
}

}  // namespace

// With purge the selected entries are erased outright and removed is ignored; without it they stay
// in the list, flagged as deleted, so the positions of the other models don't change.
void SR3DsceneModelGroup::deleteSelections(std::vector<SR3DsceneModel>* removed, bool purge)
{
    if (models.empty())
        return;
    if (purge) {
        std::erase_if(models, ifModelSelected);
        return;
    }
    bool first = true;
    for (SR3DsceneModel& m : models) {
        // Only the selected flag is tested, so an entry that is both selected and already deleted
        // loses its selection here too, but is not copied to removed a second time.
        if (!m.selected)
            continue;
        if (removed && !m.deleted) {
            // Clearing waits for the first model found, so a call with nothing to delete keeps the
            // earlier contents of removed.
            if (first)
                removed->clear();
            first = false;
            // The copy is taken before the flags change, so it is stored as selected and not
            // deleted.
            removed->push_back(m);
        }
        m.selected = 0;
        m.deleted = 1;
    }
}

bool SR3DsceneModelGroup::copySelections(SR3DmeshPool* pool, std::vector<SR3DsceneModel>& clipboard)
{
    try {
        bool first = true;
        for (SR3DsceneModel& m : models) {
            if (!ifModelSelected(m))
                continue;
            // As in deleteSelections, an empty selection leaves the old clipboard as it was; the
            // method still returns true.
            if (first)
                clipboard.clear();
            first = false;
            SR3DsceneModel copy = m;
            copy.createUniqueModels(pool);
            clipboard.push_back(std::move(copy));
        }
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to copy the selection");
        // A selection copied only in part is not kept, so a later paste can't insert half of it.
        clipboard.clear();
        return false;
    }
    return true;
}

bool SR3DsceneModelGroup::pasteSelections(std::vector<SR3DsceneModel>& clipboard, CIwFVec3 offset)
{
    // The pasted models become the whole selection, since makePlaced selects each one. This
    // happens even when the clipboard is empty or the paste fails.
    clearSelections();
    const size_t before = models.size();
    try {
        for (const SR3DsceneModel& source : clipboard) {
            // The offset goes to the new list entry, not to the clipboard's model, so a second
            // paste starts from the clipboard's position again.
            models.push_back(source);
            makePlaced(models.back(), offset);
        }
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to paste");
        // Drops the copies appended so far and brings the list back to its old length.
        models.resize(before);
        clipboard.clear();
        return false;
    }
    regenerateSnapIDs(true);
    return true;
}

bool SR3DsceneModelGroup::duplicateSelections(SR3DmeshPool* pool, CIwFVec3 offset)
{
    // The copies are appended as selected models, so the loop must stop at the old size; otherwise
    // it would duplicate its own copies without end. Indices are used because push_back may move
    // the storage.
    const size_t existing = models.size();
    try {
        for (size_t i = 0; i < existing; ++i) {
            if (!ifModelSelected(models[i]))
                continue;
            models[i].selected = 0;
            SR3DsceneModel copy = models[i];
            copy.createUniqueModels(pool);
            makePlaced(copy, offset);
            models.push_back(std::move(copy));
        }
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to duplicate the selection");
        return false;
    }
    regenerateSnapIDs(true);
    return true;
}

bool SR3DsceneModelGroup::translateSelections(CIwFVec3 delta, CIwFVec3 point, float range)
{
    // Uses the list's box as it stands at the call; it is not measured afresh from the selection.
    // The limit applies to each axis separately, bounds included: with point 0 and range 100, a
    // centre at 90 moved by 20 would reach 110, so the move is refused and nothing changes.
    const CIwFVec3 c = box.centre() + delta;
    for (int i = 0; i < 3; ++i)
        if (!(point[i] - range <= c[i] && c[i] <= point[i] + range))
            return false;
    translateSelectionSub(delta);
    return true;
}

void SR3DsceneModelGroup::translateSelectionSub(CIwFVec3 delta)
{
    // The box is rebuilt from the selected models alone, after each has moved. With nothing
    // selected it stays as init leaves it.
    box.init();
    forSelection(models, [&](SR3DsceneModel& m) {
        m.Translate(delta);
        boxutil::grow(box, m.box);
    });
}

void SR3DsceneModelGroup::centreSelection(CIwFVec3 offset)
{
    // The box is shifted by the same amount instead of being rebuilt: an offset of 10 takes a
    // model at x 12 to x 2.
    box.translate(-offset);
    forSelection(models, [&](SR3DsceneModel& m) { m.Translate(-offset); });
}

void SR3DsceneModelGroup::rotateSelectionsX(float angle, CIwFVec3 centre)
{
    CIwFMat r = CIwFMat::rotationX(angle);
    // Index -1 means the whole selection. Unlike the Y and Z versions, no accumulated angle is
    // kept for X.
    rotateSelections(r, -1, centre);
}

void SR3DsceneModelGroup::rotateSelectionsY(float angle, CIwFVec3 centre)
{
    CIwFMat r = CIwFMat::rotationY(angle);
    rotateSelections(r, -1, centre);
    forSelection(models, [&](SR3DsceneModel& m) { m.angleY = wrapAngle(m.angleY + angle); });
}

void SR3DsceneModelGroup::rotateSelectionsZ(float angle, CIwFVec3 centre)
{
    CIwFMat r = CIwFMat::rotationZ(angle);
    rotateSelections(r, -1, centre);
    forSelection(models, [&](SR3DsceneModel& m) { m.angleZ = wrapAngle(m.angleZ + angle); });
}

void SR3DsceneModelGroup::rotateSelections(CIwFMat& rotation, int index, CIwFVec3 centre)
{
    // An index from 0 up turns that one model whether or not it is selected, and leaves the list's
    // box and pivot alone. A position past the end is ignored.
    if (index >= 0) {
        if (size_t(index) < models.size())
            models[size_t(index)].Rotate(rotation, centre);
        return;
    }
    box.init();
    forSelection(models, [&](SR3DsceneModel& m) {
        m.Rotate(rotation, centre);
        boxutil::grow(box, m.box);
    });
    // Has to follow the loop, when the box covers all the turned models.
    setPivot();
}

void SR3DsceneModelGroup::rotateSelectionsAbs(signed char axis, float angle, CIwFVec3 centre)
{
    box.init();
    forSelection(models, [&](SR3DsceneModel& m) {
        const CIwFVec3 current = m.modelMatrix.getRotation();
        if (axis >= 0 && axis <= 2) {
            // The wanted angle becomes a relative turn: at 0.5 now and 2.0 asked for, the model
            // turns by 1.5. An axis outside 0 .. 2 turns nothing and only refreshes the bounds.
            const float turn = angle - current[axis];
            const CIwFMat r = axis == 0 ? CIwFMat::rotationX(turn)
                              : axis == 1 ? CIwFMat::rotationY(turn)
                                          : CIwFMat::rotationZ(turn);
            m.modelMatrix.rotateNoScale(r, centre);
        }
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(box, m.box);
    });
    setPivot();
}

void SR3DsceneModelGroup::transformLocalSels(CIwFMat& t)
{
    box.init();
    forSelection(models, [&](SR3DsceneModel& m) {
        // In these matrix products the left factor acts first, so t works in the model's own
        // space, before the model is placed. The matrix is written directly, so the bounds must be
        // recalculated before the box grows by them.
        m.modelMatrix = t * m.modelMatrix;
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(box, m.box);
    });
}

void SR3DsceneModelGroup::transformViewSels(CIwFMat& t)
{
    box.init();
    forSelection(models, [&](SR3DsceneModel& m) {
        // With t on the right it acts after the model's placement, in the coordinates of the list;
        // this is the one difference from transformLocalSels.
        m.modelMatrix = m.modelMatrix * t;
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(box, m.box);
    });
}

void SR3DsceneModelGroup::mirrorSelections(CIwFVec3 factors, CIwFVec3 centre)
{
    // Moves the centre to the origin, scales, and moves back. With factor -1 and centre 10 on x, a
    // point at 12 goes to 2, then -2, then 8.
    const CIwFMat mirror = CIwFMat::translation(-centre) * CIwFMat::scaling(factors) * CIwFMat::translation(centre);
    box.init();
    forSelection(models, [&](SR3DsceneModel& m) {
        m.modelMatrix = m.modelMatrix * mirror;
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(box, m.box);
    });
}

void SR3DsceneModelGroup::scaleSelections(CIwFVec3 factors, CIwFVec3 centre, SR3DmeshPool*, bool absolute)
{
    // Exactly one selected model takes the first path, the only one that honours absolute; it
    // returns without touching the list's box. With several, the factors are always relative.
    const int only = getSelectedModel();
    if (only >= 0) {
        SR3DsceneModel& m = models[size_t(only)];
        CIwFVec3 f = factors;
        if (absolute) {
            // A model flattened to nothing along an axis has no scale to divide by; it keeps it.
            const CIwFVec3 current = m.modelMatrix.getScale();
            // An absolute factor is the scale to end up with, so it is divided by the present one:
            // from 2 to 3 takes a factor of 1.5.
            for (int i = 0; i < 3; ++i)
                f[i] = current[i] != 0.0f ? factors[i] / current[i] : 1.0f;
        }
        CIwFMat s = CIwFMat::scaling(f);
        // This translation keeps the centre fixed. With centre 10 and factor 2 it is -10, so a
        // point at 12 goes to 24 - 10 = 14, twice as far from the centre.
        s.t = { centre.x - f.x * centre.x, centre.y - f.y * centre.y, centre.z - f.z * centre.z };
        m.Scale(s, false);
        return;
    }
    box.init();
    forSelection(models, [&](SR3DsceneModel& m) {
        m.modelMatrix = m.modelMatrix.scale(factors);
        // The distance from the centre is scaled as well, so the gaps between models change with
        // their sizes: 5 from the centre becomes 10 at factor 2.
        const CIwFVec3 d = m.modelMatrix.t - centre;
        m.modelMatrix.t = centre + CIwFVec3 { d.x * factors.x, d.y * factors.y, d.z * factors.z };
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(box, m.box);
    });
}

void SR3DsceneModelGroup::floorSelections(SR3DmeshPool* pool)
{
    forSelection(models, [&](SR3DsceneModel& m) {
        // A fresh box per model: a model with nothing to measure (hidden, without a mesh, empty)
        // would otherwise be moved by the empty box's 1e8.
        bbox3d measured;
        m.calcBBoxFromTVerts(pool, measured, CIwFMat::g_Identity);
        // Puts the lowest point at y = 0: a minimum of 3 moves the model down by 3, a minimum of
        // -2 lifts it by 2.
        if (!boxutil::isEmpty(measured))
            m.Translate({ 0.0f, -measured.min.y, 0.0f });
    });
}

void SR3DsceneModelGroup::stackGroup()
{
    forSelection(models, [](SR3DsceneModel& m) { m.stackGroup(); });
}

void SR3DsceneModelGroup::getModelColours(SR3DsceneModel& model, std::vector<unsigned>& out)
{
    // Walks depth first and appends to out without clearing it. setModelColours must visit models
    // in this same order, or saved colours would return to the wrong ones.
    if (model.modelType == SR3DsceneModel::TYPE_MESH || model.isText())
        out.push_back(model.material.ambient);
    else if (model.isGroup())
        for (SR3DsceneModel& child : model.children)
            getModelColours(child, out);
}

void SR3DsceneModelGroup::getSelectedModelColours(std::vector<unsigned>& out)
{
    for (SR3DsceneModel& m : models)
        if (ifModelSelected(m) && m.visible)
            getModelColours(m, out);
}

void SR3DsceneModelGroup::setModelColours(SR3DsceneModel& model, std::vector<unsigned>& in, unsigned& next)
{
    if (model.modelType == SR3DsceneModel::TYPE_MESH || model.isText()) {
        // A list that is too short leaves the remaining models with their present colours.
        if (next < in.size())
            model.material.ambient = in[next++];
    } else if (model.isGroup()) {
        for (SR3DsceneModel& child : model.children)
            setModelColours(child, in, next);
    }
}

void SR3DsceneModelGroup::setSelectedModelColours(std::vector<unsigned>& in)
{
    // One counter runs through all selected models and their children: a mesh followed by a group
    // of two meshes takes entries 0, 1 and 2.
    unsigned next = 0;
    for (SR3DsceneModel& m : models)
        if (ifModelSelected(m) && m.visible)
            setModelColours(m, in, next);
}

void SR3DsceneModelGroup::changeSelectedModelColour(SR3DsceneModel& model, unsigned colour)
{
    if (model.modelType == SR3DsceneModel::TYPE_MESH || model.isText())
        model.material.ambient = colour;
    else if (model.isGroup())
        for (SR3DsceneModel& child : model.children)
            changeSelectedModelColour(child, colour);
}

void SR3DsceneModelGroup::changeSelectedColour(unsigned colour)
{
    for (SR3DsceneModel& m : models)
        if (ifModelSelected(m) && m.visible)
            changeSelectedModelColour(m, colour);
}

void SR3DsceneModelGroup::changeSelectedColour2(unsigned first, unsigned others)
{
    bool isFirst = true;
    for (SR3DsceneModel& m : models) {
        if (!ifModelSelected(m) || !m.visible)
            continue;
        // The first visible selected model in list order gets the first colour; if it is a group,
        // so do all the meshes and texts inside it.
        changeSelectedModelColour(m, isFirst ? first : others);
        isFirst = false;
    }
}
