#include "platform/LargePagePool.h"

#include <sys/mman.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::largepagepool {

namespace {

constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;
constexpr std::size_t kUnitsPerBlock = kBlockBytes / kUnitBytes;

// A block of the system's memory on large pages, and which of its units are in use.
struct Block {
    char* begin = nullptr;
    std::bitset<kUnitsPerBlock> used;
};

std::mutex g_lock;
// Unsorted: a few blocks hold hundreds of megabytes of arrays.
std::vector<Block>& blocks()
{
    static auto* held = new std::vector<Block>();
    return *held;
}

std::size_t unitsFor(std::size_t bytes) { return (bytes + kUnitBytes - 1) / kUnitBytes; }

// Under the address sanitizer every array is the ordinary allocator's, where the sanitizer sees
// a write past its end.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

bool pooled(std::size_t bytes) { return kPooling && bytes >= kUnitBytes && bytes <= kBlockBytes; }

// A fresh block starting on a large page and advised onto large pages; null when the system has
// no room. Its pages are taken as they are first written.
char* mapBlock()
{
    const std::size_t mapped = kBlockBytes + kLargePageBytes;
    void* area = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    // The slack before the first large page and after the block goes back at once.
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t begin = (start + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    if (begin > start)
        ::munmap(area, begin - start);
    const std::uintptr_t end = begin + kBlockBytes;
    if (start + mapped > end)
        ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
    // Only a hastening: where the system has no large pages the block takes small ones.
    ::madvise(reinterpret_cast<void*>(begin), kBlockBytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(begin);
}

// The first run of `units` free units in the block, or kUnitsPerBlock.
std::size_t freeRun(const Block& block, std::size_t units)
{
    std::size_t run = 0;
    for (std::size_t k = 0; k < kUnitsPerBlock; ++k) {
        run = block.used[k] ? 0 : run + 1;
        if (run == units)
            return k + 1 - units;
    }
    return kUnitsPerBlock;
}

}  // namespace

void* take(std::size_t bytes)
{
    if (!pooled(bytes))
        return ::operator new(bytes);
    const std::size_t units = unitsFor(bytes);
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<Block>& held = blocks();
    for (Block& block : held) {
        const std::size_t first = freeRun(block, units);
        if (first == kUnitsPerBlock)
            continue;
        for (std::size_t k = first; k < first + units; ++k)
            block.used.set(k);
        return block.begin + first * kUnitBytes;
    }
    Block fresh;
    fresh.begin = mapBlock();
    if (!fresh.begin)
        throw std::bad_alloc();
    for (std::size_t k = 0; k < units; ++k)
        fresh.used.set(k);
    try {
        held.push_back(fresh);
    } catch (...) {
        ::munmap(fresh.begin, kBlockBytes);
        throw;
    }
    return fresh.begin;
}

void give(void* data, std::size_t bytes) noexcept
{
    if (!data)
        return;
    if (!pooled(bytes)) {
        ::operator delete(data);
        return;
    }
    char* const at = static_cast<char*>(data);
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<Block>& held = blocks();
    const auto block = std::find_if(held.begin(), held.end(), [at](const Block& b) {
        return at >= b.begin && at < b.begin + kBlockBytes;
    });
    if (block == held.end())
        return;
    const std::size_t first = static_cast<std::size_t>(at - block->begin) / kUnitBytes;
    const std::size_t last = std::min(kUnitsPerBlock, first + unitsFor(bytes));
    for (std::size_t k = first; k < last; ++k)
        block->used.reset(k);
    // A block with nothing in use goes back to the system with its pages.
    if (block->used.none()) {
        ::munmap(block->begin, kBlockBytes);
        held.erase(block);
    }
}

bool pooling() { return kPooling; }

std::size_t blocksHeld()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return blocks().size();
}

}  // namespace platform::largepagepool
