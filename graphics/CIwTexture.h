#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>

#include "graphics/CIwImage.h"

// An image held as texels in memory and uploaded once into a GL 2D texture (linear filtering,
// mipmaps built). Decoded images are always four bytes a pixel in the order R, G, B, A; copied
// buffers are three or four bytes a pixel. Rows are tightly packed. Shared by shared pointer.
class CIwTexture {
public:
    CIwTexture() = default;
    virtual ~CIwTexture();
    CIwTexture(const CIwTexture&) = delete;
    CIwTexture& operator=(const CIwTexture&) = delete;

    // Decode an image file with SDL_image. 0 on success; otherwise the "Load image error" alert
    // is raised and the texture stays without texels.
    int LoadFromFile(const char* path);
    int LoadFromFileRW(const char* path);
    // Takes ownership of s (frees it). Any pixel format is converted to R, G, B, A bytes.
    int fromSurface(SDL_Surface* s);
    void CopyFromBuffer(unsigned short w, unsigned short h, CIwImage::Format format,
                        unsigned short bytesPerPixel, const unsigned char* texels,
                        const unsigned short* palette);

    // Creates the GL texture from the texels, once; needs a current GL context.
    virtual void Upload();
    virtual void Serialise() {}
    virtual void Resolve() {}
    // Replaces the whole GL image (not the texels in memory); format is the GL pixel format.
    void ChangeTexels(const unsigned char* data, unsigned int format);

    // Kept for callers written against the full texture API; the GL texture is always modifiable
    // and mipmapped, so these change nothing.
    void SetModifiable(bool) {}
    void SetMipMapping(bool) {}

    unsigned int GetGLName() const { return m_glName; }
    bool IsUploaded() const { return m_glName != 0; }
    bool HasTexels() const { return !m_texels.empty(); }
    const uint8_t* GetTexelData() const { return m_texels.empty() ? nullptr : m_texels.data(); }
    uint8_t* GetTexelData() { return m_texels.empty() ? nullptr : m_texels.data(); }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetPitch() const { return m_pitch; }
    uint16_t GetBytesPerPixel() const { return m_bytesPerPixel; }
    uint32_t GetUploadFormat() const { return m_uploadFormat; }
    uint64_t GetByteSize() const { return m_byteSize; }
    bool HasAlpha() const { return m_hasAlpha; }

private:
    void deleteGlName();

    unsigned int m_glName = 0;
    SDL_GLContext m_glOwner = nullptr;  // context the name belongs to
    std::vector<uint8_t> m_texels;
    uint16_t m_bytesPerPixel = 0;
    // 32 bits: a 16-bit pitch wraps for RGBA rows wider than 16,383 pixels.
    uint32_t m_pitch = 0;
    uint32_t m_uploadFormat = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint64_t m_byteSize = 0;
    bool m_hasAlpha = false;
};
