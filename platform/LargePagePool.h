#pragma once

#include <cstddef>
#include <new>

// Room for many arrays of a few hundred kilobytes each, shared out of blocks on large pages. An
// array that size is too small for large pages of its own and too large for the allocator to keep,
// so each fresh one was faulted in a small page at a time; the G-code preview fills hundreds of
// them at once, and the faults took longer than filling them. A block goes back to the system
// once nothing in it is in use.
namespace platform::largepagepool {

// Blocks are handed out in units of this many bytes; smaller and larger requests go to the
// ordinary allocator.
inline constexpr std::size_t kUnitBytes = std::size_t(64) << 10;
inline constexpr std::size_t kBlockBytes = std::size_t(32) << 20;

// Room for `bytes`, aligned for any type; throws std::bad_alloc when there is none.
void* take(std::size_t bytes);
// Gives back room taken with the same `bytes`.
void give(void* data, std::size_t bytes) noexcept;
// The blocks held from the system now, for tests.
std::size_t blocksHeld();
// Whether arrays come from blocks at all: under the address sanitizer they are the ordinary
// allocator's, where it sees a write past their end.
bool pooling();

}  // namespace platform::largepagepool

namespace platform {

// A standard allocator over the pool, for the arrays of a container that fills many of them.
template <typename T>
struct LargePagePoolAllocator {
    using value_type = T;

    LargePagePoolAllocator() noexcept = default;
    template <typename U>
    LargePagePoolAllocator(const LargePagePoolAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(largepagepool::take(count * sizeof(T)));
    }
    void deallocate(T* data, std::size_t count) noexcept { largepagepool::give(data, count * sizeof(T)); }
    template <typename U>
    bool operator==(const LargePagePoolAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace platform
