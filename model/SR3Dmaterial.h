#pragma once

#include <cstdint>
#include <string>

class CIwMaterial;

// The material every mesh and every scene model carries by value. Colours are packed with red in
// the low byte, then green, blue and alpha. `ambient` is the colour that is drawn.
class SR3Dmaterial {
public:
    std::string name;
    uint32_t diffuse = 0xff101010;
    uint32_t ambient = 0xff808080;
    uint32_t specular = 0xff4c4c4c;
    uint32_t emissive = 0xff403010;
    int32_t shininess = 20;
    int32_t textureIndex = -1;  // into the mesh pool's textures; -1 none
    std::string textureName;   // file name; the key texture lookups by name match

    // Makes the material current for drawing: black specular and emission, the ambient colour as
    // the current colour, and the given GL texture (a negative name turns texturing off). The
    // material argument is not used; it is kept for callers that pass one.
    void setCIWmaterial(CIwMaterial* material, int glTexture) const;
    // Makes a temporary graphics-layer material of these colours current (no texture).
    void setCIWmaterial() const;

    bool operator==(const SR3Dmaterial&) const = default;
};
