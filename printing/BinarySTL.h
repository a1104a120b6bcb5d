#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The layout of a binary STL as the slicing engine reads it: an 80-byte header, the facet count,
// then 50 bytes a facet (normal, three corners, a zero attribute count), every number
// little-endian. Every facet has the same size, so a facet's place in the file follows from its
// index alone.
namespace binarystl {

inline constexpr std::size_t kHeaderBytes = 84;
inline constexpr std::size_t kFacetBytes = 50;

// Where facet `index` starts in the file.
inline constexpr std::size_t facetOffset(std::size_t index) { return kHeaderBytes + index * kFacetBytes; }

// On a little-endian host a float is stored as it stands.
inline void putF32(char* at, float value)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &value, 4);
    } else {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8)
            *at++ = static_cast<char>((bits >> shift) & 0xff);
    }
}

inline float getF32(const char* at)
{
    std::uint32_t bits = 0;
    for (int shift = 0; shift < 32; shift += 8)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(*at++)) << shift;
    return std::bit_cast<float>(bits);
}

inline void putU32(char* at, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        *at++ = static_cast<char>((value >> shift) & 0xff);
}

// The header: 80 zero bytes and the count.
inline void putHeader(char* at, std::uint32_t facets)
{
    std::memset(at, 0, 80);
    putU32(at + 80, facets);
}

// One facet from twelve floats (normal, then the three corners), every corner moved by the
// offsets in x and y.
inline void putFacet(char* out, const float* triangle, float xOffset, float yOffset)
{
    for (int i = 0; i < 3; ++i)
        putF32(out + i * 4, triangle[i]);
    for (int v = 0; v < 3; ++v) {
        const float* vertex = triangle + 3 + v * 3;
        putF32(out + 12 + v * 12, vertex[0] + xOffset);
        putF32(out + 16 + v * 12, vertex[1] + yOffset);
        putF32(out + 20 + v * 12, vertex[2]);
    }
    out[48] = out[49] = 0;  // the attribute count
}

}  // namespace binarystl
