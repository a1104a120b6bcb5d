/*
 * Checks that a pool runs its queue in order, hands results and exceptions back through futures,
 * and drops what is still queued when it is destroyed. A future stays usable after its pool has
 * gone: a finished task still gives its result, and a dropped one throws broken_promise.
 */
#include "core/WorkersPool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

TEST(core_workers_pool, oneWorkerRunsTasksInTheOrderTheyWereAdded)
{
    std::vector<int> order;  // only the single worker writes it
    std::mutex addMutex;
    std::vector<int> added;
    std::vector<std::future<void>> futures;
    {
        // A single worker makes run order equal queue order and lets the tasks write to order
        // without a lock.
        WorkersPool<void> pool(1);
        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t) {
            producers.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    int id = t * 100 + i;
                    // The lock makes the order of add_task calls observable.
                    std::lock_guard lock(addMutex);
                    added.push_back(id);
                    // The id is captured by value because the task may run after this loop turn
                    // has ended.
                    futures.push_back(pool.add_task([&order, id] { order.push_back(id); }));
                }
            });
        }
        for (auto& p : producers)
            p.join();
        // The futures are awaited before the scope ends, since the destructor would drop tasks not
        // yet started.
        for (auto& f : futures)
            f.get();
    }
    EXPECT_EQ(order, added);
}

TEST(core_workers_pool, destroyingABusyPoolFinishesTheRunningTaskAndDropsTheQueue)
{
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    std::atomic<int> laterRuns = 0;
    std::future<void> first, second, third;
    {
        WorkersPool<void> pool(1);
        first = pool.add_task([&] {
            started = true;
            // The sleep keeps the only worker busy, so the destructor starts while both later
            // tasks are still queued.
            std::this_thread::sleep_for(200ms);
            finished = true;
        });
        second = pool.add_task([&] { ++laterRuns; });
        third = pool.add_task([&] { ++laterRuns; });
        // Without this wait the pool could be destroyed before the first task was picked up, and
        // that task might be dropped too.
        while (!started)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(finished) << "the destructor waits for the running task";
    EXPECT_NO_THROW(first.get());
    EXPECT_EQ(laterRuns, 0);
    for (std::future<void>* f : { &second, &third }) {
        try {
            f->get();
            FAIL() << "a dropped task must not report success";
        } catch (const std::future_error& e) {
            EXPECT_EQ(e.code(), std::future_errc::broken_promise);
        }
    }
}

TEST(core_workers_pool, aThrowingTaskReportsThroughItsFutureAndThePoolGoesOn)
{
    WorkersPool<void> pool(1);
    auto bad = pool.add_task([] { throw std::runtime_error("task failed"); });
    // This task waits behind the throwing one on the same worker, so its completion proves that
    // the worker survived.
    auto good = pool.add_task([] {});
    EXPECT_THROW(bad.get(), std::runtime_error);
    EXPECT_EQ(good.wait_for(5s), std::future_status::ready);
}

TEST(core_workers_pool, idleAndEmptyPoolsStopPromptly)
{
    // The pools are made and ended on a thread of their own: a stop that never wakes an idle
    // worker leaves that thread waiting for good, and the test fails instead of hanging.
    auto never = std::make_shared<std::future<void>>();
    // The shared pointer is captured by value, so the detached thread can outlive a failed test
    // and still own the future it writes to.
    std::packaged_task<void()> pools([never] {
        WorkersPool<void> idle(3);
        WorkersPool<void> none(0);
        *never = none.add_task([] {});
        // A pool with no workers accepts the task but never runs it, so the future is not ready
        // until the pool drops it.
        EXPECT_EQ(never->wait_for(50ms), std::future_status::timeout);
    });
    std::future<void> stopped = pools.get_future();
    std::thread(std::move(pools)).detach();
    ASSERT_EQ(stopped.wait_for(60s), std::future_status::ready) << "an idle pool's workers were never told to stop";
    // The successful wait above means the other thread is done with this future, so reading it
    // here is no data race.
    EXPECT_THROW(never->get(), std::future_error);
}

TEST(core_workers_pool, severalWorkersRunEveryTask)
{
    std::atomic<int> runs = 0;
    std::vector<std::future<int>> results;
    {
        WorkersPool<int> pool(4);
        for (int i = 0; i < 100; ++i)
            results.push_back(pool.add_task([&runs, i] { ++runs; return i * i; }));
        // Each future belongs to its own task, so results[i] is i * i whichever worker finishes
        // first.
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(results[i].get(), i * i);
    }
    EXPECT_EQ(runs, 100);
}
