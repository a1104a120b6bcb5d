#pragma once

// Small images for the height-field tests: RGBA buffers built from a grey function, signed
// volumes of triangle lists, and image files written with SDL_image.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "model/SR3Dmesh.h"

namespace shapetest {

struct RgbaImage {
    unsigned int width = 0;
    unsigned int height = 0;
    std::vector<uint8_t> texels;  // R, G, B, A; pitch width x 4

    unsigned short pitch() const { return static_cast<unsigned short>(width * 4); }
    uint8_t* data() { return texels.data(); }
};

// Every pixel's red, green and blue set to grey(c, r), alpha 255.
inline RgbaImage greyImage(unsigned int w, unsigned int h, const std::function<int(unsigned, unsigned)>& grey)
{
    RgbaImage image { w, h, std::vector<uint8_t>(size_t(w) * h * 4) };
    for (unsigned r = 0; r < h; ++r)
        for (unsigned c = 0; c < w; ++c) {
            uint8_t* p = &image.texels[(size_t(r) * w + c) * 4];
            p[0] = p[1] = p[2] = uint8_t(grey(c, r));
            p[3] = 255;
        }
    return image;
}

// The volume enclosed by the triangles (divergence theorem): positive when they face outwards.
// Holds for surfaces with T-junctions as long as they close geometrically.
inline double signedVolume(const SR3Dmesh& mesh)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const CIwFVec3& a = mesh.verts[mesh.indices[i]];
        const CIwFVec3& b = mesh.verts[mesh.indices[i + 1]];
        const CIwFVec3& c = mesh.verts[mesh.indices[i + 2]];
        const double cx = double(b.y) * c.z - double(b.z) * c.y;
        const double cy = double(b.z) * c.x - double(b.x) * c.z;
        const double cz = double(b.x) * c.y - double(b.y) * c.x;
        sum += a.x * cx + a.y * cy + a.z * cz;
    }
    return sum / 6.0;
}

// Writes the image as PNG (with or without its alpha channel), JPEG (quality 100) or BMP.
enum class ImageFile { Png, PngNoAlpha, Jpeg, Bmp };
inline bool writeImage(const std::string& path, const RgbaImage& image, ImageFile kind)
{
    SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.texels.data()),
                                                           int(image.width), int(image.height), 32,
                                                           int(image.width * 4), SDL_PIXELFORMAT_ABGR8888);
    if (!rgba)
        return false;
    SDL_Surface* out = rgba;
    if (kind != ImageFile::Png)
        out = SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_RGB24, 0);
    int status = -1;
    if (out) {
        switch (kind) {
        case ImageFile::Png:
        case ImageFile::PngNoAlpha: status = IMG_SavePNG(out, path.c_str()); break;
        case ImageFile::Jpeg: status = IMG_SaveJPG(out, path.c_str(), 100); break;
        case ImageFile::Bmp: status = SDL_SaveBMP(out, path.c_str()); break;
        }
    }
    if (out && out != rgba)
        SDL_FreeSurface(out);
    SDL_FreeSurface(rgba);
    return status == 0;
}

}  // namespace shapetest
