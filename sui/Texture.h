#pragma once

#include <cstdint>

struct SDL_Surface;

namespace sui {

// An OpenGL texture with its size in pixels, drawn as a textured quad in the 2D pass. The
// texture name is deleted with the object.
class Texture {
public:
    Texture() = default;
    Texture(uint32_t name_, uint32_t width_, uint32_t height_) : name(name_), width(width_), height(height_) {}
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Any decodable image, converted to RGBA first; null when the file cannot be read. The
    // caller owns the result. Needs a current GL context.
    static Texture* loadFile(const char* path);
    // The same, reduced so that its longer side is at most maxSide pixels (never enlarged), for
    // previews of pictures of any size.
    static Texture* loadThumbnail(const char* path, uint32_t maxSide);
    // A decoded picture of any pixel format (paletted, grey, 3-byte, padded rows), converted to
    // RGBA first; null when SDL cannot convert it. The surface stays the caller's.
    static Texture* fromSurface(SDL_Surface* surface);

    // At its own size, blended.
    void draw(float x, float y);
    // Stretched into the rectangle; texCoords: four (u, v) pairs in the vertex order (x, y),
    // (x, y + h), (x + w, y), (x + w, y + h), null for the whole texture.
    void draw(float x, float y, float w, float h, bool blend, const void* texCoords);
    // Fitted into the rectangle, keeping the aspect ratio, centred on the free axis.
    void drawIn(float x, float y, float w, float h);

    uint32_t getName() const { return name; }
    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }

    uint32_t name { 0 };
    uint32_t width { 0 };
    uint32_t height { 0 };
};

}  // namespace sui
