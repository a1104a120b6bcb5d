#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>

// An older texture: the decoder's pixels kept as they came (no conversion), uploaded once
// without mipmaps. Main thread for the GL work.
class SR3Dtexture {
public:
    enum Format : unsigned int {};

    SR3Dtexture() = default;
    virtual ~SR3Dtexture();
    SR3Dtexture(const SR3Dtexture&) = delete;
    SR3Dtexture& operator=(const SR3Dtexture&) = delete;

    // Takes the surface (and frees it); null shows "Load image error". 0 on success, -1 without image.
    int fromSurface(SDL_Surface* s);
    int LoadFromFile(const char* path);
    int LoadFromFileRW(const char* path);
    void Clone(SR3Dtexture* src);
    // False when there are no texels or the file cannot be written.
    bool SaveAsPNG(const char* path);
    virtual void Upload();
    void ChangeTexels(unsigned char* data, Format f);
    void SetModifiable(bool) {}

    unsigned int glName = 0;
    std::vector<uint8_t> texels;
    uint16_t bytesPerPixel = 0;
    unsigned int uploadFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint64_t byteSize = 0;

private:
    void releaseGl();
};
