#pragma once

#include <spawn.h>

namespace platform {

// A write past the process's file-size limit (a shell's "ulimit -f") ends the process by default,
// with every unsaved design in it, before any save could say it failed. Ignored, such a write
// fails with EFBIG as one to a full disk does, and each save reports it the way it reports a full
// disk. Called once, first thing in the run; false when the signal could not be ignored.
bool letWritesFailPastFileSizeLimit();

// The programs the application starts (the slicing engine, the printer agent, the desktop's
// opener) get the default reactions to the signals the application ignores: an ignored signal
// stays ignored across exec, and a program that never checks its writes would then end
// "successfully" with a cut-off file where it is now ended by the limit and seen to fail.
// False when the attributes could not be set.
bool restoreDefaultSignalsForChild(posix_spawnattr_t& attributes);

}  // namespace platform
