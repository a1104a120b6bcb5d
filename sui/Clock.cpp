#include "sui/Clock.h"

#include <SDL.h>

namespace sui {

uint64_t Clock::now() { return SDL_GetTicks64(); }
void Clock::delay(uint32_t ms) { SDL_Delay(ms); }
void Clock::idle(uint32_t) { delay(1); }

void SystemClock::idle(uint32_t ms)
{
    // Waits on the window system's connection: no turns of the loop while nothing happens. The
    // event stays queued for the pump.
    if (ms > 0)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

}  // namespace sui
