#pragma once

#include <cstdint>

namespace sui {

// The time source of frames, timers and tweens. Tests replace it to step time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t now();             // milliseconds, as SDL_GetTicks64
    virtual void delay(uint32_t ms);    // as SDL_Delay
};

}  // namespace sui
