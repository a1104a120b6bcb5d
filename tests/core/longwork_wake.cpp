// The end of a run wakes its presenter: a loop that rests until woken learns of the end at once,
// and what woke it already reads the run as finished.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "core/LongWork.h"

TEST(core_longwork_wake, theEndWakesTheWaitingPresenterWithTheRunFinished)
{
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    LongWork::setEndWake([&] {
        std::lock_guard lock(mutex);
        ++wakes;
        woken.notify_all();
    });
    // Rests as the dialog's loop does, with no other reason to look: only the wake ends the
    // rest, and each wake must find the run finished.
    bool finishedWhenWoken = false;
    LongWork::setPresenter([&](const std::shared_ptr<LongWork::State>& state) {
        std::unique_lock lock(mutex);
        const bool wasWoken = woken.wait_for(lock, std::chrono::minutes(5), [&] { return wakes > 0; });
        finishedWhenWoken = wasWoken && state->finished;
        return finishedWhenWoken;
    });
    int ran = 0;
    EXPECT_TRUE(LongWork::run("work", "", [&](LongWork::State&) { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(finishedWhenWoken);
    EXPECT_TRUE(LongWork::waitIdle(300000));
    LongWork::setPresenter({});
    LongWork::setEndWake({});
    std::lock_guard lock(mutex);
    EXPECT_EQ(wakes, 1);
}
