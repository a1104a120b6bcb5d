#include "model/undoRedoManager.h"

#include <algorithm>
#include <utility>

#include <SDL.h>

#include "model/BoxUtil.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"

namespace {

// Names of the record types as the undo and redo log lines show them; the later types have none.
constexpr const char* kUndoNames[15] = { "Translate", "ur_rotateX", "ur_rotateY", "ur_rotateZ", "ur_scale",
                                         "ur_delete", "ur_duplicate", "ur_group", "ur_ungroup", "ur_material",
                                         "ur_create", "ur_replaceshape", "ur_floor", "ur_paste", "ur_transform" };

bool anySelected(const std::vector<bool>& bits) { return std::find(bits.begin(), bits.end(), true) != bits.end(); }

// The selection as records keep it. Deleted models can keep their selected flag (select all
// reaches them, undoing a creation leaves it set); a record that took them in would bring them
// back when it is undone.
void captureSelection(SR3DsceneModelGroup& models, std::vector<bool>& bits)
{
    models.getSelections(bits);
    for (size_t i = 0; i < bits.size() && i < models.models.size(); ++i)
        if (models.models[i].deleted)
            bits[i] = false;
}

// Models selected both before and after an ungroup, split or stretch were left as they were;
// replaying the record would restore and then delete them, so they are taken out of it.
void dropUntouched(undoredo& record)
{
    for (size_t i = 0; i < record.selectionBefore.size() && i < record.selectionAfter.size(); ++i)
        if (record.selectionBefore[i] && record.selectionAfter[i])
            record.selectionBefore[i] = record.selectionAfter[i] = false;
}

size_t pastIndex(int32_t index) { return index >= 0 ? size_t(index) + 1 : 0; }

}  // namespace

const char* undoredo::typeName(int type) { return type >= 0 && type < 15 ? kUndoNames[type] : ""; }

void undoredo::start(int newType, SR3DsceneModelGroup& models, CIwFVec3 newCentre)
{
    if (started)
        return;
    type = newType;
    centre = newCentre;
    transform = CIwFMat();
    captureSelection(models, selectionBefore);
    started = true;
}

void undoredo::accumTranslate(const CIwFVec3& d, SR3DsceneModelGroup& models)
{
    if (!started)
        start(TRANSLATE, models, {});
    transform.t += d;
}

void undoredo::accumRotate(int rotateType, const CIwFMat& r, SR3DsceneModelGroup& models, const CIwFVec3& c)
{
    if (!started)
        start(rotateType, models, c);
    transform = transform * r;
}

void undoredo::accumRotateX(float a, SR3DsceneModelGroup& models, const CIwFVec3& c)
{
    accumRotate(ROTATE_X, CIwFMat::rotationX(a), models, c);
}

void undoredo::accumRotateY(float a, SR3DsceneModelGroup& models, const CIwFVec3& c)
{
    accumRotate(ROTATE_Y, CIwFMat::rotationY(a), models, c);
}

void undoredo::accumRotateZ(float a, SR3DsceneModelGroup& models, const CIwFVec3& c)
{
    accumRotate(ROTATE_Z, CIwFMat::rotationZ(a), models, c);
}

void undoredo::accumScale(const CIwFVec3& s, SR3DsceneModelGroup& models, const CIwFVec3& c)
{
    if (!started)
        start(SCALE, models, {});
    transform.m[0][0] *= s.x;
    transform.m[1][1] *= s.y;
    transform.m[2][2] *= s.z;
    // A scale about c after the transform so far.
    transform.t = { s.x * (transform.t.x - c.x) + c.x, s.y * (transform.t.y - c.y) + c.y,
                    s.z * (transform.t.z - c.z) + c.z };
}

void undoredo::accumMatrix(CIwFMat& m, SR3DsceneModelGroup& models)
{
    if (!started)
        start(TRANSFORM, models, {});
    transform = transform * m;
}

void undoredo::floor(SR3DsceneModelGroup& models)
{
    models.getTranslationsSelected(positions);
    positionsAfter.clear();
}

size_t undoredo::reach() const
{
    // Only the records that replace models use selectionAfter; in the others it is whatever the
    // working record last held.
    size_t r = selectionBefore.size();
    switch (type) {
    case UNGROUP: case SPLIT: case STRETCH: return std::max(r, selectionAfter.size());
    case GROUP:  // the group appended right after the models captured
        return std::max(r, selectionBefore.size() + 1);
    case ADD_TO_GROUP: return std::max({ r, pastIndex(groupRef), pastIndex(childRef) });
    case SNAP_WELD: return std::max({ r, pastIndex(weldA), pastIndex(weldB), pastIndex(weldC) });
    case SCULPT: return std::max(r, pastIndex(modelRef));
    default: return r;
    }
}

