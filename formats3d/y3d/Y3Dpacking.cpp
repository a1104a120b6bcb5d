#include "formats3d/y3d/Y3Dpacking.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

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

// Scrambling works on runs of this many periods of the key: 32 periods of the file's 75-byte key
// are 75 words of 32 bytes, so a run leaves no bytes over for a narrower loop.
constexpr size_t kRunPeriods = 32;
constexpr size_t kLongestKey = 256;

constexpr std::array<unsigned char, sizeof kKey * (kRunPeriods + 1)> repeatedKey()
{
    std::array<unsigned char, sizeof kKey * (kRunPeriods + 1)> bytes {};
    for (size_t j = 0; j < bytes.size(); ++j)
        bytes[j] = kKey[j % sizeof kKey];
    return bytes;
}

constexpr auto kRepeatedKey = repeatedKey();

// target = source XOR mask, a piece of Piece's size at a time; each piece is read before it is
// written, so the source may be the target.
template <typename Piece>
inline void xorPieces(const unsigned char* source, const unsigned char* mask, unsigned char* target, size_t length)
{
    size_t j = 0;
    for (; j + sizeof(Piece) <= length; j += sizeof(Piece)) {
        Piece word, key;
        std::memcpy(&word, source + j, sizeof word);
        std::memcpy(&key, mask + j, sizeof key);
        word ^= key;
        std::memcpy(target + j, &word, sizeof word);
    }
    for (; j < length; ++j)
        target[j] = static_cast<unsigned char>(source[j] ^ mask[j]);
}

typedef unsigned char NarrowPiece __attribute__((vector_size(16)));
typedef unsigned char WidePiece __attribute__((vector_size(32)));

// The same with the 32-byte registers of processors that have them: the scrambled arrays run to
// tens of megabytes, and half as many instructions keep more of the memory's reads in flight.
__attribute__((target("avx2"))) void xorWide(const unsigned char* source, const unsigned char* mask,
                                             unsigned char* target, size_t length)
{
    xorPieces<WidePiece>(source, mask, target, length);
}

void xorNarrow(const unsigned char* source, const unsigned char* mask, unsigned char* target, size_t length)
{
    xorPieces<NarrowPiece>(source, mask, target, length);
}

using XorFunction = void (*)(const unsigned char*, const unsigned char*, unsigned char*, size_t);

XorFunction xorWith()
{
    static const XorFunction chosen = __builtin_cpu_supports("avx2") ? xorWide : xorNarrow;
    return chosen;
}

// Scrambled output at least this long (a whole array of a large mesh, written into a stream in
// memory) goes around the caches: it is far larger than they are, and a line written whole
// without being read first costs half the memory traffic of an ordinary store.
constexpr size_t kStreamingBytes = size_t(1) << 20;

// target = source XOR mask run by run, each run of `run` bytes XORed with mask[0, run), with
// streaming stores. target must be aligned to the stores' width and run a multiple of it; the
// bytes are all in memory when they return. Streaming stores are not ordered with the stores
// that follow them, hence the fence before the bytes are handed on.
__attribute__((target("avx2"))) void xorStreamingWide(const unsigned char* source, const unsigned char* mask,
                                                      unsigned char* target, size_t length, size_t run)
{
    for (size_t i = 0; i < length; i += run) {
        const size_t n = std::min(run, length - i);
        size_t j = 0;
        for (; j + 32 <= n; j += 32) {
            const __m256i word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + j));
            const __m256i key = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + j));
            _mm256_stream_si256(reinterpret_cast<__m256i*>(target + i + j), _mm256_xor_si256(word, key));
        }
        for (; j < n; ++j)
            target[i + j] = static_cast<unsigned char>(source[i + j] ^ mask[j]);
    }
    _mm_sfence();
}

void xorStreamingNarrow(const unsigned char* source, const unsigned char* mask, unsigned char* target, size_t length,
                        size_t run)
{
    for (size_t i = 0; i < length; i += run) {
        const size_t n = std::min(run, length - i);
        size_t j = 0;
        for (; j + 16 <= n; j += 16) {
            const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + j));
            const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + j));
            _mm_stream_si128(reinterpret_cast<__m128i*>(target + i + j), _mm_xor_si128(word, key));
        }
        for (; j < n; ++j)
            target[i + j] = static_cast<unsigned char>(source[i + j] ^ mask[j]);
    }
    _mm_sfence();
}

using XorStreamingFunction = void (*)(const unsigned char*, const unsigned char*, unsigned char*, size_t, size_t);

XorStreamingFunction xorStreamingWith()
{
    static const XorStreamingFunction chosen =
        __builtin_cpu_supports("avx2") ? xorStreamingWide : xorStreamingNarrow;
    return chosen;
}

