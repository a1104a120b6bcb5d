#include "sui/Clock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "sui/platform/WmUtils.h"

namespace sui {

namespace {

// Woken when another thread queues an event while the main thread rests. SDL's own blocking wait
// is not used for the rest: its wake-up is a message sent over a second X connection to one of the
// application's windows, which the main thread may close before the X server handles the message.
// The BadWindow error that follows waits unread on that connection until SDL closes it at exit,
// and Xlib's default handler then ends a clean quit with status 1.
int wakeDescriptor()
{
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void writeWake()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wakeDescriptor(), &one, sizeof one);
}

int wakeOnEvent(void*, SDL_Event*)
{
    // Only registered while the main thread rests in poll, so every caller is another thread.
    writeWake();
    return 0;
}

}  // namespace

uint64_t Clock::now() { return SDL_GetTicks64(); }
void Clock::delay(uint32_t ms) { SDL_Delay(ms); }
bool Clock::idle(uint32_t)
{
    delay(1);
    return true;
}

void SystemClock::endRest() { writeWake(); }

bool SystemClock::idle(uint32_t ms)
{
    // Waits on the window system's connection and on the wake descriptor: no turns of the loop
    // while nothing happens, and at once when input arrives or another thread queues an event.
    // The events stay queued for the pump. The watch catches pushes of threads that do not end
    // the rest themselves (endRest).
    const int wake = wakeDescriptor();
    if (ms == 0 || wake < 0) {
        // Without the descriptor another thread's event is only seen at the next pass: short
        // naps keep it prompt.
        SDL_Delay(std::min<uint32_t>(ms, 10));
        return false;
    }
    SDL_AddEventWatch(wakeOnEvent, nullptr);
    // A wake told while the loop was busy has had its event queued before it was told, so the
    // look at the queue below finds that event; left in the descriptor, it would end a rest that
    // has nothing to take.
    uint64_t count = 0;
    [[maybe_unused]] ssize_t stale = read(wake, &count, sizeof count);
    bool queued = false;
    const int connection = wmutils::XEventConnection(&queued);
    bool rested = false;
    if (!queued && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        pollfd fds[2] = { { wake, POLLIN, 0 }, { connection, POLLIN, 0 } };
        const nfds_t count = connection >= 0 ? 2 : 1;
        // Input already on the connection came while the loop was busy: no rest, and it says so.
        if (poll(fds, count, 0) == 0) {
            const int timeout = ms == kUntilWoken ? -1 : static_cast<int>(std::min<uint32_t>(ms, INT_MAX));
            poll(fds, count, timeout);
            rested = true;
        }
    }
    SDL_DelEventWatch(wakeOnEvent, nullptr);
    [[maybe_unused]] ssize_t drained = read(wake, &count, sizeof count);
    return rested;
}

}  // namespace sui