bool undoredo::groupWasAppended(const SR3DsceneModelGroup& models) const
{
    // A failed boolean request leaves its group record behind with nothing appended after it;
    // replaying it would delete the sources with no result to show in their place.
    return selectionBefore.size() < models.models.size();
}

void undoredo::setMatricesAndBounds(SR3DsceneModelGroup& models, const std::vector<CIwFMat>& matrices)
{
    models.setMatrices(matrices);
    // The matrices alone would leave every box where the model was before.
    for (SR3DsceneModel& m : models.models)
        if (ifModelSelected(m))
            m.calcBounds(nullptr, CIwFMat::g_Identity);
    models.calcBounds(false, nullptr);
}

void undoredo::swapSculpt(SR3DsceneModelGroup& models, SR3DmeshPool* pool)
{
    if (!pool || meshRef < 0 || size_t(meshRef) >= pool->meshList.size())
        return;
    SR3Dmesh& mesh = pool->meshList[size_t(meshRef)];
    mesh.swapVertsByIndex(vertexIndices, positions);
    if (modelRef >= 0 && size_t(modelRef) < models.models.size())
        models.models[size_t(modelRef)].modelBox = mesh.box;
    models.calcBounds(false, pool);
}

// The scale is replayed as scaleSelections applied it: for one model in the model's own frame; for
// several, each model's axes are scaled in its own frame while its position moves about the scene
// pivots, so a local replay alone would misplace them.
void undoredo::replayScale(SR3DsceneModelGroup& models, bool forward)
{
    if (models.getSelectedModel() >= 0) {
        CIwFMat m = forward ? transform : transform.inverse();
        models.transformLocalSels(m);
        return;
    }
    // The accumulated positions map p to f·p + shift per component.
    const CIwFVec3 f { transform.m[0][0], transform.m[1][1], transform.m[2][2] };
    const CIwFVec3 shift = transform.t;
    models.box.init();
    for (SR3DsceneModel& m : models.models) {
        if (!ifModelSelected(m))
            continue;
        CIwFMat& matrix = m.modelMatrix;
        for (int i = 0; i < 3; ++i) {
            if (f[i] == 0.0f)
                continue;
            const float k = forward ? f[i] : 1.0f / f[i];
            matrix.SetRow(i, matrix.GetRow(i) * k);
            matrix.t[i] = forward ? f[i] * matrix.t[i] + shift[i] : (matrix.t[i] - shift[i]) / f[i];
        }
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(models.box, m.box);
    }
}

void undoredo::undo(SR3DsceneModelGroup& models, unsigned, SR3DmeshPool* pool)
{
    SDL_Log("Undo %s", typeName(type));
    CIwFMat inverse = transform.inverse();
    switch (type) {
    case TRANSLATE: models.setUndoSelections(selectionBefore); models.transformViewSels(inverse); break;
    case ROTATE_X: case ROTATE_Y: case ROTATE_Z:
        models.setUndoSelections(selectionBefore);
        models.rotateSelections(inverse, models.getSelectedModel(), centre);
        break;
    case SCALE: models.setUndoSelections(selectionBefore); replayScale(models, false); break;
    case DELETE: models.setUndoSelections(selectionBefore); models.undoDelete(false); break;
    case DUPLICATE: case CREATE: case REPLACE_SHAPE: case PASTE:
        models.setUndoSelections(selectionBefore);
        models.undoDelete(true);
        break;
    case GROUP:
        if (groupWasAppended(models))
            models.undoGroup(selectionBefore, true);
        break;
    case UNGROUP: case SPLIT: case STRETCH: models.undoUngroup(selectionBefore, selectionAfter, false); break;
    case MATERIAL: models.setUndoSelections(selectionBefore); models.setUndoMaterials(oldMaterials); break;
    case FLOOR: models.setUndoSelections(selectionBefore); models.unTranslateSelected(positions); break;
    case TRANSFORM: models.setUndoSelections(selectionBefore); setMatricesAndBounds(models, matricesBefore); break;
    case ADD_TO_GROUP:
        models.setUndoSelections(selectionBefore);
        models.removeFromGroup(unsigned(groupRef), unsigned(modelRef), unsigned(childRef));
        break;
    case SNAP_WELD: models.undoSnapWeld(weldA, weldB, weldC, false); break;
    case SCULPT: swapSculpt(models, pool); break;
    default: break;
    }
}

