#pragma once

#include <memory>

#include "cloud/CloudEntry.h"

struct SDL_Surface;

namespace sui {
class Texture;
}

// The picture of a file entry: an image decoded on any thread (the thumbnail tasks decode on the
// cloud workers) and an OpenGL texture made from it on the main thread the first time it is
// drawn. Whatever the decoder produced (paletted, grey, 3-byte or padded rows) reaches OpenGL
// as tightly packed RGBA.
class CloudThumbnail : public Thumbnail {
public:
    CloudThumbnail();
    ~CloudThumbnail() override;
    CloudThumbnail(const CloudThumbnail&) = delete;
    CloudThumbnail& operator=(const CloudThumbnail&) = delete;

    // Decode a file or bytes in memory (PNG or JPEG of a bounded size: the pictures come from the
    // image hosts); on failure the thumbnail is empty and false returned.
    bool OpenFromFile(const char* path) override;
    bool OpenFromBuffer(void* data, int size) override;
    // Thumbnails are never written back: always false.
    bool SaveToFile(const char* path) override;
    bool IsEmpty() override { return !surface; }

    // The texture, made on the first call (main thread: it needs the GL context); null while
    // the thumbnail holds no image or the image cannot be converted.
    sui::Texture* Upload();
    // Drops the texture and the image.
    void reset();

    const SDL_Surface* getSurface() const { return surface.get(); }

private:
    struct SurfaceFree {
        void operator()(SDL_Surface* s) const;
    };

    std::unique_ptr<SDL_Surface, SurfaceFree> surface;
    std::unique_ptr<sui::Texture> texture;
};
