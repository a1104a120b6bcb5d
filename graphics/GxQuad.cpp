/*
 * Keeps four corners, matching texture coordinates, a texture and a material, and sends them to
 * SR3D as one screen-space quad. Every constructor goes through setup, and both image setters hand
 * their texture to useImage before uploading it. render sets the material first, while renderFast
 * goes straight to the shared draw step.
 */
#include "graphics/GxQuad.h"

#include "graphics/CIwImage.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

GxQuad::GxQuad() : primitive(GL_QUADS) { setup(CIwFVec2(0, 0), CIwFVec2(1, 1), nullptr, 0xFFFFFFFF); }

GxQuad::GxQuad(CIwFVec2 pos, CIwFVec2 size) : primitive(GL_QUADS) { setup(pos, size, nullptr, 0xFFFFFFFF); }

GxQuad::GxQuad(CIwFVec2 pos, CIwFVec2 size, const char* image, unsigned int c) : primitive(GL_QUADS)
{
    setup(pos, size, image, c);
}

GxQuad::GxQuad(const char* image) : primitive(GL_QUADS) { setup(CIwFVec2(0, 0), CIwFVec2(1, 1), image, 0xFFFFFFFF); }

GxQuad::~GxQuad() { destroy(); }

void GxQuad::setup(CIwFVec2 pos, CIwFVec2 size, const char* image, unsigned int c)
{
    for (int i = 0; i < 4; ++i)
        uvs[i] = baseUvs[i];
    colour = c;
    m_material = std::make_unique<CIwMaterial>();
    m_material->SetColAmbient(colour);
    resize(pos, size);
    if (image)
        setImage(image, false);
}

void GxQuad::destroy()
{
    // The material was given the texture's raw pointer, so it lets go before the texture is
    // deleted.
    if (m_material)
        m_material->SetTexture(nullptr);
    m_texture.reset();
    m_material.reset();
}

void GxQuad::resize(CIwFVec2 pos, CIwFVec2 size)
{
    corners[0] = pos;
    corners[1] = CIwFVec2(pos.x, pos.y + size.y);
    corners[2] = pos + size;
    corners[3] = CIwFVec2(pos.x + size.x, pos.y);
}

void GxQuad::setImage(const char* path, bool modifiable)
{
    if (!path || !*path)
        return;
    auto texture = std::make_unique<CIwTexture>();
    if (modifiable) {
        texture->SetMipMapping(false);
        texture->SetModifiable(true);
    }
    texture->LoadFromFile(path);
    useImage(texture.release());
    m_texture->Upload();
}

void GxQuad::setImageFromABGR8888(unsigned int* pixels, unsigned int w, unsigned int h)
{
    auto texture = std::make_unique<CIwTexture>();
    texture->CopyFromBuffer(uint16_t(w), uint16_t(h), CIwImage::ABGR_8888, 4,
                            reinterpret_cast<const unsigned char*>(pixels), nullptr);
    useImage(texture.release());
    m_texture->Upload();
}

void GxQuad::useImage(CIwTexture* t)
{
    m_texture.reset(t);
    // After destroy there is no material, so one is made here.
    if (!m_material)
        m_material = std::make_unique<CIwMaterial>();
    m_material->SetTexture(t);
}

bool GxQuad::touch(int x, int y, int margin) const
{
    const float fx = float(x), fy = float(y), m = float(margin);
    // Corners 0 and 2 are opposite. For x from 10 to 30, margin 0 accepts 11 to 29 and margin 5
    // accepts 6 to 34.
    return corners[0].x - m < fx && fx < corners[2].x + m && corners[0].y - m < fy && fy < corners[2].y + m;
}

void GxQuad::draw(int rotation)
{
    // Rotation 1 gives corner 0 baseUvs[3]: -1 % 4 is -1, and adding 4 keeps the index in range.
    // Rotation 0 draws uvs as they stand.
    if (rotation != 0)
        for (int i = 0; i < 4; ++i)
            uvs[i] = baseUvs[((i - rotation) % 4 + 4) % 4];
    SR3D::SetUVStream(uvs);
    SR3D::SetVertStreamScreenSpace(corners, 4);
    SR3D::DrawPrims(GL_QUADS, nullptr, 4);
}

void GxQuad::render(int rotation)
{
    SR3D::SetColStream(nullptr);
    SR3D::SetNormStream(nullptr);
    if (!m_material)
        m_material = std::make_unique<CIwMaterial>();
    // Set at each render, so a change to the public colour field takes effect.
    m_material->SetColAmbient(colour);
    SR3D::SetMaterial(m_material.get());
    draw(rotation);
}

// Sets no material, colour or normal stream: whatever was set before applies.
void GxQuad::renderFast(int rotation) { draw(rotation); }
