#pragma once

#include <string_view>

// What the machine's processors are doing, for work that splits itself over threads.
namespace platform {

// How many more threads could run at once right now: the processors this process may use, less
// the threads of the whole system running or waiting to run (the caller among them). 0 when the
// machine is busy; every processor but the caller's when the system does not say.
unsigned spareProcessors();
// The same for `usable` processors and the text of /proc/loadavg.
unsigned spareProcessors(unsigned usable, std::string_view loadAverage);

}  // namespace platform
