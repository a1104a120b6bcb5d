#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "formats3d/reading/ReaderThreads.h"

// Every block runs once, and all have ended when the call returns.
TEST(formats3d_reader_threads, everyBlockRunsOnceBeforeTheCallReturns)
{
    for (const size_t count : { 0u, 1u, 2u, 3u, 8u, 40u }) {
        std::vector<std::atomic<int>> runs(count);
        readerthreads::forEachBlock(count, [&runs](size_t k) {
            // Long enough that helpers take some blocks while the caller reads others.
            std::this_thread::yield();
            runs[k].fetch_add(1);
        });
        for (size_t k = 0; k < count; ++k)
            EXPECT_EQ(runs[k].load(), 1) << count << " blocks, block " << k;
    }
}

// The first failing block in block order is reported, once every block has stopped.
TEST(formats3d_reader_threads, theFirstFailureIsThrownAfterEveryBlockStopped)
{
    std::atomic<int> running { 0 }, ended { 0 };
    try {
        readerthreads::forEachBlock(6, [&](size_t k) {
            running.fetch_add(1);
            std::this_thread::yield();
            ended.fetch_add(1);
            if (k == 4 || k == 2)
                throw std::runtime_error("block " + std::to_string(k));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "block 2");
    }
    EXPECT_EQ(running.load(), 6);
    EXPECT_EQ(ended.load(), 6);
}

// Blocks that split their own work over the same helpers finish, however many there are: a
// caller never waits for a block no one has started.
TEST(formats3d_reader_threads, blocksThatSplitTheirOwnWorkFinish)
{
    std::atomic<int> inner { 0 };
    readerthreads::forEachBlock(12, [&inner](size_t) {
        readerthreads::forEachBlock(12, [&inner](size_t) { inner.fetch_add(1); });
    });
    EXPECT_EQ(inner.load(), 144);
}
