/*
 * Lays an SDL surface over a texture's own texels, after checking that the texels exist, the pixel
 * size is supported and the requested area fits.
 */
#include "graphics/CIwGxSurface.h"

#include "graphics/CIwTexture.h"

bool CIwGxSurface::CreateSurface(CIwTexture* t, unsigned int width, unsigned int height, unsigned int)
{
    if (!t || !t->HasTexels())
        return false;
    const uint32_t bpp = t->GetBytesPerPixel();
    // The surface must not reach past the texels it is made over.
    if ((bpp != 3 && bpp != 4) || width > t->GetWidth() || height > t->GetHeight()) {
        SDL_Log("Cannot make a %ux%u surface over a %ux%u texture of %u bytes a pixel", width, height, t->GetWidth(),
                t->GetHeight(), bpp);
        return false;
    }
    // The pitch is the texture's full row, not the surface's: a surface 60 wide over a 100-wide,
    // four-byte texture steps 400 bytes a row. A zero alpha mask tells SDL there is no alpha.
    m_surface.reset(SDL_CreateRGBSurfaceFrom(t->GetTexelData(), int(width), int(height), int(8 * bpp),
                                             int(t->GetWidth() * bpp), 0xFF, 0xFF00, 0xFF0000,
                                             bpp == 4 ? 0xFF000000u : 0u));
    if (!m_surface) {
        SDL_Log("Cannot make a surface over the texture: %s", SDL_GetError());
        return false;
    }
    m_info = { width, height, bpp, t->GetTexelData() };
    m_created = true;
    return true;
}
