#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/SR3Dmesh.h"

class CIwMaterial;
class CIwTexture;
enum class MeshFault;

// The one store of every mesh, texture and texture material of all open scenes. It only grows, so
// a mesh or texture index, once handed out, stays valid for the whole run.
class SR3DmeshPool {
public:
    std::vector<SR3Dmesh> meshList;
    std::vector<std::shared_ptr<CIwMaterial>> materials;  // parallel to textures
    std::vector<std::shared_ptr<CIwTexture>> textures;
    std::vector<std::string> textureFolders;
    std::vector<std::string> textureFiles;

    // The one way into the pool: every mesh is checked here, so drawing, picking and flattening can
    // trust every mesh of the pool.
    // Appends a copy; false (pool unchanged) when the mesh is malformed or memory runs out.
    bool appendMesh(const SR3Dmesh& mesh);
    // Moves the mesh in, so that a reader's large arrays are handed over instead of copied; the
    // list grows by doubling. False, with the pool and the mesh unchanged, when the mesh is
    // malformed or memory runs out; `fault` (may be null) then tells which (None: memory).
    bool appendMesh(SR3Dmesh&& mesh, MeshFault* fault = nullptr);
    // The same for a reader that found the largest index of the mesh (0 for none) as it read them.
    bool appendMesh(SR3Dmesh&& mesh, MeshFault* fault, uint32_t largestIndex);
    // The index of the texture for folder and file, loading (from the file, or copying `source`)
    // and uploading it when it is not in the pool yet. A file that cannot be read still gets an
    // entry, without texels; it draws untextured.
    int loadTexture(const std::string& folder, const std::string& file, CIwTexture* source);
    int getTextureRefByName(const std::string& file) const;
    void setMaterialTexturesByName(const std::string& file, unsigned index);

    // The GL name of texture `index`, or -1 when the index is outside the pool.
    int textureGlName(int index) const;
};

// The application's single pool.
extern SR3DmeshPool meshes;
