#pragma once

#include <cstddef>
#include <memory>

// Where the nodes of the index's sets, the entries read and their paths come from: a
// million-entry library holds four million nodes, a million entries and a million paths, each a
// small block of its own through the general heap. They come from large blocks instead, kept for
// reuse once given back (never returned to the system while the program runs).
namespace cloudindexpool {
void* take(size_t size);
void give(void* node, size_t size) noexcept;
// Whether blocks of this size come from the pool; the sanitizer builds leave all to the heap, so
// that a use after free is still caught.
bool serves(size_t size);
}  // namespace cloudindexpool

template <typename T>
class CloudIndexAllocator {
public:
    using value_type = T;
    CloudIndexAllocator() noexcept = default;
    template <typename U>
    CloudIndexAllocator(const CloudIndexAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (pooled(n))
            return static_cast<T*>(cloudindexpool::take(n * sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* node, size_t n) noexcept
    {
        if (pooled(n))
            cloudindexpool::give(node, n * sizeof(T));
        else
            std::allocator<T>().deallocate(node, n);
    }
    friend bool operator==(const CloudIndexAllocator&, const CloudIndexAllocator&) { return true; }
    friend bool operator!=(const CloudIndexAllocator&, const CloudIndexAllocator&) { return false; }

private:
    static bool pooled(size_t n) { return n <= 4096 / sizeof(T) && cloudindexpool::serves(n * sizeof(T)); }
};
