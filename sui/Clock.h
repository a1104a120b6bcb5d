#pragma once

#include <cstdint>

namespace sui {

// The time source of frames, timers and tweens. Tests replace it to step time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t now();             // milliseconds, as SDL_GetTicks64
    virtual void delay(uint32_t ms);    // as SDL_Delay
    // The pause of a pass that has nothing due for the next ms milliseconds (kUntilWoken: nothing
    // due at all). A clock stepped by hand sleeps one millisecond, as the loop always paced
    // itself; the system clock waits for input instead and wakes at once when an event arrives.
    // True when it rested with nothing waiting, so that what is read next came during the rest;
    // false when input was already waiting and it returned at once. Time stepped by hand passes
    // while the loop rests.
    static constexpr uint32_t kUntilWoken = UINT32_MAX;
    virtual bool idle(uint32_t ms);
    // Whether the time between two passes was spent resting, so that input read by a pass came
    // just before it. On the system clock the loop is busy between passes (it draws) unless its
    // rest says otherwise; time stepped by hand passes while the loop rests.
    virtual bool restsBetweenPasses() const { return false; }
};

// The real time of the running application.
class SystemClock final : public Clock {
public:
    bool idle(uint32_t ms) override;
    // Ends the rest now, or the next one at once: for another thread that has just queued an
    // event for the loop. The rest also hears of pushed events through an event watch, but SDL
    // tells its watches before it queues the event, and only the watches there when the push
    // began: a push that began just before the rest, or one that queues its event after the rest
    // has looked at the queue and drained what the watch told it, left the loop asleep until the
    // next input. Told after the push has returned, the rest finds the event queued.
    static void endRest();
};

}  // namespace sui
