#pragma once

#include <string_view>

// What the machine's processors are doing, for work that splits itself over threads.
namespace platform {

// How many more threads could run at once right now: the system's processors that nothing runs
// on (its online processors less the threads of the whole system running or waiting to run, the
// caller among them), and no more than the processors this process may use besides the caller's.
// 0 when the machine is busy; every usable processor but the caller's when the system does not
// say.
unsigned spareProcessors();
// The same for `usable` processors of this process, `online` processors of the system and the
// text of /proc/loadavg.
unsigned spareProcessors(unsigned usable, unsigned online, std::string_view loadAverage);

}  // namespace platform
