/*
 * Checks meshes before they join the pool's list, and keeps textures in parallel vectors that
 * share one index. Both moving overloads of appendMesh run through moveIn, while the copying one
 * calls admit itself. Textures are found by folder and file first and loaded only on a miss.
 * Appending may reallocate a vector, so callers should hold on to indices rather than references.
 */
#include "model/SR3DmeshPool.h"

#include <new>
#include <utility>

#include <SDL.h>

#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "graphics/OutsideImage.h"
#include "model/MeshValidation.h"

SR3DmeshPool meshes;

namespace {

// Drawing, picking and flattening trust the pool's meshes; a malformed one is refused here.
MeshFault admit(const SR3Dmesh& mesh, MeshFault* fault, const uint32_t* largestIndex = nullptr)
{
    const MeshFault found = largestIndex ? validateMesh(mesh, *largestIndex) : validateMesh(mesh);
    if (found != MeshFault::None)
        SDL_Log("Mesh '%s' refused: %s", mesh.name.c_str(), meshFaultText(found));
    // Written on success too, so a caller that gets false with None here knows that memory ran
    // out.
    if (fault)
        *fault = found;
    return found;
}

// The mesh must not be an element of the list itself, since growing would leave the reference
// dangling.
bool moveIn(std::vector<SR3Dmesh>& list, SR3Dmesh&& mesh, MeshFault* fault, const uint32_t* largestIndex)
{
    if (admit(mesh, fault, largestIndex) != MeshFault::None)
        return false;
    try {
        // Grown ahead of the move: a failed growth leaves both the list and the mesh as they were.
        if (list.size() == list.capacity())
            list.reserve(list.size() * 2 + 1);
    } catch (const std::exception&) {
        SDL_Log("Not enough memory to append mesh '%s'", mesh.name.c_str());
        return false;
    }
    // Capacity is already there, so this cannot reallocate; from empty, the capacities asked for
    // run 1, 3, 7, 15.
    list.push_back(std::move(mesh));
    return true;
}

}  // namespace

bool SR3DmeshPool::appendMesh(const SR3Dmesh& mesh)
{
    if (admit(mesh, nullptr) != MeshFault::None)
        return false;
    try {
        meshList.push_back(mesh);
    } catch (const std::exception&) {
        SDL_Log("Not enough memory to append mesh '%s'", mesh.name.c_str());
        return false;
    }
    return true;
}

bool SR3DmeshPool::appendMesh(SR3Dmesh&& mesh, MeshFault* fault)
{
    return moveIn(meshList, std::move(mesh), fault, nullptr);
}

bool SR3DmeshPool::appendMesh(SR3Dmesh&& mesh, MeshFault* fault, uint32_t largestIndex)
{
    return moveIn(meshList, std::move(mesh), fault, &largestIndex);
}

namespace {

// Reads the image without the drawing layer's alert: a texture named by a file being opened is
// not worth a modal box in the middle of reading, and the reader reports on its own.
void loadTexels(CIwTexture& texture, const std::string& path)
{
    std::string error;
    SDL_Surface* surface = gfx::loadOutsideImage(path, error);
    if (!surface) {
        SDL_Log("Load image error: %s", error.c_str());
        // The texture stays as constructed, and loadTexture still files it, so a later request for
        // the same name returns that entry without trying the file again.
        return;
    }
    texture.fromSurface(surface);
}

}  // namespace

int SR3DmeshPool::loadTexture(const std::string& folder, const std::string& file, CIwTexture* source)
{
    // A match wins over `source`, which is then ignored.
    for (size_t i = 0; i < textures.size(); ++i)
        if (textureFiles[i] == file && textureFolders[i] == folder)
            return int(i);

    auto material = std::make_shared<CIwMaterial>();
    material->SetColAmbient(0xffffffu);
    auto texture = std::make_shared<CIwTexture>();
    if (source)
        texture->CopyFromBuffer(uint16_t(source->GetWidth()), uint16_t(source->GetHeight()), CIwImage::Format(),
                                source->GetBytesPerPixel(), source->GetTexelData(), nullptr);
    else
        loadTexels(*texture, folder + "/" + file);
    texture->Upload();
    material->SetTexture(texture.get());
    // The material was given a plain pointer; this shared one keeps the texture alive. All four
    // vectors must grow together, as the search above indexes the names by the size of textures.
    textures.push_back(texture);
    materials.push_back(material);
    textureFolders.push_back(folder);
    textureFiles.push_back(file);
    const int index = int(textures.size()) - 1;
    SDL_Log("Texture = %d", index);
    return index;
}

int SR3DmeshPool::getTextureRefByName(const std::string& file) const
{
    // The folder is not compared: with a/wood.png at 0 and b/wood.png at 3, "wood.png" gives 0.
    for (size_t i = 0; i < textureFiles.size(); ++i)
        if (textureFiles[i] == file)
            return int(i);
    return -1;
}

void SR3DmeshPool::setMaterialTexturesByName(const std::string& file, unsigned index)
{
    // Reaches the meshes of every open scene, and stores the index without a range check;
    // textureGlName answers -1 for one outside the pool.
    for (SR3Dmesh& mesh : meshList)
        if (mesh.material.textureName == file)
            mesh.material.textureIndex = int32_t(index);
}

int SR3DmeshPool::textureGlName(int index) const
{
    if (index < 0 || size_t(index) >= textures.size() || !textures[size_t(index)])
        return -1;
    return int(textures[size_t(index)]->GetGLName());
}