// Runs of words tested between the tests of whether anything was found.
constexpr size_t kTestRun = 16384;

// Whether no float of length bytes (a multiple of 4) has all its exponent bits set, as the floats
// that are not finite have: Words of them at a time, the answers gathered without a branch per
// word.
template <typename Words>
inline bool finiteWords(const unsigned char* bytes, size_t length)
{
    constexpr uint32_t kExponent = 0x7f800000u;
    size_t at = 0;
    while (at + sizeof(Words) <= length) {
        const size_t end = std::min(length, at + kTestRun);
        Words found {};
        for (; at + sizeof(Words) <= end; at += sizeof(Words)) {
            Words word;
            std::memcpy(&word, bytes + at, sizeof word);
            found |= (Words)((word & kExponent) == kExponent);
        }
        Words none {};
        if (std::memcmp(&found, &none, sizeof found) != 0)
            return false;
    }
    for (; at + 4 <= length; at += 4) {
        uint32_t bits;
        std::memcpy(&bits, bytes + at, 4);
        if ((bits & kExponent) == kExponent)
            return false;
    }
    return true;
}

// The largest of count words, Words of them at a time.
template <typename Words>
inline uint32_t largestWord(const uint32_t* values, size_t count)
{
    constexpr size_t kLanes = sizeof(Words) / sizeof(uint32_t);
    Words top {};
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Words word;
        std::memcpy(&word, values + i, sizeof word);
        top = word > top ? word : top;
    }
    uint32_t largest = 0;
    for (size_t lane = 0; lane < kLanes; ++lane)
        largest = std::max(largest, uint32_t(top[lane]));
    for (; i < count; ++i)
        largest = std::max(largest, values[i]);
    return largest;
}

typedef uint32_t NarrowWords __attribute__((vector_size(16)));
typedef uint32_t WideWords __attribute__((vector_size(32)));

__attribute__((target("avx2"))) bool finiteWide(const unsigned char* bytes, size_t length)
{
    return finiteWords<WideWords>(bytes, length);
}

bool finiteNarrow(const unsigned char* bytes, size_t length)
{
    return finiteWords<NarrowWords>(bytes, length);
}

__attribute__((target("avx2"))) uint32_t largestWide(const uint32_t* values, size_t count)
{
    return largestWord<WideWords>(values, count);
}

uint32_t largestNarrow(const uint32_t* values, size_t count)
{
    return largestWord<NarrowWords>(values, count);
}

// bytes ^= mask over whole 32-bit words, each word also handed to measure as it is written: Words
// of them at a time, then the words left one by one.
template <typename Words, typename Measure>
inline void xorMeasured(unsigned char* bytes, const unsigned char* mask, size_t length, Measure& measure)
{
    size_t j = 0;
    for (; j + sizeof(Words) <= length; j += sizeof(Words)) {
        Words word, key;
        std::memcpy(&word, bytes + j, sizeof word);
        std::memcpy(&key, mask + j, sizeof key);
        word ^= key;
        std::memcpy(bytes + j, &word, sizeof word);
        measure.add(word);
    }
    for (; j + 4 <= length; j += 4) {
        uint32_t word, key;
        std::memcpy(&word, bytes + j, sizeof word);
        std::memcpy(&key, mask + j, sizeof key);
        word ^= key;
        std::memcpy(bytes + j, &word, sizeof word);
        measure.addOne(word);
    }
}

// The largest word seen, lane by lane until the end.
template <typename Words>
struct LargestOf {
    Words top {};
    uint32_t largest = 0;
    void add(Words word) { top = word > top ? word : top; }
    void addOne(uint32_t word) { largest = std::max(largest, word); }
    uint32_t result() const
    {
        uint32_t all = largest;
        for (size_t lane = 0; lane < sizeof(Words) / sizeof(uint32_t); ++lane)
            all = std::max(all, uint32_t(top[lane]));
        return all;
    }
};

// Whether a word seen has every exponent bit set, as the floats that are not finite have.
template <typename Words>
struct NotFiniteOf {
    static constexpr uint32_t kExponent = 0x7f800000u;
    Words found {};
    bool foundOne = false;
    void add(Words word) { found |= (Words)((word & kExponent) == kExponent); }
    void addOne(uint32_t word) { foundOne = foundOne || (word & kExponent) == kExponent; }
    bool result() const
    {
        Words none {};
        return foundOne || std::memcmp(&found, &none, sizeof found) != 0;
    }
};

// scramble with the file's key, run by run as scrambleCopy does (every run meets the key at the
// same positions), each word measured.
template <typename Words, typename Measure>
inline void scrambleMeasured(char* bytes, size_t length, uint64_t distance, Measure& measure)
{
    const size_t k = static_cast<size_t>(distance % sizeof kKey);
    constexpr size_t run = sizeof kKey * kRunPeriods;
    auto* target = reinterpret_cast<unsigned char*>(bytes);
    for (size_t i = 0; i < length; i += run)
        xorMeasured<Words>(target + i, kRepeatedKey.data() + k, std::min(run, length - i), measure);
}

