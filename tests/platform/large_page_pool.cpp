#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/LargePagePool.h"

namespace pool = platform::largepagepool;

namespace {

// Arrays the size of a preview chunk's larger ones: thirteen units each, two of them to a block
// with room to spare.
constexpr std::size_t kChunkBytes = 65530 * 12;

}  // namespace

// Arrays taken from the pool never overlap, hold what was written in them, and a block goes back
// to the system once the last array in it is given back; arrays freed between others leave room
// that the next ones take before any new block.
TEST(platform_large_page_pool, arraysShareBlocksWithoutOverlapAndBlocksGoBackWhenEmpty)
{
    const std::size_t before = pool::blocksHeld();
    const std::size_t blocks = pool::pooling() ? 3 : 0;
    const std::uintptr_t alignment = pool::pooling() ? pool::kUnitBytes : alignof(std::max_align_t);
    std::vector<char*> arrays;
    const std::size_t perBlock = pool::kBlockBytes / (((kChunkBytes + pool::kUnitBytes - 1) / pool::kUnitBytes) * pool::kUnitBytes);
    const std::size_t count = 2 * perBlock + 3;
    for (std::size_t k = 0; k < count; ++k) {
        auto* array = static_cast<char*>(pool::take(kChunkBytes));
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % alignment, 0u);
        std::memset(array, int(k & 0x7f), kChunkBytes);
        arrays.push_back(array);
    }
    EXPECT_EQ(pool::blocksHeld(), before + blocks);
    std::vector<char*> sorted = arrays;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 1; k < sorted.size(); ++k)
        EXPECT_GE(sorted[k] - sorted[k - 1], std::ptrdiff_t(kChunkBytes));
    for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(arrays[k][0], char(k & 0x7f)) << k;
        ASSERT_EQ(arrays[k][kChunkBytes - 1], char(k & 0x7f)) << k;
    }
    // Every other array of the first block given back: as many again fit in the gaps.
    for (std::size_t k = 0; k < perBlock; k += 2) {
        pool::give(arrays[k], kChunkBytes);
        arrays[k] = static_cast<char*>(pool::take(kChunkBytes));
    }
    EXPECT_EQ(pool::blocksHeld(), before + blocks);
    for (char* array : arrays)
        pool::give(array, kChunkBytes);
    EXPECT_EQ(pool::blocksHeld(), before);
}

// Requests smaller than a unit or larger than a block are the ordinary allocator's.
TEST(platform_large_page_pool, smallAndHugeRequestsTakeNoBlock)
{
    const std::size_t before = pool::blocksHeld();
    for (std::size_t bytes : { std::size_t(1), pool::kUnitBytes - 1, pool::kBlockBytes + 1 }) {
        void* data = pool::take(bytes);
        ASSERT_NE(data, nullptr);
        std::memset(data, 1, bytes);
        EXPECT_EQ(pool::blocksHeld(), before) << bytes;
        pool::give(data, bytes);
    }
}

// Vectors over the pool grow, copy and move as any vector does, from several threads at once.
TEST(platform_large_page_pool, vectorsOverThePoolFromSeveralThreads)
{
    using Array = std::vector<float, platform::LargePagePoolAllocator<float>>;
    const std::size_t before = pool::blocksHeld();
    auto fill = [](std::vector<Array>& arrays, float seed) {
        for (int k = 0; k < 40; ++k) {
            Array values;
            for (int i = 0; i < 70000; ++i)
                values.push_back(seed + float(i));
            arrays.push_back(std::move(values));
        }
    };
    std::vector<Array> first, second;
    std::thread one(fill, std::ref(first), 0.0f), two(fill, std::ref(second), 0.5f);
    one.join();
    two.join();
    Array copy = first[7];
    ASSERT_EQ(copy.size(), 70000u);
    EXPECT_EQ(copy[69999], 69999.0f);
    EXPECT_EQ(second[39][12345], 12345.5f);
    first.clear();
    second.clear();
    copy = Array();
    EXPECT_EQ(pool::blocksHeld(), before);
}
