#include "app/MeshFileWork.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/LongWork.h"
#include "core/file_types.h"
#include "graphics/CIwTexture.h"
#include "sui/Engine.h"

namespace meshwork {

namespace {

// Mesh and texture indices of a staged model tree become indices of the application's pool.
void moveIndices(SR3DsceneModel& model, int32_t meshOffset, const std::vector<int32_t>& textures)
{
    if (model.modelType == SR3DsceneModel::TYPE_MESH && model.meshIndex >= 0)
        model.meshIndex += meshOffset;
    const int32_t texture = model.material.textureIndex;
    if (texture >= 0)
        model.material.textureIndex = size_t(texture) < textures.size() ? textures[size_t(texture)] : -1;
    for (SR3DsceneModel& child : model.children)
        moveIndices(child, meshOffset, textures);
}

void follow(void* state, float fraction)
{
    static_cast<LongWork::State*>(state)->fraction = fraction;
}

// Texture indices of the staged pool become indices of the pool the meshes join.
std::vector<int32_t> moveTextures(SR3DmeshPool& staged, SR3DmeshPool& into)
{
    std::vector<int32_t> moved(staged.textures.size(), -1);
    for (size_t i = 0; i < staged.textures.size(); ++i) {
        // Texels read on the worker are copied and uploaded here, where the GL context is.
        CIwTexture* texels = staged.textures[i] && staged.textures[i]->HasTexels() ? staged.textures[i].get() : nullptr;
        moved[i] = into.loadTexture(staged.textureFolders[i], staged.textureFiles[i], texels);
    }
    return moved;
}

// Coordinates at or beyond this size cannot be placed: the bounding boxes every placement, framing
// and bed check uses start out at it, and differences of such values overflow. Only damaged
// bytes read as numbers give them (a model 100 km across).
constexpr float kLargestCoordinate = 1e8f;

bool placeable(const SR3Dmesh& mesh)
{
    return std::all_of(mesh.verts.begin(), mesh.verts.end(), [](const CIwFVec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) < kLargestCoordinate
            && std::fabs(v.y) < kLargestCoordinate && std::fabs(v.z) < kLargestCoordinate;
    });
}

// The reason shown when a file's geometry is damaged, by file type.
const char* damagedReason(int type)
{
    switch (type) {
    case file_types::FT_STL: return "StlDamaged";
    case file_types::FT_PLY: return "PlyFileError";
    case file_types::FT_3MF: return "MfFileError";
    default: return "ObjFileError";
    }
}

}  // namespace

void dropUnplaceableMeshes(StagedMeshes& staged, int type)
{
    std::vector<SR3Dmesh>& meshes = staged.pool.meshList;
    const size_t before = meshes.size();
    meshes.erase(std::remove_if(meshes.begin(), meshes.end(), [](const SR3Dmesh& mesh) { return !placeable(mesh); }),
                 meshes.end());
    if (meshes.size() == before)
        return;
    SDL_Log("%zu of %zu meshes read hold coordinates that are not numbers or are out of all measure; they are left out",
            before - meshes.size(), before);
    // Connectors may belong to the meshes that went, and the box held their corners.
    staged.points.clear();
    staged.box.init();
    for (const SR3Dmesh& mesh : meshes)
        for (const CIwFVec3& v : mesh.verts)
            staged.box.update(v);
    // A "no memory" report says more than this one.
    if (staged.failure.key == "NoMemory")
        return;
    staged.failure = { meshes.empty() ? "FileReadError" : "FilePartlyRead", damagedReason(type) };
}

std::shared_ptr<StagedMeshes> read(int type, const std::string& folder, const std::string& name, uint32_t colour,
                                   bool singleMesh, const std::string& shownName)
{
    // Owned by the work as well: a cancelled read goes on filling it after the caller has left.
    auto staged = std::make_shared<StagedMeshes>();
    std::string title;
    if (!sui::Engine::translate(title, "workReadingFile"))
        title = "workReadingFile";
    const std::string& shown = shownName.empty() ? name : shownName;
    const bool finished = LongWork::run(title, shown, [staged, type, folder, name, colour, singleMesh](LongWork::State& state) {
        staged->failure = meshfile::read(type, &staged->pool, folder, name, colour, singleMesh, staged->points,
                                         staged->box, &follow, &state);
        dropUnplaceableMeshes(*staged, type);
    });
    if (!finished) {
        SDL_Log("Reading \"%s\" was cancelled", shown.c_str());
        return nullptr;
    }
    return staged;
}

bool moveInto(SR3DmeshPool& staged, SR3DmeshPool& into, std::vector<int32_t>* movedTextures)
{
    const size_t offset = into.meshList.size();
    const std::vector<int32_t> textures = moveTextures(staged, into);
    if (movedTextures)
        *movedTextures = textures;
    for (SR3Dmesh& mesh : staged.meshList) {
        const int32_t texture = mesh.material.textureIndex;
        if (texture >= 0)
            mesh.material.textureIndex = size_t(texture) < textures.size() ? textures[size_t(texture)] : -1;
        if (!into.appendMesh(std::move(mesh))) {
            SDL_Log("The mesh pool refused a mesh of the file read");
            into.meshList.resize(offset);
            return false;
        }
    }
    staged.meshList.clear();
    return true;
}

std::shared_ptr<StagedScene> readScene(const std::string& path, const std::string& name,
                                       std::unique_ptr<IFontsProvider> fonts)
{
    auto staged = std::make_shared<StagedScene>();
    staged->fonts = std::move(fonts);
    staged->reader.fontsProvider = staged->fonts.get();
    std::string title;
    if (!sui::Engine::translate(title, "workReadingFile"))
        title = "workReadingFile";
    const bool finished = LongWork::run(title, name, [staged, path](LongWork::State&) {
        staged->reader.Y3Dimport(path, &staged->pool, staged->group, staged->profileText, 0);
    });
    if (!finished) {
        SDL_Log("Reading \"%s\" was cancelled", name.c_str());
        return nullptr;
    }
    return staged;
}

bool moveSceneInto(StagedScene& staged, SR3DmeshPool& pool, SR3DsceneModelGroup& models)
{
    const size_t meshOffset = pool.meshList.size();
    const size_t modelsBefore = models.models.size();
    std::vector<int32_t> textures;
    if (!moveInto(staged.pool, pool, &textures))
        return false;
    for (SR3DsceneModel& model : staged.group.models) {
        moveIndices(model, int32_t(meshOffset), textures);
        if (!models.append(model)) {
            models.models.erase(models.models.begin() + std::ptrdiff_t(modelsBefore), models.models.end());
            pool.meshList.resize(meshOffset);
            return false;
        }
    }
    staged.group.models.clear();
    return true;
}

}  // namespace meshwork
