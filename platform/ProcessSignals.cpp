/*
 * Changes how SIGXFSZ acts: ignored in this process, and reset to its default in a child through
 * the attributes handed to posix_spawn.
 */
#include "platform/ProcessSignals.h"

#include <csignal>

namespace platform {

bool letWritesFailPastFileSizeLimit()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

bool restoreDefaultSignalsForChild(posix_spawnattr_t& attributes)
{
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    short flags = 0;
    if (posix_spawnattr_getflags(&attributes, &flags) != 0)
        return false;
    // posix_spawnattr_setflags replaces the whole set, so flags already there are carried over;
    // without POSIX_SPAWN_SETSIGDEF the signal set would have no effect.
    return posix_spawnattr_setsigdefault(&attributes, &defaults) == 0
        && posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF)) == 0;
}

}  // namespace platform
