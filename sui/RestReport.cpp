#include "sui/RestReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sui {

RestReport::RestReport()
{
    const char* folder = std::getenv("T3D_REST_REPORT");
    if (!folder || !*folder)
        return;
    const std::string path = std::string(folder) + "/rest-" + std::to_string(getpid());
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

RestReport::~RestReport()
{
    if (fd >= 0)
        ::close(fd);
}

void RestReport::resting(uint64_t count)
{
    if (fd < 0 || (rest && frames == count))
        return;
    write(true, count);
}

void RestReport::drawing()
{
    if (fd < 0 || !rest)
        return;
    write(false, frames);
}

void RestReport::write(bool nowResting, uint64_t count)
{
    rest = nowResting;
    frames = count;
    // One fixed-width line written in place with one call: a reader sees either the old line or
    // the new one, never a mix of lengths.
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%s %020llu\n", nowResting ? "rest" : "busy",
                                static_cast<unsigned long long>(count));
    if (n > 0 && ::pwrite(fd, line, static_cast<size_t>(n), 0) != n)
        fd = (::close(fd), -1);
}

}  // namespace sui
