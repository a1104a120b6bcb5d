#pragma once

#include <cstdint>

#include "graphics/CIwColour.h"

class CIwTexture;

// A fixed-function material. Colours are floats 0..1 (r, g, b, a). The ambient colour becomes
// the GL colour when the material is made current: the 3D view tracks it for ambient and diffuse
// lighting, so meshes are given equal ambient and diffuse colours. The texture is not owned.
class CIwMaterial {
public:
    CIwMaterial() = default;

    void SetColAmbient(const CIwColour& c);
    void SetColDiffuse(const CIwColour& c);
    void SetColEmissive(const CIwColour& c);
    void SetColSpecular(const CIwColour& c);  // alpha 1
    // Packed 0x??BBGGRR: the high byte is ignored and alpha is 1 ...
    void SetColAmbient(uint32_t packed);
    void SetColEmissive(uint32_t packed);
    void SetColSpecular(uint32_t packed);
    // ... except for the diffuse colour, whose alpha is the high byte.
    void SetColDiffuse(uint32_t packed);
    void SetColAmbient(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetColDiffuse(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetColEmissive(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetColSpecular(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetShininess(float s) { m_shininess = s; }
    void SetTexture(CIwTexture* t) { m_texture = t; }

    const float* GetColAmbient() const { return m_ambient; }
    const float* GetColDiffuse() const { return m_diffuse; }
    const float* GetColEmissive() const { return m_emissive; }
    const float* GetColSpecular() const { return m_specular; }
    float GetShininess() const { return m_shininess; }
    CIwTexture* GetTexture() const { return m_texture; }

    // Sends specular, shininess and emission to GL, makes the ambient colour the current colour,
    // and turns 2D texturing on with this material's texture (blending on) or off.
    void makeCurrent() const;

private:
    CIwTexture* m_texture = nullptr;
    float m_ambient[4] = { 0.3f, 0.3f, 0.3f, 1.0f };
    float m_diffuse[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float m_emissive[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    float m_specular[4] = { 0.3f, 0.3f, 0.3f, 1.0f };
    float m_shininess = 0.2f;
};
