#include "scene/SceneSnapshot.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <SDL.h>

#include "formats3d/y3d/Y3Dfile.h"
#include "graphics/CIwTexture.h"
#include "model/SceneModelsCopy.h"

namespace {

// Marks the textures that models still in the document use. A deleted model (kept for undo)
// is never written, and neither is anything under it.
void markUsedTextures(const SR3DsceneModel& model, std::vector<bool>& textures)
{
    if (model.deleted)
        return;
    const int32_t texture = model.material.textureIndex;
    if (texture >= 0 && static_cast<size_t>(texture) < textures.size())
        textures[static_cast<size_t>(texture)] = true;
    for (const SR3DsceneModel& child : model.children)
        markUsedTextures(child, textures);
}

// A texture of its own with the same texels and no GL name.
std::shared_ptr<CIwTexture> copyTexels(const CIwTexture& source)
{
    constexpr uint32_t kLargest = std::numeric_limits<unsigned short>::max();
    if (!source.HasTexels() || source.GetWidth() > kLargest || source.GetHeight() > kLargest)
        return nullptr;
    auto copy = std::make_shared<CIwTexture>();
    copy->CopyFromBuffer(static_cast<unsigned short>(source.GetWidth()), static_cast<unsigned short>(source.GetHeight()),
                         CIwImage::Format(), source.GetBytesPerPixel(), source.GetTexelData(), nullptr);
    return copy;
}

}  // namespace

SceneSnapshot::SceneSnapshot(ISRscene& scene)
{
    scene.finishEditing();
    const SR3DmeshPool* pool = scene.meshPool();
    m_models = scene.modelList();
    m_iniText = scene.iniText();
    if (!pool)
        return;
    // The meshes of the models the file holds, in the pool's order, which is the order the writer
    // stores them in. A model whose mesh was not copied refers to none, which the writer leaves
    // out like any dangling reference; the copies hold no display objects, so the snapshot may
    // end on a worker.
    switch (SceneModelsCopy::copyMeshes(m_models.models, *pool, m_pool, SceneModelsCopy::Models::NotDeleted,
                                        SceneModelsCopy::Parts::Whole)) {
    case SceneModelsCopy::Outcome::Copied:
        break;
    case SceneModelsCopy::Outcome::OutOfMemory:
        throw std::bad_alloc();
    case SceneModelsCopy::Outcome::MeshRefused:
        // Every mesh passed the gate when it entered the scene's pool; one that fails it now was
        // changed in place into something no reader could take back, and is not written.
        SDL_Log("A malformed mesh of the scene is left out of its copy");
        break;
    }
    std::vector<bool> usedTextures(pool->textures.size(), false);
    for (const SR3DsceneModel& model : m_models.models)
        markUsedTextures(model, usedTextures);
    // Textures keep their indices (models refer to them by index); unused ones stay empty.
    m_pool.textures.resize(pool->textures.size());
    m_pool.materials.resize(pool->materials.size());
    m_pool.textureFolders = pool->textureFolders;
    m_pool.textureFiles = pool->textureFiles;
    for (size_t i = 0; i < pool->textures.size(); ++i)
        if (usedTextures[i] && pool->textures[i])
            m_pool.textures[i] = copyTexels(*pool->textures[i]);
}

bool SceneSnapshot::fileBytes(bool selectionOnly, std::string author, std::string& bytes)
{
    constexpr unsigned char kScrambleMeshes = 1;
    return Y3Dfile().exportBytes(this, selectionOnly, kScrambleMeshes, author, 0, bytes);
}
