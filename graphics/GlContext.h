#pragma once

#include <SDL.h>

namespace gfx {

// The GL context current on this thread, or null (also after SDL_Quit, when SDL reports none).
// GL names are deleted only while their context is current: destructors of textures and
// fillers may run at exit, after the windows and contexts are gone.
inline SDL_GLContext currentGlContext()
{
    return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentContext() : nullptr;
}

inline bool glContextIsCurrent() { return currentGlContext() != nullptr; }

}  // namespace gfx