__attribute__((target("avx2"))) uint32_t scrambleLargestWide(char* bytes, size_t length, uint64_t distance)
{
    LargestOf<WideWords> measure;
    scrambleMeasured<WideWords>(bytes, length, distance, measure);
    return measure.result();
}

uint32_t scrambleLargestNarrow(char* bytes, size_t length, uint64_t distance)
{
    LargestOf<NarrowWords> measure;
    scrambleMeasured<NarrowWords>(bytes, length, distance, measure);
    return measure.result();
}

__attribute__((target("avx2"))) bool scrambleFiniteWide(char* bytes, size_t length, uint64_t distance)
{
    NotFiniteOf<WideWords> measure;
    scrambleMeasured<WideWords>(bytes, length, distance, measure);
    return !measure.result();
}

bool scrambleFiniteNarrow(char* bytes, size_t length, uint64_t distance)
{
    NotFiniteOf<NarrowWords> measure;
    scrambleMeasured<NarrowWords>(bytes, length, distance, measure);
    return !measure.result();
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

}  // namespace

// Made by the compiler, with the same arithmetic as unpackNormal's.
const std::array<float, 1024> kNormalFieldValues = normalFieldTable();

uint32_t packNormal(const CIwFVec3& n)
{
    return normalBits(n.x) | (normalBits(n.y) << 10) | (normalBits(n.z) << 20);
}

void packNormals(const CIwFVec3* normals, size_t count, uint32_t* out)
{
    uint32_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || std::memcmp(&normals[i], &normals[i - 1], sizeof(CIwFVec3)) != 0) {
            const CIwFVec3& n = normals[i];
            previous = normalBits(n.x) | (normalBits(n.y) << 10) | (normalBits(n.z) << 20);
        }
        out[i] = previous;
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

bool allFinite(const CIwFVec3* values, size_t count)
{
    static_assert(sizeof(CIwFVec3) == 3 * sizeof(float));
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    const size_t length = count * sizeof(CIwFVec3);
    return haveAvx2() ? finiteWide(bytes, length) : finiteNarrow(bytes, length);
}

uint32_t largestIndex(const uint32_t* values, size_t count)
{
    return haveAvx2() ? largestWide(values, count) : largestNarrow(values, count);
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

uint32_t scrambleLargest(char* bytes, size_t length, uint64_t distance)
{
    return haveAvx2() ? scrambleLargestWide(bytes, length, distance) : scrambleLargestNarrow(bytes, length, distance);
}

bool scrambleFinite(char* bytes, size_t length, uint64_t distance)
{
    return haveAvx2() ? scrambleFiniteWide(bytes, length, distance) : scrambleFiniteNarrow(bytes, length, distance);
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
    const size_t k = static_cast<size_t>(distance % period);
    const auto* source = reinterpret_cast<const unsigned char*>(from);
    auto* target = reinterpret_cast<unsigned char*>(to);
    if (period > kLongestKey) {
        for (size_t i = 0, at = k; i < length; ++i) {
            target[i] = static_cast<unsigned char>(source[i] ^ static_cast<unsigned char>(key[at]));
            if (++at == period)
                at = 0;
        }
        return;
    }
    // A run of kRunPeriods key periods, started at the first byte's key position, meets the
    // bytes of every run of the same length from there on at the same key positions: the key
    // repeated once more than that holds the run's mask for any start, so the bytes are XORed
    // with it run by run. The file's own key has its repetition made once, by the compiler.
    unsigned char built[kLongestKey * (kRunPeriods + 1)];
    const unsigned char* repeated = kRepeatedKey.data();
    if (key != scrambleKey()) {
        for (size_t j = 0; j < period * (kRunPeriods + 1); ++j)
            built[j] = static_cast<unsigned char>(key[j % period]);
        repeated = built;
    }
    const size_t run = period * kRunPeriods;
    const XorFunction xorRun = xorWith();
    if (length >= kStreamingBytes && from != to) {
        // The bytes up to the first aligned place of the target the ordinary way, the rest
        // streamed from there: a run is a whole number of wide words, so every run after the
        // first starts aligned too.
        const size_t head = static_cast<size_t>(-reinterpret_cast<uintptr_t>(target) & 31u);
        xorRun(source, repeated + k, target, head);
        const size_t at = (k + head) % period;
        xorStreamingWith()(source + head, repeated + at, target + head, length - head, run);
        return;
    }
    for (size_t i = 0; i < length; i += run)
        xorRun(source + i, repeated + k, target + i, std::min(run, length - i));
}

}  // namespace y3d
