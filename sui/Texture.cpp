#include "sui/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <memory>

#include "graphics/SR2D.h"
#include "graphics/gl.h"

namespace sui {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// One array for every quad: textures are drawn on the main thread only.
float g_quad[12];
const float g_defaultUv[8] = { 0, 0, 0, 1, 1, 0, 1, 1 };

}  // namespace

Texture::~Texture()
{
    if (name != 0)
        glDeleteTextures(1, &name);
}

namespace {

// Any decodable image as tightly packed RGBA bytes: paletted, grey and 3-byte images, and rows
// with padding, would be read past their end if uploaded as they come.
SurfacePtr loadRgba(const char* path)
{
    if (!path)
        return nullptr;
    SurfacePtr loaded(IMG_Load(path));
    if (!loaded) {
        SDL_Log("Cannot load image %s: %s", path, SDL_GetError());
        return nullptr;
    }
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba)
        SDL_Log("Cannot convert image %s: %s", path, SDL_GetError());
    return rgba;
}

Texture* upload(const SDL_Surface& rgba)
{
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba.pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.w, rgba.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return new Texture(tex, static_cast<uint32_t>(rgba.w), static_cast<uint32_t>(rgba.h));
}

// The surface stretched linearly to w x h; null when SDL cannot.
SurfacePtr stretched(SDL_Surface* from, int w, int h)
{
    SurfacePtr to(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!to || SDL_SoftStretchLinear(from, nullptr, to.get(), nullptr) != 0)
        return nullptr;
    return to;
}

}  // namespace

Texture* Texture::fromSurface(SDL_Surface* surface)
{
    if (!surface)
        return nullptr;
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        SDL_Log("Cannot convert a picture to RGBA: %s", SDL_GetError());
        return nullptr;
    }
    return upload(*rgba);
}

Texture* Texture::loadFile(const char* path)
{
    SurfacePtr rgba = loadRgba(path);
    return rgba ? upload(*rgba) : nullptr;
}

Texture* Texture::loadThumbnail(const char* path, uint32_t maxSide)
{
    SurfacePtr image = loadRgba(path);
    if (!image || maxSide == 0)
        return nullptr;
    // Halving first and stretching only the last step keeps every source pixel counted: one
    // linear stretch of a large photograph would sample a few pixels and shimmer.
    while (uint32_t(std::max(image->w, image->h)) >= 2 * maxSide) {
        SurfacePtr half = stretched(image.get(), std::max(image->w / 2, 1), std::max(image->h / 2, 1));
        if (!half)
            return nullptr;
        image = std::move(half);
    }
    const int longest = std::max(image->w, image->h);
    if (uint32_t(longest) > maxSide) {
        const double f = double(maxSide) / longest;
        SurfacePtr fitted = stretched(image.get(), std::max(int(image->w * f + 0.5), 1), std::max(int(image->h * f + 0.5), 1));
        if (!fitted)
            return nullptr;
        image = std::move(fitted);
    }
    return upload(*image);
}

void Texture::draw(float x, float y)
{
    draw(x, y, static_cast<float>(width), static_cast<float>(height), true, nullptr);
}

void Texture::draw(float x, float y, float w, float h, bool blend, const void* texCoords)
{
    // Blend by alpha only when the caller asks for it.
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    // Bind the texture and tint it with the current colour.
    glBindTexture(GL_TEXTURE_2D, name);
    glEnable(GL_TEXTURE_2D);
    SR2D::changeColour();
    // The quad's corners and texture corners as a strip.
    const float v[12] = { x, y, -0.9f, x, y + h, -0.9f, x + w, y, -0.9f, x + w, y + h, -0.9f };
    std::copy(std::begin(v), std::end(v), g_quad);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, g_quad);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords ? texCoords : g_defaultUv);
    // Draw it, and leave texturing off for the next drawing.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

void Texture::drawIn(float x, float y, float w, float h)
{
    if (width == 0 || height == 0 || h <= 0)
        return;
    float a = static_cast<float>(width) / static_cast<float>(height);
    if (a > w / h) {
        float dh = w / a;
        draw(x, y + (h - dh) / 2, w, dh, true, nullptr);
    } else {
        float dw = a * h;
        draw(x + (w - dw) / 2, y, dw, h, true, nullptr);
    }
}

}  // namespace sui
