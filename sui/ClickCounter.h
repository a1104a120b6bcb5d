#pragma once

#include <array>
#include <cstdint>

namespace sui {

// How many clicks a press makes, as the user made them. SDL counts a press by the time its event
// pump reads it: a press that waited in the queue while the loop drew a slow frame looks late, and
// a double click made during a frame longer than the double-click time becomes two single clicks.
// A press SDL calls single is taken here at the earliest time it can have arrived, the moment the
// loop last found the queue empty; if that is within the double-click time of the last press of
// the same button, near it, the press goes on that press's count.
class ClickCounter {
public:
    ClickCounter() = default;
    ClickCounter(uint64_t doubleClickMs, int radius) : doubleClickMs(doubleClickMs), radius(radius) {}

    // The count of a press of `button` at (x, y) that SDL counted `sdlCount`, read from the queue
    // at `readAt`, which the loop had last seen empty at `emptySince` (times in milliseconds).
    int press(uint8_t button, int x, int y, int sdlCount, uint64_t emptySince, uint64_t readAt);
    // The count of the release that ends the last press of `button`: that press's count, or SDL's
    // when it says more.
    int release(uint8_t button, int sdlCount) const;

private:
    struct Press {
        bool made { false };
        uint64_t readAt { 0 };
        int x { 0 };
        int y { 0 };
        int count { 0 };
    };
    // SDL's own defaults for both.
    uint64_t doubleClickMs { 500 };
    int radius { 32 };
    std::array<Press, 8> last {};
};

}  // namespace sui
