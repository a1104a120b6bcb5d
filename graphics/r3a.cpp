/*
 * Answers file and clock queries through the standard library and SDL, and adapts callbacks to SDL
 * timers.
 */
#include "graphics/r3a.h"

#include <ctime>
#include <filesystem>
#include <memory>

#include <SDL.h>

bool r3a::FileCheckExists(const char* path)
{
    if (!path)
        return false;
    // With an error code the test does not throw; a failed query gives false.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

uint32_t r3a::TimerGetMS() { return SDL_GetTicks(); }

uint64_t r3aTimerGetUST() { return SDL_GetTicks64(); }

int64_t r3aTimerGetUTC() { return int64_t(std::time(nullptr)); }

namespace {

struct PendingTimer {
    r3aTimerCallback fn = nullptr;
    void* data = nullptr;
};

// SDL's callback type differs from the shim's; the adaptor owns the pair until the timer ends.
Uint32 runTimer(Uint32 interval, void* param)
{
    // Frees the pair on return unless the timer repeats, when release below keeps it for the next
    // call.
    std::unique_ptr<PendingTimer> timer(static_cast<PendingTimer*>(param));
    const int next = timer->fn(reinterpret_cast<void*>(uintptr_t(interval)), timer->data);
    if (next <= 0)
        return 0;
    timer.release();
    return Uint32(next);
}

}  // namespace

int r3aTimerSetTimer(unsigned int ms, r3aTimerCallback fn, void* data)
{
    if (!fn)
        return 1;
    auto timer = std::make_unique<PendingTimer>(PendingTimer { fn, data });
    if (SDL_AddTimer(ms, runTimer, timer.get()) == 0) {
        SDL_GetError();
        return 1;
    }
    // The timer thread owns the pair now and may already have freed it; release only forgets the
    // pointer.
    timer.release();
    return 0;
}
