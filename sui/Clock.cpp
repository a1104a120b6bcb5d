#include "sui/Clock.h"

#include <SDL.h>

namespace sui {

uint64_t Clock::now() { return SDL_GetTicks64(); }
void Clock::delay(uint32_t ms) { SDL_Delay(ms); }

}  // namespace sui
