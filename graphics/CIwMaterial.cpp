/*
 * Turns byte and packed colours into the four-float arrays that fixed-function GL takes, and
 * applies them with the texture state in makeCurrent(). The setters only store values, so a change
 * reaches GL at the next makeCurrent().
 */
#include "graphics/CIwMaterial.h"

#include "graphics/CIwTexture.h"
#include "graphics/gl.h"

namespace {

// Dividing by 255 maps 0 to 0.0, 51 to 0.2 and 255 to exactly 1.0.
void store(float* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    out[0] = r / 255.0f;
    out[1] = g / 255.0f;
    out[2] = b / 255.0f;
    out[3] = a / 255.0f;
}

// Drops the high byte: 0x000000FF is stored as opaque red (1, 0, 0, 1), not as a transparent one.
void storeOpaque(float* out, uint32_t packed)
{
    const CIwColour c = CIwColour::fromPacked(packed);
    store(out, c.r, c.g, c.b, 255);
}

}  // namespace

void CIwMaterial::SetColAmbient(const CIwColour& c) { store(m_ambient, c.r, c.g, c.b, c.a); }
void CIwMaterial::SetColDiffuse(const CIwColour& c) { store(m_diffuse, c.r, c.g, c.b, c.a); }
void CIwMaterial::SetColEmissive(const CIwColour& c) { store(m_emissive, c.r, c.g, c.b, c.a); }
void CIwMaterial::SetColSpecular(const CIwColour& c) { store(m_specular, c.r, c.g, c.b, 255); }

void CIwMaterial::SetColAmbient(uint32_t packed) { storeOpaque(m_ambient, packed); }
void CIwMaterial::SetColEmissive(uint32_t packed) { storeOpaque(m_emissive, packed); }
void CIwMaterial::SetColSpecular(uint32_t packed) { storeOpaque(m_specular, packed); }

// Keeps the high byte as alpha: 0x80FFFFFF gives white with alpha 128 / 255, about 0.5.
void CIwMaterial::SetColDiffuse(uint32_t packed)
{
    const CIwColour c = CIwColour::fromPacked(packed);
    store(m_diffuse, c.r, c.g, c.b, c.a);
}

void CIwMaterial::SetColAmbient(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { store(m_ambient, r, g, b, a); }
void CIwMaterial::SetColDiffuse(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { store(m_diffuse, r, g, b, a); }
void CIwMaterial::SetColEmissive(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { store(m_emissive, r, g, b, a); }
void CIwMaterial::SetColSpecular(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { store(m_specular, r, g, b, a); }

void CIwMaterial::makeCurrent() const
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m_specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m_shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m_emissive);
    glColor4fv(m_ambient);
    // Without a texture the blend state is left as the caller had it.
    if (!m_texture) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, m_texture->GetGLName());
    // Filters belong to the bound texture, so they are set after the bind. GL_LINEAR reads the
    // base level only, so no mipmaps are needed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
}
