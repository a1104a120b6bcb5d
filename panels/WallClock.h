#pragma once

#include <chrono>
#include <cstdint>

// Wall-clock time in microseconds, for progress dialogs that show themselves only when a transfer
// or a slice runs longer than about a second. The engine's own clock counts milliseconds, too
// coarse for that threshold; the dialogs keep a pointer to this function, which tests replace to
// step time by hand.
namespace panels {

using MicrosecondClock = int64_t (*)();

inline int64_t wallMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace panels
