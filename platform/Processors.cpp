#include "platform/Processors.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

namespace {

unsigned usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

// The processors the system has running, whichever of them this process may use.
unsigned onlineProcessors()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0)
        return static_cast<unsigned>(online);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

// The text of /proc/loadavg; empty when it cannot be read.
std::string loadAverageText()
{
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
}

}  // namespace

unsigned spareProcessors()
{
    return spareProcessors(usableProcessors(), onlineProcessors(), loadAverageText());
}

unsigned spareProcessors(unsigned usable, unsigned online, std::string_view loadAverage)
{
    usable = usable > 0 ? usable : 1;
    online = std::max(online, usable);
    // The fourth field counts the threads running or waiting to run: "1/164" is one of 164.
    size_t at = 0;
    for (int field = 0; field < 3 && at != std::string_view::npos; ++field) {
        at = loadAverage.find(' ', at);
        at = at == std::string_view::npos ? at : at + 1;
    }
    if (at == std::string_view::npos)
        return usable - 1;
    unsigned long running = 0;
    const char* last = loadAverage.data() + loadAverage.size();
    const std::from_chars_result read = std::from_chars(loadAverage.data() + at, last, running);
    if (read.ec != std::errc() || read.ptr == last || *read.ptr != '/' || running == 0)
        return usable - 1;
    // The whole system's idle processors, counted against the whole system's runnable threads
    // (the caller among them), and of those no more than this process may run on besides the
    // caller's: a process held to a few idle processors of a busy machine still has them.
    const unsigned idle = online > running ? online - static_cast<unsigned>(running) : 0;
    return std::min(idle, usable - 1);
}

}  // namespace platform
