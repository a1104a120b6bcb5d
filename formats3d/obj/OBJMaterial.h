#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SR3Dmesh;
class SR3DmeshPool;

// One material of an MTL library as read. Colours are the file's 0..1 values, unclamped.
class OBJMaterial {
public:
    std::string name;
    float Ka[3] { 0.0f, 0.0f, 0.0f };
    float Kd[3] { 0.0f, 0.0f, 0.0f };
    float Ks[3] { 0.0f, 0.0f, 0.0f };
    float alpha = 1.0f;         // "d": opacity
    int32_t textureIndex = -1;  // "map_Kd" texture in the mesh pool; -1 none
};

// Reads folder + "/" + fileName and appends its materials to `materials`. Textures named by
// "map_Kd" are loaded into `pool` from `folder`; with a null pool no texture is loaded. A
// library that cannot be opened appends nothing and is not an error.
void OBJimportGetMatlib(std::string folder, std::string fileName, std::vector<OBJMaterial>& materials,
                        SR3DmeshPool* pool);

// The same over library text already in memory.
void OBJreadMatlibText(const std::string& folder, const std::string& text, std::vector<OBJMaterial>& materials,
                       SR3DmeshPool* pool);

// Applies the first material named `name` (letter case counts) to the mesh; false, and the mesh
// unchanged, when there is none.
bool OBJapplyMaterial(SR3Dmesh& mesh, const std::vector<OBJMaterial>& materials, const std::string& name,
                      const SR3DmeshPool* pool);

// One colour channel: value x scale, clamped to 0..scale.
uint32_t OBJcolourChannel(float value, float scale);
