#include "sui/ClickCounter.h"

#include <algorithm>
#include <cstdlib>

namespace sui {

int ClickCounter::press(uint8_t button, int x, int y, int sdlCount, uint64_t emptySince, uint64_t readAt)
{
    int count = std::max(sdlCount, 1);
    if (button >= last.size())
        return count;
    Press& before = last[button];
    // SDL saw this press within the double-click time of the last one, or counted it itself: its
    // count stands. Otherwise the press may only have been read late: when it can have come
    // within that time, near the last press, it adds to that press's count.
    const bool readLate = readAt > before.readAt + doubleClickMs;
    const bool couldBeInTime = std::min(emptySince, readAt) <= before.readAt + doubleClickMs;
    const bool near = std::abs(x - before.x) <= radius && std::abs(y - before.y) <= radius;
    if (sdlCount <= 1 && before.made && readLate && couldBeInTime && near)
        count = before.count + 1;
    before = { true, readAt, x, y, count };
    return count;
}

int ClickCounter::release(uint8_t button, int sdlCount) const
{
    if (button >= last.size() || !last[button].made)
        return sdlCount;
    return std::max(sdlCount, last[button].count);
}

}  // namespace sui
