// What the undo records capture of the model list and write back: positions as bit vectors, and
// the matrices, translations and materials of the selection in list order.
#include "model/BoxUtil.h"
#include "model/SR3DsceneModelGroup.h"

// Records and replays model state so that an edit can be stepped back and forward. Bit vectors
// match models by index, whereas the matrix, translation and material lists hold entries for
// selected models alone, without saying whose they are. A write-back must therefore meet the same
// selection in the same order as the capture. Deletion here only sets a flag, so indexes stay
// valid.
void SR3DsceneModelGroup::getSelections(std::vector<bool>& bits)
{
    bits.clear();
    bits.reserve(models.size());
    // A model with a display object is a drawing overlay and never enters an undo record.
    for (const SR3DsceneModel& m : models)
        bits.push_back(m.selected && !m.displayObject);
}

// Models past the end of bits are deselected: three bits against five models leave models 3 and 4
// unselected.
void SR3DsceneModelGroup::setUndoSelections(std::vector<bool>& bits)
{
    for (size_t i = 0; i < models.size(); ++i)
        models[i].selected = i < bits.size() && bits[i];
}

// Acts on the current selection, so the recorded one must be in place before the call.
void SR3DsceneModelGroup::undoDelete(bool deleted)
{
    for (SR3DsceneModel& m : models)
        if (m.selected)
            m.deleted = deleted;
}

// With restore true the sources come back selected and the group is marked deleted; false swaps
// those states, repeating the grouping.
void SR3DsceneModelGroup::undoGroup(std::vector<bool>& sources, bool restore)
{
    for (size_t i = 0; i < sources.size() && i < models.size(); ++i) {
        if (!sources[i])
            continue;
        models[i].deleted = !restore;
        models[i].selected = restore;
    }
    // The group the grouping appended right after the models it captured.
    if (sources.size() < models.size()) {
        // Four captured models put the group at index 4, which holds only while nothing before it
        // is erased or inserted.
        models[sources.size()].deleted = restore;
        models[sources.size()].selected = !restore;
    }
}

void SR3DsceneModelGroup::undoUngroup(std::vector<bool>& first, std::vector<bool>& second, bool flag)
{
    for (size_t i = 0; i < second.size() && i < models.size(); ++i) {
        if (!second[i])
            continue;
        models[i].deleted = !flag;
        models[i].selected = flag;
    }
    // Running second, this loop decides the state of an index marked in both vectors.
    for (size_t i = 0; i < first.size() && i < models.size(); ++i) {
        if (!first[i])
            continue;
        models[i].deleted = flag;
        models[i].selected = !flag;
    }
}

void SR3DsceneModelGroup::getMatrices(std::vector<CIwFMat>& out)
{
    out.clear();
    for (const SR3DsceneModel& m : models)
        if (ifModelSelected(m))
            out.push_back(m.modelMatrix);
}

void SR3DsceneModelGroup::getMatricesSelected(std::vector<CIwFMat>& out) { getMatrices(out); }

// Writes the matrices alone; unlike setMatricesSelected, it leaves the models' bounds and the
// list's box as they were.
void SR3DsceneModelGroup::setMatrices(const std::vector<CIwFMat>& in)
{
    size_t next = 0;
    for (SR3DsceneModel& m : models)
        if (ifModelSelected(m) && next < in.size())
            m.modelMatrix = in[next++];
}

void SR3DsceneModelGroup::setMatricesSelected(const std::vector<CIwFMat>& in)
{
    // Restarted here and regrown below, the box ends up enclosing just the models that received a
    // matrix, not the whole list.
    box.init();
    size_t next = 0;
    for (SR3DsceneModel& m : models) {
        if (!ifModelSelected(m) || next >= in.size())
            continue;
        m.modelMatrix = in[next++];
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(box, m.box);
    }
}

void SR3DsceneModelGroup::getTranslationsSelected(std::vector<CIwFVec3>& out)
{
    out.clear();
    for (const SR3DsceneModel& m : models)
        if (ifModelSelected(m))
            out.push_back(m.modelMatrix.t);
}

void SR3DsceneModelGroup::unTranslateSelected(const std::vector<CIwFVec3>& in)
{
    box.init();
    size_t next = 0;
    for (SR3DsceneModel& m : models) {
        if (!ifModelSelected(m) || next >= in.size())
            continue;
        m.modelMatrix.t = in[next++];
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(box, m.box);
    }
}

void SR3DsceneModelGroup::getMaterialsSelected(std::vector<SR3Dmaterial>& out)
{
    out.clear();
    for (SR3DsceneModel& m : models)
        if (ifModelSelected(m))
            getMaterialsSelectedSub(m, out);
}

// Walks depth first; a group adds no entry of its own, so one holding two meshes and a text yields
// two materials.
void SR3DsceneModelGroup::getMaterialsSelectedSub(SR3DsceneModel& model, std::vector<SR3Dmaterial>& out)
{
    if (model.isGroup()) {
        for (SR3DsceneModel& child : model.children)
            getMaterialsSelectedSub(child, out);
    } else if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        out.push_back(model.material);
    }
}

void SR3DsceneModelGroup::setUndoMaterials(std::vector<SR3Dmaterial>& in)
{
    unsigned counter = 0;
    for (SR3DsceneModel& m : models)
        if (ifModelSelected(m))
            setUndoMaterialsSub(m, in, counter);
}

// Has to visit meshes in the same order as getMaterialsSelectedSub. The counter is passed by
// reference so that numbering runs on from one group to the next.
void SR3DsceneModelGroup::setUndoMaterialsSub(SR3DsceneModel& model, std::vector<SR3Dmaterial>& in,
                                              unsigned& counter)
{
    if (model.isGroup()) {
        for (SR3DsceneModel& child : model.children)
            setUndoMaterialsSub(child, in, counter);
    } else if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        // A list shorter than the walk is a caller's error; the models past its end keep theirs.
        if (counter < in.size())
            model.material = in[counter];
        ++counter;
    }
}
