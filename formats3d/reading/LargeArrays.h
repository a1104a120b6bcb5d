#pragma once

#include <cstddef>
#include <vector>

#include "platform/MappedFile.h"

// Gives an array room for `count` entries at once, on large pages where the system has them: the
// arrays of a mesh read from a file run to millions of entries, and faulting their memory in
// small pages took as long as reading the file.
template <typename T>
void reserveLarge(std::vector<T>& values, std::size_t count)
{
    if (values.capacity() >= count)
        return;
    values.reserve(count);
    platform::preferLargePages(values.data(), count * sizeof(T));
}

// The same, then sized to `count` entries.
template <typename T>
void sizeLarge(std::vector<T>& values, std::size_t count)
{
    reserveLarge(values, count);
    values.resize(count);
}
