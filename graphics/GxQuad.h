#pragma once

#include <memory>

#include "core/CIwFVec2.h"

class CIwMaterial;
class CIwTexture;

// A screen rectangle with its own texture and material (screen coordinates, y down).
class GxQuad {
public:
    unsigned int primitive;  // GL_QUADS
    CIwFVec2 uvs[4] { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    CIwFVec2 baseUvs[4] { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    // (x, y), (x, y + h), (x + w, y + h), (x + w, y)
    CIwFVec2 corners[4];
    unsigned int colour = 0xFFFFFFFF;

    GxQuad();
    GxQuad(CIwFVec2 pos, CIwFVec2 size);
    GxQuad(CIwFVec2 pos, CIwFVec2 size, const char* image, unsigned int colour);
    explicit GxQuad(const char* image);
    ~GxQuad();
    GxQuad(const GxQuad&) = delete;
    GxQuad& operator=(const GxQuad&) = delete;

    void setup(CIwFVec2 pos, CIwFVec2 size, const char* image, unsigned int colour);
    void destroy();
    void resize(CIwFVec2 pos, CIwFVec2 size);
    // Loads and uploads a new texture; a null or empty path changes nothing.
    void setImage(const char* path, bool modifiable);
    // A texture from w x h pixels of bytes R, G, B, A.
    void setImageFromABGR8888(unsigned int* pixels, unsigned int w, unsigned int h);
    // The quad takes ownership of t.
    void useImage(CIwTexture* t);
    // Strictly inside the rectangle grown by margin.
    bool touch(int x, int y, int margin) const;
    // Draws the quad in its colour; rotation (quarter turns, 1 to 3) turns the texture.
    void render(int rotation);
    void renderFast(int rotation);

    CIwTexture* texture() const { return m_texture.get(); }
    CIwMaterial* material() const { return m_material.get(); }

private:
    void draw(int rotation);

    std::unique_ptr<CIwTexture> m_texture;
    std::unique_ptr<CIwMaterial> m_material;
};
