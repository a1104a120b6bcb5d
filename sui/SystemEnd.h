#pragma once

#include <cstdint>
#include <functional>

// The desktop asks a program to end with a signal: SIGTERM at logout or shutdown, SIGHUP when the
// session or terminal it belongs to goes, SIGINT for a terminal's Ctrl+C. Such a request asks the
// user nothing: whoever sent it kills the program soon after if it is still there. The run keeps
// what the user has not saved for recovery and ends within a few seconds, whatever it was doing.
//
// The signal handler only notes the signal in an atomic flag and writes a byte into a pipe (both
// safe in a handler). A watcher thread reads the pipe: it wakes the UI engine's resting loop,
// which looks at the flag at every pass and in every wait, and it starts the time within which
// the process must have ended.
namespace sui::systemend {

// Catches the three signals from now on. Once per process; false when the pipe, the watcher or a
// handler could not be set up (the signals then keep what they did before).
bool install();
// The signal that asked the process to end; 0 while none did. Any thread, and signal handlers.
int requested();
// The request as the handler notes it, for a test that cannot send itself a signal.
void request(int signal);
// What the watcher does when the process has not ended `budgetMs` after the request: it calls
// `lastResort` and ends the process there (exit status 0, nothing more of the shutdown runs).
void setLastResort(uint64_t budgetMs, std::function<void()> lastResort);
// The run has ended in order: the watcher's time no longer runs.
void ended();

}  // namespace sui::systemend
