/*
 * Keeps a decoded image's bytes in memory and turns them into one GL texture on request. Loading
 * hands an SDL surface to fromSurface, which copies its rows and picks an upload format without
 * calling GL. Upload then creates the texture from those bytes, and only after that does
 * ChangeTexels have something to write into. The bytes stay in memory after the upload, so
 * SaveAsPNG and Clone can still use them.
 */
#include "graphics/SR3Dtexture.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "graphics/AlertSink.h"
#include "graphics/gl.h"

SR3Dtexture::~SR3Dtexture() { releaseGl(); }

void SR3Dtexture::releaseGl()
{
    if (glName != 0)
        glDeleteTextures(1, &glName);
    glName = 0;
}

int SR3Dtexture::fromSurface(SDL_Surface* s)
{
    glName = 0;
    if (!s) {
        gfx::AlertSink::show(gfx::AlertKind::Information, "Load image error", SDL_GetError());
        return -1;
    }
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    // Whole rows are copied, padding included: a 3-pixel RGB row takes 9 bytes but may have a
    // pitch of 12, so the texels only make sense together with pitch.
    texels.assign(pixels, pixels + size_t(s->h) * size_t(s->pitch));
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    bytesPerPixel = s->format->BytesPerPixel;
    // The decoder's byte order decides the GL format the texels are uploaded with.
    switch (s->format->format) {
    // On a little-endian machine this packed format lies in memory as R, G, B, A, which is
    // GL_RGBA.
    case SDL_PIXELFORMAT_ABGR8888:
        uploadFormat = GL_RGBA;
        break;
    case SDL_PIXELFORMAT_RGB24:
        uploadFormat = GL_RGB;
        break;
    case SDL_PIXELFORMAT_BGR24:
        uploadFormat = GL_BGR;
        break;
    default:
        uploadFormat = bytesPerPixel == 4 ? GL_BGRA : GL_RGB;
        break;
    }
    width = uint32_t(s->w);
    height = uint32_t(s->h);
    pitch = uint32_t(s->pitch);
    byteSize = uint64_t(height) * pitch;
    SDL_FreeSurface(s);
    return 0;
}

int SR3Dtexture::LoadFromFile(const char* path) { return fromSurface(IMG_Load(path)); }

int SR3Dtexture::LoadFromFileRW(const char* path)
{
    SDL_RWops* rw = SDL_RWFromFile(path, "rb");
    return fromSurface(rw ? IMG_Load_RW(rw, 1) : nullptr);
}

void SR3Dtexture::Clone(SR3Dtexture* src)
{
    glName = 0;
    const size_t n = std::min(size_t(src->width) * src->height * src->bytesPerPixel, src->texels.size());
    texels.assign(src->texels.begin(), src->texels.begin() + long(n));
    width = src->width;
    height = src->height;
    bytesPerPixel = src->bytesPerPixel;
    pitch = width * bytesPerPixel;
    byteSize = n;
}

bool SR3Dtexture::SaveAsPNG(const char* path)
{
    if (texels.empty())
        return false;
    const bool three = bytesPerPixel == 3;
    SDL_Surface* s = SDL_CreateRGBSurfaceFrom(texels.data(), int(width), int(height), three ? 24 : 32,
                                              int(bytesPerPixel * width), 0xFF, 0xFF00, 0xFF0000,
                                              three ? 0 : 0xFF000000u);
    if (!s)
        return false;
    const bool ok = IMG_SavePNG(s, path) == 0;
    SDL_FreeSurface(s);
    return ok;
}

void SR3Dtexture::Upload()
{
    if (glName != 0 || texels.empty())
        return;
    glGenTextures(1, &glName);
    glBindTexture(GL_TEXTURE_2D, glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, not bytes: a pitch of 12 with 3-byte pixels gives 4, so
    // the padding is skipped.
    if (bytesPerPixel > 0 && pitch % bytesPerPixel == 0)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / bytesPerPixel));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, uploadFormat, GL_UNSIGNED_BYTE,
                 texels.data());
    // These settings belong to the context, so the defaults are put back for later uploads
    // elsewhere.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL's default minifying filter needs mipmaps; without them the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void SR3Dtexture::ChangeTexels(unsigned char* data, Format f)
{
    if (glName == 0 || !data)
        return;
    // Only the GL copy changes; texels keep the earlier pixels.
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GLenum(f), GL_UNSIGNED_BYTE, data);
}
