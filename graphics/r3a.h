#pragma once

#include <cstdint>

// Small platform shims over SDL and the standard library: the file-existence test and the
// millisecond clocks are what the application uses; the rest answer as a desktop without touch
// input does.
namespace r3a {

// True for an existing file or folder.
bool FileCheckExists(const char* path);
// Milliseconds since SDL started.
uint32_t TimerGetMS();

inline int DeviceCheckQuitRequest() { return 0; }
inline int PointerGetTouchX(int) { return 0; }
inline int PointerGetTouchY(int) { return 0; }
inline int PointerGetTouchState(int) { return 0; }
inline int PointerWheelChangedEvent() { return 0; }
inline void KeyboardUpdate() {}
inline void PointerUpdate() {}
inline void DeviceYield(int) {}

}  // namespace r3a

enum r3aTimerProperty { R3A_TIMER_PROPERTY_NONE = 0 };
using r3aTimerCallback = int (*)(void*, void*);

// Milliseconds since SDL started: the clock of camera tweens, the splash wait and the caret.
uint64_t r3aTimerGetUST();
// Seconds since 1970.
int64_t r3aTimerGetUTC();
inline int64_t r3aTimerGetUSTNanoseconds() { return -1; }
// Calls fn(interval, data) after ms milliseconds on SDL's timer thread; 0 when the timer was set.
// fn's result is the next interval (0 stops the timer), as SDL's timer callbacks do.
int r3aTimerSetTimer(unsigned int ms, r3aTimerCallback fn, void* data);
// Timers set through r3aTimerSetTimer end when their callback returns 0.
inline int r3aTimerCancelTimer(r3aTimerCallback, void*) { return 0; }
inline int r3aTimerGetError() { return 0; }
inline const char* r3aTimerGetErrorString() { return ""; }
inline int r3aTimerGetInt(r3aTimerProperty) { return 0; }
inline int r3aTimerGetLocaltimeOffset(long long*) { return 0; }
