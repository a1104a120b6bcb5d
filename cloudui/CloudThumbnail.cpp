#include "cloudui/CloudThumbnail.h"

#include <SDL.h>
#include <SDL_image.h>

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
    reset();
    surface.reset(path ? IMG_Load(path) : nullptr);
    if (!surface) {
        SDL_Log("IMG_Load: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

bool CloudThumbnail::OpenFromBuffer(void* data, int size)
{
    reset();
    SDL_RWops* stream = data && size > 0 ? SDL_RWFromMem(data, size) : nullptr;
    surface.reset(stream ? IMG_Load_RW(stream, 1) : nullptr);
    if (!surface) {
        SDL_Log("IMG_Load_RW: %s\n", SDL_GetError());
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
