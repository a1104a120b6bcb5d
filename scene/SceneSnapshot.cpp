#include "scene/SceneSnapshot.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "formats3d/y3d/Y3Dfile.h"
#include "graphics/CIwTexture.h"

namespace {

// Marks the meshes and textures that models still in the document use. A deleted model (kept
// for undo) is never written, and neither is anything under it, so its meshes are not copied.
void markUsed(const SR3DsceneModel& model, const SR3DmeshPool& pool, std::vector<bool>& meshes,
              std::vector<bool>& textures)
{
    if (model.deleted)
        return;
    if (model.modelType == SR3DsceneModel::TYPE_MESH && model.meshIndex >= 0
        && static_cast<size_t>(model.meshIndex) < pool.meshList.size())
        meshes[static_cast<size_t>(model.meshIndex)] = true;
    const int32_t texture = model.material.textureIndex;
    if (texture >= 0 && static_cast<size_t>(texture) < textures.size())
        textures[static_cast<size_t>(texture)] = true;
    for (const SR3DsceneModel& child : model.children)
        markUsed(child, pool, meshes, textures);
}

// Points the copied models at the copied meshes; a model whose mesh was not copied refers to
// none, which the writer leaves out like any dangling reference. The copies let go of the
// display objects they shared with the scene's models: those may hold GL resources and must end
// on the main thread, and the file does not hold them.
void renumber(SR3DsceneModel& model, const std::vector<int32_t>& newIndex)
{
    model.displayObject.reset();
    if (model.modelType == SR3DsceneModel::TYPE_MESH)
        model.meshIndex = model.meshIndex >= 0 && static_cast<size_t>(model.meshIndex) < newIndex.size()
            ? newIndex[static_cast<size_t>(model.meshIndex)]
            : -1;
    for (SR3DsceneModel& child : model.children)
        renumber(child, newIndex);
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
    std::vector<bool> usedMeshes(pool->meshList.size(), false);
    std::vector<bool> usedTextures(pool->textures.size(), false);
    for (const SR3DsceneModel& model : m_models.models)
        markUsed(model, *pool, usedMeshes, usedTextures);
    // The used meshes keep their order, which is the order the writer stores them in.
    std::vector<int32_t> newIndex(pool->meshList.size(), -1);
    for (size_t i = 0; i < pool->meshList.size(); ++i) {
        if (!usedMeshes[i])
            continue;
        newIndex[i] = static_cast<int32_t>(m_pool.meshList.size());
        m_pool.meshList.push_back(pool->meshList[i]);
    }
    for (SR3DsceneModel& model : m_models.models)
        renumber(model, newIndex);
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
