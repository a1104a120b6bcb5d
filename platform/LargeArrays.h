#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>

#include "platform/MappedFile.h"

// Faults in the whole pages of [data, data + bytes) in one system call, as writing them would:
// the arrays a reader is about to fill run to tens of megabytes, and taking their pages one
// fault at a time as the copy first touches them cost more than the copy itself (on virtual
// machines above all, where each fault leaves the guest). Only a hastening: where the system
// cannot do it the pages are faulted in as they are written, as before.
inline void faultInAhead(void* data, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Gives an array room for `count` entries at once, on large pages where the system has them: the
// arrays of a mesh read from a file run to millions of entries, and faulting their memory in
// small pages took as long as reading the file. For an array filled from front to back over a
// long read (a mesh's corners as a file's faces come), the room is not faulted in ahead but a
// large page at a time as the first write reaches it: the system clears each large page just
// before it is filled, so the filling finds it in the processor's cache, where clearing the whole
// array ahead left it to be read back from memory.
template <typename T, typename Allocator>
void reserveLargeAsFilled(std::vector<T, Allocator>& values, std::size_t count)
{
    if (values.capacity() >= count)
        return;
    values.reserve(count);
    platform::preferLargePages(values.data(), count * sizeof(T));
}

// reserveLargeAsFilled with the room faulted in ahead, for an array about to be filled whole.
template <typename T, typename Allocator>
void reserveLarge(std::vector<T, Allocator>& values, std::size_t count)
{
    if (values.capacity() >= count)
        return;
    reserveLargeAsFilled(values, count);
    faultInAhead(values.data(), count * sizeof(T));
}

// reserveLarge on large pages from the array's first byte to its last, however the allocator
// places it (see platform::largePagesBlockBytes): the capacity may come out larger than `count`,
// the room past it taking no memory.
template <typename T>
void reserveLargeWhole(std::vector<T>& values, std::size_t count)
{
    if (values.capacity() >= count)
        return;
    const std::size_t bytes = count * sizeof(T);
    values.reserve(std::max(count, platform::largePagesBlockBytes(bytes) / sizeof(T)));
    platform::preferLargePagesWhole(values.data(), bytes, values.size() * sizeof(T));
    faultInAhead(values.data(), bytes);
}

// Room on large pages for `count` entries, then sized to them. The room is not faulted in ahead:
// the sizing writes every entry right after the system cleared its page, while the page is still
// in the processor's cache, where faulting in the whole array first left the sizing to read it
// back from memory.
template <typename T>
void sizeLarge(std::vector<T>& values, std::size_t count)
{
    reserveLargeAsFilled(values, count);
    values.resize(count);
}
