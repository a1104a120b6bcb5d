#include "formats3d/y3d/Y3Dpacking.h"

#include <algorithm>
#include <cstring>

namespace y3d {

namespace {

// The reader divides a normal field by 32767/64, not by 511: packing with the reader's own scale
// gives back the same field for every normal read from a file, where packing by 511 lost one
// unit per save and shrank normals a little more each time a scene was reopened and saved. A
// component of 1 still packs to 511, -1 to -511.
constexpr double kNormalScale = 32767.0 / 64.0;
constexpr int32_t kNormalLimit = 511;
constexpr double kUVScale = 4095.0;
// Float rounding of a value decoded from a field lies far below this part of one step, so
// truncation toward zero finds that field again instead of the one below it.
constexpr double kReadBackSlack = 1.0 / 256.0;

// Truncation toward zero, as the format stores it; a value beyond every field gives 0 rather than
// an undefined conversion.
int32_t truncated(float value, double scale)
{
    const double scaled = static_cast<double>(value) * scale;
    if (!(scaled > -2147483648.0 && scaled < 2147483647.0))
        return 0;
    return static_cast<int32_t>(scaled + (scaled < 0 ? -kReadBackSlack : kReadBackSlack));
}

uint32_t normalBits(float component)
{
    const int32_t q = std::clamp(truncated(component, kNormalScale), -kNormalLimit, kNormalLimit);
    return static_cast<uint32_t>(q) & 0x3ffu;
}

constexpr float normalField(uint32_t field)
{
    int32_t s = static_cast<int32_t>(field & 0x3ffu);
    if (s >= 512)
        s -= 1024;
    return static_cast<float>(s * 64) / 32767.0f;
}

constexpr std::array<float, 1024> normalFieldTable()
{
    std::array<float, 1024> values {};
    for (uint32_t field = 0; field < 1024; ++field)
        values[field] = normalField(field);
    return values;
}

constexpr unsigned char kKey[75] = {
    0x32, 0x55, 0x75, 0xbd, 0x45, 0x59, 0x2b, 0x1d, 0xb0, 0x9d, 0x3f, 0x47, 0xec, 0x6c, 0xee,
    0x82, 0xe3, 0x26, 0xe2, 0x10, 0x1d, 0x8d, 0x90, 0x0a, 0xe8, 0x4b, 0x6f, 0xb5, 0xe9, 0x36,
    0x1c, 0x29, 0xbd, 0x61, 0x7b, 0x61, 0xe0, 0xc5, 0x63, 0x2c, 0x0d, 0xfa, 0xcc, 0xb0, 0x7b,
    0x39, 0xed, 0xe0, 0x4d, 0xb9, 0xaa, 0xf5, 0xae, 0x95, 0x15, 0xfd, 0x94, 0xba, 0x60, 0xce,
    0x0a, 0x1b, 0x4e, 0x6e, 0x26, 0x63, 0xfc, 0x47, 0x2e, 0x14, 0x99, 0x0b, 0x37, 0xb4, 0xac,
};

}  // namespace

// Made by the compiler, with the same arithmetic as unpackNormal's.
const std::array<float, 1024> kNormalFieldValues = normalFieldTable();

uint32_t packNormal(const CIwFVec3& n)
{
    return normalBits(n.x) | (normalBits(n.y) << 10) | (normalBits(n.z) << 20);
}

void packNormals(const CIwFVec3* normals, size_t count, uint32_t* out)
{
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && std::memcmp(&normals[i], &normals[i - 1], sizeof(CIwFVec3)) == 0) {
            out[i] = out[i - 1];
            continue;
        }
        const CIwFVec3& n = normals[i];
        out[i] = normalBits(n.x) | (normalBits(n.y) << 10) | (normalBits(n.z) << 20);
    }
}

void packUVs(const CIwFVec2* uvs, size_t count, uint32_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = packUV(uvs[i]);
}

CIwFVec3 unpackNormal(uint32_t packed)
{
    return { normalField(packed), normalField(packed >> 10), normalField(packed >> 20) };
}

uint32_t packUV(const CIwFVec2& uv)
{
    const uint32_t u = static_cast<uint32_t>(truncated(uv.x, kUVScale)) & 0xffffu;
    const uint32_t v = static_cast<uint32_t>(truncated(uv.y, kUVScale)) & 0xffffu;
    return u | (v << 16);
}

CIwFVec2 unpackUV(uint32_t packed)
{
    const auto u = static_cast<int16_t>(packed & 0xffffu);
    const auto v = static_cast<int16_t>(packed >> 16);
    return { static_cast<float>(u) / 4095.0f, static_cast<float>(v) / 4095.0f };
}

std::string_view scrambleKey()
{
    return { reinterpret_cast<const char*>(kKey), sizeof kKey };
}

void scramble(char* bytes, size_t length, uint64_t distance, std::string_view key)
{
    scrambleCopy(bytes, bytes, length, distance, key);
}

void scrambleCopy(const char* from, char* to, size_t length, uint64_t distance, std::string_view key)
{
    if (key.empty()) {
        if (from != to)
            std::memmove(to, from, length);
        return;
    }
    const size_t period = key.size();
    size_t k = static_cast<size_t>(distance % period);
    size_t i = 0;
    // A run of sixteen key periods, started at the first byte's key position, meets the bytes of
    // every run of the same length from there on at the same key positions: the bulk is XORed
    // with it run by run. XOR pairs byte with byte, so the bytes are the one-byte walk's.
    constexpr size_t kLongestKey = 256;
    constexpr size_t kPeriods = 16;
    const size_t run = period * kPeriods;
    const auto* source = reinterpret_cast<const unsigned char*>(from);
    auto* target = reinterpret_cast<unsigned char*>(to);
    if (length >= run && period <= kLongestKey) {
        unsigned char mask[kLongestKey * kPeriods];
        for (size_t j = 0, at = k; j < run; ++j) {
            mask[j] = static_cast<unsigned char>(key[at]);
            if (++at == period)
                at = 0;
        }
        // Eight bytes at a time (a run is a multiple of sixteen): each word is read before it is
        // written, so the source may be the target.
        for (; i + run <= length; i += run)
            for (size_t j = 0; j < run; j += 8) {
                uint64_t word, key8;
                std::memcpy(&word, source + i + j, 8);
                std::memcpy(&key8, mask + j, 8);
                word ^= key8;
                std::memcpy(target + i + j, &word, 8);
            }
    }
    for (; i < length; ++i) {
        target[i] = static_cast<unsigned char>(source[i] ^ static_cast<unsigned char>(key[k]));
        if (++k == period)
            k = 0;
    }
}

}  // namespace y3d
