#pragma once

#include <cstdint>
#include <memory>

#include <SDL.h>

class CIwTexture;

// A texture's texels seen as an SDL surface (no copy): a surface for software drawing into the
// texels. It is not a render target: drawing after MakeCurrent still goes to the window.
class CIwGxSurface {
public:
    struct SurfaceInfo {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t bytesPerPixel = 0;
        uint8_t* texels = nullptr;
    };

    CIwGxSurface() = default;

    // Wraps t's texels (three or four bytes a pixel); the texture must outlive the surface.
    bool CreateSurface(CIwTexture* t, unsigned int width, unsigned int height, unsigned int flags = 0);

    uint32_t GetWidth() const { return m_info.width; }
    uint32_t GetHeight() const { return m_info.height; }
    const SurfaceInfo* GetSurfaceInfo() const { return &m_info; }
    SDL_Surface* GetSDLSurface() const { return m_surface.get(); }
    bool IsCreated() const { return m_created; }

    int GetClientWidth() const { return 0; }
    int GetClientHeight() const { return 0; }
    bool HasAlphaChannel() const { return false; }
    void* GetImplementation() const { return nullptr; }
    bool RecreateSurface() { return false; }
    void MakeCurrent() {}
    void MakeDisplayCurrent() {}
    void BindSurface() {}
    void ReleaseSurface() {}
    void DestroySurface() {}

private:
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };

    bool m_created = false;
    SurfaceInfo m_info;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> m_surface;
};
