/*
 * Runs a watcher thread beside a test and ends the whole process once a deadline passes that the
 * test has not moved. The test's thread writes `until`, `what` and `over`, the watcher reads them,
 * and one mutex guards all three. A notification only makes the watcher look at them again.
 */
#include "tests/support/StuckWait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace t3dtest {

StuckWaitGuard::StuckWaitGuard(int budgetMs, std::function<void()> lastResort_)
    : budget(budgetMs), lastResort(std::move(lastResort_)), until(std::chrono::steady_clock::now() + budget)
{
    watcher = std::thread([this] { watch(); });
}

StuckWaitGuard::~StuckWaitGuard()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        over = true;
    }
    changed.notify_all();
    watcher.join();
}

void StuckWaitGuard::waitingFor(const std::string& next)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        what = next;
        until = std::chrono::steady_clock::now() + budget;
    }
    changed.notify_all();
}

void StuckWaitGuard::watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!over) {
        // The second clock reading catches a deadline that was moved just as the old one ran out.
        if (changed.wait_until(lock, until) == std::cv_status::no_timeout || std::chrono::steady_clock::now() < until)
            continue;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s%s%s: still waiting for %s after %lld s, in a call that does not return: the program ends\n",
                     test ? test->test_suite_name() : "", test ? "." : "", test ? test->name() : "the test program",
                     what.c_str(), static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(budget).count()));
        std::fflush(stdout);
        std::fflush(stderr);
        if (lastResort)
            lastResort();
        // Runs no destructors and no exit handlers, which could wait for the thread that is still
        // blocked.
        std::_Exit(1);
    }
}

}  // namespace t3dtest