void undoredo::redo(SR3DsceneModelGroup& models, unsigned, SR3DmeshPool* pool)
{
    SDL_Log("Redo %s", typeName(type));
    switch (type) {
    case TRANSLATE: models.setUndoSelections(selectionBefore); models.transformViewSels(transform); break;
    case ROTATE_X: case ROTATE_Y: case ROTATE_Z:
        models.setUndoSelections(selectionBefore);
        models.rotateSelections(transform, models.getSelectedModel(), centre);
        break;
    case SCALE: models.setUndoSelections(selectionBefore); replayScale(models, true); break;
    case DELETE: models.setUndoSelections(selectionBefore); models.undoDelete(true); break;
    case DUPLICATE: case CREATE: case REPLACE_SHAPE: case PASTE:
        models.setUndoSelections(selectionBefore);
        models.undoDelete(false);
        break;
    case GROUP:
        if (groupWasAppended(models))
            models.undoGroup(selectionBefore, false);
        break;
    case UNGROUP: case STRETCH: models.undoUngroup(selectionBefore, selectionAfter, true); break;
    case SPLIT: {
        models.undoUngroup(selectionBefore, selectionAfter, true);
        // The cut left its near side's result selected and the far side's (appended last) not;
        // nothing else was selected then either.
        size_t last = selectionAfter.size();
        for (size_t i = selectionAfter.size(); i-- > 0;)
            if (selectionAfter[i]) {
                last = i;
                break;
            }
        for (size_t i = 0; i < models.models.size(); ++i)
            models.models[i].selected = i < selectionAfter.size() && selectionAfter[i] && i != last ? 1 : 0;
        break;
    }
    case MATERIAL:
        models.setUndoSelections(selectionBefore);
        models.changeSelectedColour(newMaterial.ambient);
        break;
    case FLOOR:
        models.setUndoSelections(selectionBefore);
        if (positionsAfter.empty())
            models.floorSelections(pool);
        else
            models.unTranslateSelected(positionsAfter);
        break;
    case TRANSFORM: models.setUndoSelections(selectionBefore); setMatricesAndBounds(models, matricesAfter); break;
    case ADD_TO_GROUP:
        models.setUndoSelections(selectionBefore);
        modelRef = models.addToGroup(unsigned(groupRef), unsigned(childRef));
        break;
    case SNAP_WELD: models.undoSnapWeld(weldA, weldB, weldC, true); break;
    case SCULPT: swapSculpt(models, pool); break;
    default: break;
    }
}

void undoRedoManager::purgeTail(SR3DsceneModelGroup& models)
{
    // Every kept record must find its models where it left them. Records that log before they
    // create (group, ungroup, split, stretch) reach past their selection, so the purge starts
    // above the highest position any kept record can address, not at the dropped record's.
    size_t first = 0;
    for (int32_t i = 0; i < cursor; ++i)
        first = std::max(first, records[size_t(i)].reach());
    models.purgeSceneModels(first);
}

void undoRedoManager::commit(SR3DsceneModelGroup& models)
{
    if (size_t(cursor) < records.size()) {
        // A new record after undos drops the records that could have been redone.
        purgeTail(models);
        captureSelection(models, working.selectionBefore);
        records.resize(size_t(cursor));
    }
    records.push_back(working);
}

void undoRedoManager::logUndo(SR3DsceneModelGroup& models)
{
    if (!anySelected(working.selectionBefore))
        return;
    changed = true;
    commit(models);
    working.started = false;
    ++cursor;
}

void undoRedoManager::logUndo(int type, SR3DsceneModelGroup& models)
{
    captureSelection(models, working.selectionBefore);
    if (!anySelected(working.selectionBefore))
        return;
    changed = true;
    working.type = type;
    working.transform = CIwFMat();
    working.started = false;
    commit(models);
    ++cursor;
}

void undoRedoManager::postLogUndo(SR3DsceneModelGroup& models)
{
    captureSelection(models, working.selectionAfter);
    if (cursor < 1 || size_t(cursor) > records.size())
        return;
    undoredo& last = records[size_t(cursor) - 1];
    last.selectionAfter = working.selectionAfter;
    if (last.type == undoredo::UNGROUP || last.type == undoredo::SPLIT || last.type == undoredo::STRETCH)
        dropUntouched(last);
}

