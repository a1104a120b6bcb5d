#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"
#include "model/SR3Dmaterial.h"

class SR3DmeshPool;
class SR3DsceneModelGroup;

// One undo record. It never copies models: it holds which models were selected, by position in
// the model list, and what the operation needs to be reversed.
class undoredo {
public:
    enum Type : int32_t {
        TRANSLATE = 0, ROTATE_X = 1, ROTATE_Y = 2, ROTATE_Z = 3, SCALE = 4, DELETE = 5, DUPLICATE = 6,
        GROUP = 7, UNGROUP = 8, MATERIAL = 9, CREATE = 10, REPLACE_SHAPE = 11, FLOOR = 12, PASTE = 13,
        TRANSFORM = 14, ADD_TO_GROUP = 15, SNAP_WELD = 16, SCULPT = 17, SPLIT = 18, STRETCH = 19
    };

    std::vector<bool> selectionAfter;
    std::vector<bool> selectionBefore;
    std::vector<SR3Dmaterial> oldMaterials;
    std::vector<CIwFVec3> positions;
    // Of a floor-type step that moved its models somewhere other than onto the bed (align, centre):
    // where redo puts them. Empty for a plain drop to the bed.
    std::vector<CIwFVec3> positionsAfter;
    std::vector<CIwFMat> matricesBefore;
    std::vector<CIwFMat> matricesAfter;
    std::vector<uint32_t> vertexIndices;
    CIwFMat transform;
    int32_t type = TRANSLATE;
    bool started = false;
    CIwFVec3 centre;
    SR3Dmaterial newMaterial;
    int32_t groupRef = 0;
    int32_t modelRef = 0;
    int32_t meshRef = 0;
    int32_t childRef = 0;
    int32_t weldA = 0;
    int32_t weldB = 0;
    int32_t weldC = 0;

    // The log name of a type; empty for the types without one.
    static const char* typeName(int type);

    void start(int type, SR3DsceneModelGroup& models, CIwFVec3 centre);
    void accumTranslate(const CIwFVec3& d, SR3DsceneModelGroup& models);
    void accumRotateX(float angle, SR3DsceneModelGroup& models, const CIwFVec3& centre);
    void accumRotateY(float angle, SR3DsceneModelGroup& models, const CIwFVec3& centre);
    void accumRotateZ(float angle, SR3DsceneModelGroup& models, const CIwFVec3& centre);
    void accumScale(const CIwFVec3& s, SR3DsceneModelGroup& models, const CIwFVec3& c);
    void accumMatrix(CIwFMat& m, SR3DsceneModelGroup& models);
    void floor(SR3DsceneModelGroup& models);

    void undo(SR3DsceneModelGroup& models, unsigned sceneId, SR3DmeshPool* pool);
    void redo(SR3DsceneModelGroup& models, unsigned sceneId, SR3DmeshPool* pool);

    // One past the highest list position this record names; a purge must keep every position
    // below it where it is.
    size_t reach() const;
    // False for a group record with nothing appended after the models it captured.
    bool groupWasAppended(const SR3DsceneModelGroup& models) const;

private:
    void accumRotate(int type, const CIwFMat& r, SR3DsceneModelGroup& models, const CIwFVec3& centre);
    void swapSculpt(SR3DsceneModelGroup& models, SR3DmeshPool* pool);
    void replayScale(SR3DsceneModelGroup& models, bool forward);
    void setMatricesAndBounds(SR3DsceneModelGroup& models, const std::vector<CIwFMat>& matrices);
};

// The undo history of one scene: records oldest first, and a cursor that counts the records
// applied. Logging below the end drops the redo tail and purges the models only it could restore.
class undoRedoManager {
public:
    std::vector<undoredo> records;
    undoredo working;
    int32_t cursor = 0;
    bool changed = false;

    undoRedoManager() = default;
    undoRedoManager(const undoRedoManager&) = default;
    undoRedoManager& operator=(const undoRedoManager&) = default;
    ~undoRedoManager() { undoReset(); }

    void logUndo(SR3DsceneModelGroup& models);
    void logUndo(int type, SR3DsceneModelGroup& models);
    void postLogUndo(SR3DsceneModelGroup& models);
    void logUndoMatrices(SR3DsceneModelGroup& models);
    void postLogUndoMatrices(SR3DsceneModelGroup& models);
    void logSculpt(unsigned meshIndex, unsigned modelIndex);
    void postLogSculpt(SR3DsceneModelGroup& models, std::vector<unsigned>& indices);
    void logUndoSnapWeld(SR3DsceneModelGroup& models, int a, int b, int c);
    void logUndoMaterial(SR3DsceneModelGroup& models, SR3Dmaterial& material);
    // Completes the floor-type step just logged with the selected models' positions after their
    // move, so that redo repeats that move instead of dropping them to the bed.
    void postLogUndoTranslations(SR3DsceneModelGroup& models);

    void undo(SR3DsceneModelGroup& models, unsigned sceneId, SR3DmeshPool* pool);
    void redo(SR3DsceneModelGroup& models, unsigned sceneId, SR3DmeshPool* pool);

    bool canUndo() const { return cursor > 0; }
    bool canRedo() const { return size_t(cursor) < records.size(); }
    void setChanged(bool value) { changed = value; }
    bool isChanged() const { return changed; }
    void undoReset();
    void purgeUndoModels(SR3DsceneModelGroup& models);

private:
    void commit(SR3DsceneModelGroup& models);
    void purgeTail(SR3DsceneModelGroup& models);
};
