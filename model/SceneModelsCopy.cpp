#include "model/SceneModelsCopy.h"

#include <cstdint>
#include <new>

#include <SDL.h>

#include "model/MeshValidation.h"
#include "platform/LargeArrays.h"

namespace {

// A copy of a mesh's array into room taken on large pages where the system has them: the arrays
// of a large model run to tens of megabytes, and copied into fresh memory a small page at a time
// they cost several times the copy itself in page faults (on the way from the click on Print to
// the slicing engine, above all).
template <typename T>
void copyLarge(std::vector<T>& to, const std::vector<T>& from)
{
    reserveLargeAsFilled(to, from.size());
    to.assign(from.begin(), from.end());
}

bool copyTakesPart(const SR3DsceneModel& model, SceneModelsCopy::Models which)
{
    switch (which) {
    case SceneModelsCopy::Models::All: return true;
    case SceneModelsCopy::Models::NotDeleted: return !model.deleted;
    case SceneModelsCopy::Models::Shown: return model.isShown();
    }
    return true;
}

// Marks the source meshes the model and its children use; a model left out marks nothing, nor
// does anything under it.
void markUsedMeshes(const SR3DsceneModel& model, size_t poolSize, SceneModelsCopy::Models which, std::vector<bool>& used)
{
    if (!copyTakesPart(model, which))
        return;
    if (model.modelType == SR3DsceneModel::TYPE_MESH && model.meshIndex >= 0 && size_t(model.meshIndex) < poolSize)
        used[size_t(model.meshIndex)] = true;
    for (const SR3DsceneModel& child : model.children)
        markUsedMeshes(child, poolSize, which, used);
}

// Points the model and its children at the copies; a mesh that was not copied is none.
void renumberMeshes(SR3DsceneModel& model, const std::vector<int32_t>& newIndex)
{
    model.displayObject.reset();
    if (model.modelType == SR3DsceneModel::TYPE_MESH)
        model.meshIndex = model.meshIndex >= 0 && size_t(model.meshIndex) < newIndex.size()
            ? newIndex[size_t(model.meshIndex)]
            : -1;
    for (SR3DsceneModel& child : model.children)
        renumberMeshes(child, newIndex);
}

}  // namespace

SR3Dmesh SceneModelsCopy::geometryOf(const SR3Dmesh& mesh)
{
    SR3Dmesh copy(mesh.name, mesh.idType, 0);
    copy.primType = mesh.primType;
    copy.drawCount = mesh.drawCount;
    copy.modelId = mesh.modelId;
    copy.box = mesh.box;
    copy.material = mesh.material;
    copy.welded = mesh.welded;
    copy.support = mesh.support;
    copyLarge(copy.verts, mesh.verts);
    copyLarge(copy.indices, mesh.indices);
    return copy;
}

SR3Dmesh SceneModelsCopy::wholeOf(const SR3Dmesh& mesh)
{
    // The mesh's own copy assignment fills room taken first on large pages: an array keeps its
    // room when what it is given fits, so every member is copied as the mesh copies it, and the
    // arrays of a large model come without a fault for each small page.
    SR3Dmesh copy;
    reserveLargeAsFilled(copy.verts, mesh.verts.size());
    reserveLargeAsFilled(copy.norms, mesh.norms.size());
    reserveLargeAsFilled(copy.indices, mesh.indices.size());
    reserveLargeAsFilled(copy.uvs, mesh.uvs.size());
    reserveLargeAsFilled(copy.colours, mesh.colours.size());
    reserveLargeAsFilled(copy.edges, mesh.edges.size());
    copy = mesh;
    return copy;
}

SceneModelsCopy::Outcome SceneModelsCopy::copyMeshes(const std::vector<SR3DsceneModel*>& models,
                                                     const SR3DmeshPool& from, SR3DmeshPool& into, Models which,
                                                     Parts parts)
{
    const size_t poolSize = from.meshList.size();
    Outcome outcome = Outcome::Copied;
    std::vector<int32_t> newIndex;
    try {
        std::vector<bool> used(poolSize, false);
        for (const SR3DsceneModel* model : models)
            markUsedMeshes(*model, poolSize, which, used);
        newIndex.assign(poolSize, -1);
        size_t count = 0;
        for (bool u : used)
            count += u ? 1 : 0;
        into.meshList.reserve(into.meshList.size() + count);
        // In the source's order: a file written from the copy stores them as the scene would.
        for (size_t i = 0; i < poolSize; ++i) {
            if (!used[i])
                continue;
            const int32_t at = int32_t(into.meshList.size());
            MeshFault fault = MeshFault::None;
            const bool admitted = parts == Parts::Whole ? into.appendMesh(wholeOf(from.meshList[i]), &fault)
                                                        : into.appendMesh(geometryOf(from.meshList[i]), &fault);
            if (admitted) {
                newIndex[i] = at;
                continue;
            }
            if (fault == MeshFault::None)
                return Outcome::OutOfMemory;
            // The gate logged which mesh and why; its models refer to none in the copy.
            outcome = Outcome::MeshRefused;
        }
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to copy the meshes of %zu models", models.size());
        return Outcome::OutOfMemory;
    }
    for (SR3DsceneModel* model : models)
        renumberMeshes(*model, newIndex);
    return outcome;
}

SceneModelsCopy::Outcome SceneModelsCopy::copyMeshes(std::vector<SR3DsceneModel>& models, const SR3DmeshPool& from,
                                                     SR3DmeshPool& into, Models which, Parts parts)
{
    std::vector<SR3DsceneModel*> roots;
    roots.reserve(models.size());
    for (SR3DsceneModel& model : models)
        roots.push_back(&model);
    return copyMeshes(roots, from, into, which, parts);
}
