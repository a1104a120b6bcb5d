#include "graphics/CIwTexture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <SDL.h>

#include "graphics/AlertSink.h"
#include "graphics/GlContext.h"
#include "graphics/OutsideImage.h"
#include "graphics/gl.h"

namespace {

// Texel rows are tightly packed; whatever unpack state another caller left (alignment 4 skews
// and over-reads three-byte rows whose width is not a multiple of 4) is set aside for the call.
class TightUnpack {
public:
    TightUnpack()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &m_rowLength);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &m_skipRows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &m_skipPixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    ~TightUnpack()
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, m_alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, m_rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, m_skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, m_skipPixels);
    }
    TightUnpack(const TightUnpack&) = delete;
    TightUnpack& operator=(const TightUnpack&) = delete;

private:
    GLint m_alignment = 4;
    GLint m_rowLength = 0;
    GLint m_skipRows = 0;
    GLint m_skipPixels = 0;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

CIwTexture::~CIwTexture() { deleteGlName(); }

void CIwTexture::deleteGlName()
{
    // After the windows are gone (or with another context current) the name is not ours to delete.
    if (m_glName != 0 && gfx::currentGlContext() == m_glOwner && m_glOwner)
        glDeleteTextures(1, &m_glName);
    m_glName = 0;
    m_glOwner = nullptr;
}

int CIwTexture::LoadFromFile(const char* path)
{
    // Only PNG and JPEG of a bounded size are decoded; a refusal is reported like any
    // unreadable image.
    std::string error;
    SDL_Surface* surface = gfx::loadOutsideImage(path ? path : "", error);
    if (!surface)
        SDL_SetError("%s", error.c_str());
    return fromSurface(surface);
}

int CIwTexture::LoadFromFileRW(const char* path) { return LoadFromFile(path); }

int CIwTexture::fromSurface(SDL_Surface* s)
{
    SurfacePtr source(s);
    // A reload replaces the image: the old GL texture would otherwise stay allocated unnamed.
    deleteGlName();
    if (!source) {
        gfx::AlertSink::show(gfx::AlertKind::Information, "Load image error", SDL_GetError());
        return -1;
    }
    // Rows of no pixels would be copied to a buffer that was never allocated.
    if (source->w <= 0 || source->h <= 0) {
        gfx::AlertSink::show(gfx::AlertKind::Information, "Load image error", "The image has no pixels");
        return -1;
    }
    const bool hasAlpha = source->format->Amask != 0;
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(source.get(), SDL_PIXELFORMAT_ABGR8888, 0));
    if (!rgba) {
        SDL_Log("Load image error: cannot convert the image to RGBA: %s", SDL_GetError());
        return -1;
    }
    const uint32_t width = uint32_t(rgba->w);
    const uint32_t height = uint32_t(rgba->h);
    const uint32_t rowBytes = width * 4;
    // The converted surface may pad its rows; the texels are kept tightly packed.
    std::vector<uint8_t> texels(size_t(rowBytes) * height);
    if (SDL_MUSTLOCK(rgba.get()))
        SDL_LockSurface(rgba.get());
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(texels.data() + size_t(y) * rowBytes, pixels + size_t(y) * size_t(rgba->pitch), rowBytes);
    if (SDL_MUSTLOCK(rgba.get()))
        SDL_UnlockSurface(rgba.get());

    m_texels = std::move(texels);
    m_bytesPerPixel = 4;
    m_pitch = rowBytes;
    m_uploadFormat = GL_RGBA;
    m_width = width;
    m_height = height;
    m_byteSize = uint64_t(rowBytes) * height;
    m_hasAlpha = hasAlpha;
    return 0;
}

void CIwTexture::CopyFromBuffer(unsigned short w, unsigned short h, CIwImage::Format, unsigned short bytesPerPixel,
                                const unsigned char* texels, const unsigned short*)
{
    deleteGlName();
    // 64-bit size: 65,535 x 65,535 x 4 does not fit 32 bits.
    const size_t bytes = size_t(w) * h * bytesPerPixel;
    if (texels)
        m_texels.assign(texels, texels + bytes);
    else
        m_texels.assign(bytes, 0);
    m_width = w;
    m_height = h;
    m_bytesPerPixel = bytesPerPixel;
    m_uploadFormat = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    // Keep the row description true to the buffer, for readers that walk rows by pitch.
    m_pitch = uint32_t(w) * bytesPerPixel;
    m_byteSize = bytes;
}

void CIwTexture::Upload()
{
    if (m_glName != 0 || m_texels.empty())
        return;
    SDL_GLContext context = gfx::currentGlContext();
    if (!context) {
        SDL_Log("Texture upload skipped: no GL context is current");
        return;
    }
    TightUnpack unpack;
    glGenTextures(1, &m_glName);
    m_glOwner = context;
    glBindTexture(GL_TEXTURE_2D, m_glName);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(m_width), GLsizei(m_height), 0, m_uploadFormat,
                 GL_UNSIGNED_BYTE, m_texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void CIwTexture::ChangeTexels(const unsigned char* data, unsigned int format)
{
    if (m_glName == 0 || !data)
        return;
    TightUnpack unpack;
    glBindTexture(GL_TEXTURE_2D, m_glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_width), GLsizei(m_height), format, GL_UNSIGNED_BYTE, data);
}
