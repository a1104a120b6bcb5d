#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

// The compact encodings of the native scene file's mesh blocks and the scrambling of its mesh
// pool. Files written by one build must stay readable by every later one: the decoding and the
// key may never change.
namespace y3d {

// Unit normal in 30 bits: each component as a 10-bit two's complement field (x in bits 0-9, y in
// 10-19, z in 20-29), truncated at the reader's scale and held within -511..511, so that a
// normal read back packs to the same bits again.
uint32_t packNormal(const CIwFVec3& n);
// packNormal of count normals into out; a normal equal to the one before it (as the three
// corners of a flat triangle are) takes its packing.
void packNormals(const CIwFVec3* normals, size_t count, uint32_t* out);
// packUV of count pairs into out.
void packUVs(const CIwFVec2* uvs, size_t count, uint32_t* out);
// Each field as the top ten bits of a signed 16-bit value over 32767, so 511 reads 0.99807733.
CIwFVec3 unpackNormal(uint32_t packed);
// The value of each 10-bit field, as unpackNormal gives it; for unpacking whole arrays.
extern const std::array<float, 1024> kNormalFieldValues;
struct NormalUnpacker {
    CIwFVec3 operator()(uint32_t packed) const
    {
        return { kNormalFieldValues[packed & 0x3ffu], kNormalFieldValues[(packed >> 10) & 0x3ffu],
                 kNormalFieldValues[(packed >> 20) & 0x3ffu] };
    }
};

// Whether every coordinate of count positions is a finite number.
bool allFinite(const CIwFVec3* values, size_t count);
// The largest of count indices; 0 when there are none.
uint32_t largestIndex(const uint32_t* values, size_t count);

// Texture coordinates times 4095, truncated, as two 16-bit halves (u low, v high); a pair read
// back packs to the same halves again.
uint32_t packUV(const CIwFVec2& uv);
CIwFVec2 unpackUV(uint32_t packed);
struct UVUnpacker {
    CIwFVec2 operator()(uint32_t packed) const { return unpackUV(packed); }
};
// A stored 16-bit index.
struct IndexWidener {
    uint32_t operator()(uint16_t index) const { return index; }
};

// The 75-byte key of the mesh pool scrambling. It is part of the format, not a secret: every
// file ever written with it needs exactly these bytes to be read.
std::string_view scrambleKey();

// XORs bytes with the key, byte i with key[(distance + i) mod key length]: `distance` is how far
// the first byte lies from the start of the scrambled stretch. Its own inverse.
void scramble(char* bytes, size_t length, uint64_t distance, std::string_view key = scrambleKey());
// The same, written from `from` to `to` (which may be the same place) in one pass. A long copy
// into another place is written around the caches, as a large memory copy is.
void scrambleCopy(const char* from, char* to, size_t length, uint64_t distance, std::string_view key = scrambleKey());
// scramble with the file's key of `length` bytes that hold whole 32-bit words (length a multiple
// of 4), measuring each word as it comes out, while it is still in a register, instead of in a
// second pass: the largest word, read as an index (0 when there are none)...
uint32_t scrambleLargest(char* bytes, size_t length, uint64_t distance);
// ... or whether every word, read as a float, is a finite number.
bool scrambleFinite(char* bytes, size_t length, uint64_t distance);

}  // namespace y3d
