#pragma once

// A guard over waits a test cannot end itself: calls into a library that block until the window
// system answers (SDL's show waits until the window manager has mapped the window) and the
// loop's rest, which waits for an event. Every wait of the test's own ends on its budget with a
// failure that says what it waited for; one of these that never returns would instead run the
// test into ctest's time limit, with nothing said. When the test has not moved on to its next
// wait within the budget, the guard says what it waited for, ends what the test started (the
// X server, which takes its window manager with it) and ends the program with a failure.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace t3dtest {

class StuckWaitGuard {
public:
    // `lastResort` ends what the test started before the program ends; it runs on the guard's
    // own thread while the test's thread is blocked.
    StuckWaitGuard(int budgetMs, std::function<void()> lastResort);
    ~StuckWaitGuard();
    StuckWaitGuard(const StuckWaitGuard&) = delete;
    StuckWaitGuard& operator=(const StuckWaitGuard&) = delete;

    // The wait the test goes into next, in words for the failure; its budget starts now.
    void waitingFor(const std::string& what);

private:
    void watch();

    const std::chrono::milliseconds budget;
    std::function<void()> lastResort;
    std::mutex mutex;
    std::condition_variable changed;
    std::string what { "the test's start" };
    std::chrono::steady_clock::time_point until;
    bool over { false };
    std::thread watcher;
};

}  // namespace t3dtest
