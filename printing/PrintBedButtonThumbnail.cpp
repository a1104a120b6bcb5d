#include "printing/PrintBedButtonThumbnail.h"

#include <utility>

#include <SDL.h>

void PrintBedButtonThumbnail::setImage(SDL_Surface* surface)
{
    if (surface)
        m_surface.reset(surface, SDL_FreeSurface);
    else
        m_surface.reset();
}

void PrintBedButtonThumbnail::setTexture(unsigned textureName, TextureRelease release)
{
    if (textureName == 0) {
        m_texture.reset();
        return;
    }
    auto texture = std::make_shared<Texture>();
    texture->name = textureName;
    texture->release = std::move(release);
    m_texture = std::move(texture);
}
