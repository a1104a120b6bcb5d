/*
 * Decodes a bed picture into an SDL surface and turns it into a GL texture on demand. Opening
 * drops the old image and texture first, so a failed decode leaves the thumbnail empty. Dropping
 * the last share of a texture deletes it, so opening can need the GL context just as Upload does.
 */
#include "printing/PrintBedButtonThumbnail.h"

#include <memory>
#include <utility>

#include <SDL.h>
#include <SDL_image.h>

#include "graphics/gl.h"

bool PrintBedButtonThumbnail::OpenFromBuffer(const void* data, int size)
{
    setImage(nullptr);
    setTexture(0, {});
    if (!data || size <= 0)
        return false;
    SDL_RWops* in = SDL_RWFromConstMem(data, size);
    // The 1 makes SDL_image close the stream, on failure too.
    SDL_Surface* image = in ? IMG_Load_RW(in, 1) : nullptr;
    if (!image) {
        SDL_Log("IMG_Load_RW: %s\n", IMG_GetError());
        return false;
    }
    setImage(image);
    return true;
}

bool PrintBedButtonThumbnail::OpenFromFile(const char* path)
{
    setImage(nullptr);
    setTexture(0, {});
    SDL_Surface* image = path ? IMG_Load(path) : nullptr;
    if (!image) {
        SDL_Log("IMG_Load: %s\n", IMG_GetError());
        return false;
    }
    setImage(image);
    return true;
}

unsigned PrintBedButtonThumbnail::Upload()
{
    // A texture made here belongs to this copy and to copies taken later; one taken earlier
    // uploads its own.
    if (m_texture || !m_surface)
        return texture();
    // The decoder's layout varies with the file; GL takes the bytes as R, G, B, A.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
        SDL_ConvertSurfaceFormat(m_surface.get(), SDL_PIXELFORMAT_ABGR8888, 0), SDL_FreeSurface);
    // Nothing is stored on failure, so the next call tries again.
    if (!rgba) {
        SDL_Log("Bed thumbnail conversion failed: %s", SDL_GetError());
        return 0;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, SDL the pitch in bytes: a pitch of 400 is 100 pixels.
    // Both unpack settings return to GL's defaults below, since they outlast this upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL's default minifying filter expects mipmaps, and only level 0 exists here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    setTexture(name, [](unsigned released) {
        GLuint n = released;
        glDeleteTextures(1, &n);
    });
    return name;
}

void PrintBedButtonThumbnail::setImage(SDL_Surface* surface)
{
    // The surface must have no other owner, or it would be freed twice.
    if (surface)
        m_surface.reset(surface, SDL_FreeSurface);
    else
        m_surface.reset();
}

void PrintBedButtonThumbnail::setTexture(unsigned textureName, TextureRelease release)
{
    // Zero means no texture; a release passed with it is dropped uncalled.
    if (textureName == 0) {
        m_texture.reset();
        return;
    }
    auto texture = std::make_shared<Texture>();
    texture->name = textureName;
    texture->release = std::move(release);
    m_texture = std::move(texture);
}