void undoRedoManager::logUndoMatrices(SR3DsceneModelGroup& models)
{
    captureSelection(models, working.selectionBefore);
    models.getMatrices(working.matricesBefore);
    if (anySelected(working.selectionBefore)) {
        working.type = undoredo::TRANSFORM;
        working.started = true;
    }
}

void undoRedoManager::postLogUndoMatrices(SR3DsceneModelGroup& models)
{
    models.getMatrices(working.matricesAfter);
    changed = true;
    commit(models);
    working.started = false;
    ++cursor;
}

void undoRedoManager::logSculpt(unsigned meshIndex, unsigned modelIndex)
{
    working.meshRef = int32_t(meshIndex);
    working.modelRef = int32_t(modelIndex);
    working.positions.clear();
    working.type = undoredo::SCULPT;
    working.started = true;
    SDL_Log("Sculpt start: %d", int(meshIndex));
}

void undoRedoManager::postLogSculpt(SR3DsceneModelGroup& models, std::vector<unsigned>& indices)
{
    SDL_Log("Sculpt finish: %d", int(indices.size()));
    if (!indices.empty()) {
        changed = true;
        commit(models);
        records[size_t(cursor)].vertexIndices.assign(indices.begin(), indices.end());
        records[size_t(cursor)].positions = working.positions;
        ++cursor;
    }
    working.started = false;
}

void undoRedoManager::logUndoSnapWeld(SR3DsceneModelGroup& models, int a, int b, int c)
{
    working.weldA = a;
    working.weldB = b;
    working.weldC = c;
    changed = true;
    working.type = undoredo::SNAP_WELD;
    working.started = false;
    commit(models);
    ++cursor;
}

void undoRedoManager::logUndoMaterial(SR3DsceneModelGroup& models, SR3Dmaterial& material)
{
    working.newMaterial = material;
    models.getMaterialsSelected(working.oldMaterials);
    captureSelection(models, working.selectionBefore);
    if (!anySelected(working.selectionBefore))
        return;
    changed = true;
    working.type = undoredo::MATERIAL;
    working.transform = CIwFMat();
    working.started = false;
    commit(models);
    ++cursor;
}

void undoRedoManager::postLogUndoTranslations(SR3DsceneModelGroup& models)
{
    if (cursor < 1 || size_t(cursor) > records.size() || records[size_t(cursor) - 1].type != undoredo::FLOOR)
        return;
    models.getTranslationsSelected(records[size_t(cursor) - 1].positionsAfter);
}

void undoRedoManager::undo(SR3DsceneModelGroup& models, unsigned sceneId, SR3DmeshPool* pool)
{
    // Nothing to undo before the first record.
    if (cursor < 1)
        return;
    changed = true;
    // A replaced shape undoes together with the deletion logged just before it.
    if (records[size_t(cursor) - 1].type == undoredo::REPLACE_SHAPE) {
        records[size_t(--cursor)].undo(models, sceneId, pool);
        if (cursor > 0)
            records[size_t(--cursor)].undo(models, sceneId, pool);
        return;
    }
    // The record before the cursor is undone.
    undoredo& record = records[size_t(--cursor)];
    record.undo(models, sceneId, pool);
    // A boolean request logs its group record first and is undone when it fails; the record
    // stands for nothing, and left as a redo it would later claim whatever model comes next.
    if (record.type == undoredo::GROUP && !record.groupWasAppended(models) && size_t(cursor) + 1 == records.size())
        records.pop_back();
}

void undoRedoManager::redo(SR3DsceneModelGroup& models, unsigned sceneId, SR3DmeshPool* pool)
{
    // Nothing to redo after the last record.
    if (size_t(cursor) >= records.size())
        return;
    changed = true;
    records[size_t(cursor++)].redo(models, sceneId, pool);
    // A replaced shape redoes together with the deletion logged just before it.
    if (size_t(cursor) < records.size() && records[size_t(cursor)].type == undoredo::REPLACE_SHAPE)
        records[size_t(cursor++)].redo(models, sceneId, pool);
}

void undoRedoManager::undoReset()
{
    changed = false;
    records.clear();
    cursor = 0;
}

void undoRedoManager::purgeUndoModels(SR3DsceneModelGroup& models)
{
    if (size_t(cursor) >= records.size())
        return;
    // Nothing is dropped here, so the redo tail must keep its positions too.
    size_t first = 0;
    for (const undoredo& record : records)
        first = std::max(first, record.reach());
    models.purgeSceneModels(first);
    captureSelection(models, working.selectionBefore);
}
