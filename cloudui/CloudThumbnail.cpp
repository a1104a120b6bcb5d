#include "cloudui/CloudThumbnail.h"

#include <SDL.h>

#include <string>

#include "graphics/OutsideImage.h"
#include "sui/Texture.h"

void CloudThumbnail::SurfaceFree::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

CloudThumbnail::CloudThumbnail() = default;

CloudThumbnail::~CloudThumbnail() { reset(); }

void CloudThumbnail::reset()
{
    texture.reset();
    surface.reset();
}

bool CloudThumbnail::OpenFromFile(const char* path)
{
    // Cached thumbnails came from the image hosts: they are read as the outside bytes they are,
    // PNG or JPEG only and of a bounded size, never by SDL_image's guess of any format.
    reset();
    std::string error;
    surface.reset(path ? gfx::loadOutsideImage(path, error) : nullptr);
    if (!surface) {
        SDL_Log("IMG_Load: %s\n", path ? error.c_str() : "no path");
        return false;
    }
    return true;
}

bool CloudThumbnail::OpenFromBuffer(void* data, int size)
{
    reset();
    std::string error = "no bytes";
    surface.reset(data && size > 0 ? gfx::decodeOutsideImage(data, static_cast<size_t>(size), error) : nullptr);
    if (!surface) {
        SDL_Log("IMG_Load_RW: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool CloudThumbnail::SaveToFile(const char*) { return false; }

sui::Texture* CloudThumbnail::Upload()
{
    // The decoder keeps palettes, grey levels, BGR order and padded rows as they were stored;
    // the toolkit converts to packed RGBA, so no format is read past its rows or with its
    // channels swapped.
    if (!texture && surface)
        texture.reset(sui::Texture::fromSurface(surface.get()));
    return texture.get();
}
