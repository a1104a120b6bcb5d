#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gfx {

// The GL context current on this thread, or null (also after SDL_Quit, when SDL reports none).
// GL names are deleted only while their context is current: destructors of textures and
// fillers may run at exit, after the windows and contexts are gone.
inline SDL_GLContext currentGlContext()
{
    return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentContext() : nullptr;
}

inline bool glContextIsCurrent() { return currentGlContext() != nullptr; }

// Every GL context ended so far, in order. A context's address can be handed to the next context
// made, so names kept with a context's address and the count of ends seen then are still that
// context's only while no later end names the address. The list outlives every static object
// (it is never freed): destructors of drawn meshes consult it at exit.
inline std::vector<SDL_GLContext>& endedGlContexts()
{
    static auto* ended = new std::vector<SDL_GLContext>;
    return *ended;
}

// Called just before a context is deleted.
inline void noteGlContextEnding(SDL_GLContext context) { endedGlContexts().push_back(context); }

inline size_t glContextEndCount() { return endedGlContexts().size(); }

// Whether `context`, seen alive when `endCount` contexts had ended, has ended since.
inline bool glContextEndedSince(SDL_GLContext context, size_t endCount)
{
    const std::vector<SDL_GLContext>& ended = endedGlContexts();
    return endCount < ended.size()
           && std::find(ended.begin() + long(endCount), ended.end(), context) != ended.end();
}

}  // namespace gfx
