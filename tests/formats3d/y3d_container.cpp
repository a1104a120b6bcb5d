#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "formats3d/y3d/Y3Dpacking.h"
#include "tests/formats3d/Y3dTestSupport.h"

using namespace y3dtest;

namespace {

// Writes a material block (a padded string first) and returns its bytes.
std::string materialBytes(const std::string& name)
{
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    BinaryOutputStream out(stream);
    SR3Dmaterial material;
    material.name = name;
    Y3Dfile().exportMaterial(out, material);
    return stream.str();
}

}  // namespace

TEST(formats3d_y3d_container, paddedStringsAlwaysEndInOneToFourZeros)
{
    struct Case {
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        { "", i32(4) + std::string(4, '\0') },
        { "abc", i32(4) + "abc" + std::string(1, '\0') },
        { "abcd", i32(8) + "abcd" + std::string(4, '\0') },
        { "Tags:", i32(8) + "Tags:" + std::string(3, '\0') },
    };
    for (const Case& c : cases) {
        const std::string bytes = materialBytes(c.text);
        // "MMAT", size, then the name as the first field.
        EXPECT_EQ(bytes.substr(8, c.stored.size()), c.stored) << "text '" << c.text << "'";
    }
}

TEST(formats3d_y3d_container, blockSizeCountsFromTheSizeField)
{
    const std::string bytes = materialBytes("");
    // Payload: 8 (empty name) + 5 x 4 + 4 + 8 (empty texture name) = 40; size = 44; total 48.
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes.substr(0, 4), "MMAT");
    EXPECT_EQ(bytes.substr(4, 4), i32(44));
}

TEST(formats3d_y3d_container, probeHitGivesBlockEndAndMissRewindsToTheFoundTag)
{
    const std::string data = block("AAAA", std::string(12, 'x')) + block("BBBB", "");
    std::istringstream stream(data);
    BinaryInputStream in(stream);
    Y3Dfile file;
    uint64_t end = 0;
    ASSERT_TRUE(file.nextTag("AAAA", in, end, false));
    EXPECT_EQ(end, 20u);  // a 12-byte payload has size 16; the next block begins 20 bytes after the tag
    stream.seekg(std::streamoff(end));

    // The required miss reports the end the variable held from its previous probe.
    EXPECT_FALSE(file.nextTag("CCCC", in, end, false));
    ASSERT_EQ(file.errors.size(), 1u);
    EXPECT_EQ(file.errors[0], "ERROR: Expected tag 'CCCC' not found! (skip to 20)");
    EXPECT_EQ(end, 20u);
    stream.seekg(std::streamoff(end));
    EXPECT_FALSE(file.nextTag("DDDD", in, end, true));
    EXPECT_EQ(file.errors.size(), 1u);
    EXPECT_EQ(file.log.back(), "Optional tag 'DDDD' not found");
    stream.seekg(std::streamoff(end));
    EXPECT_TRUE(file.nextTag("BBBB", in, end, false));

    EXPECT_EQ(file.log.front(), "File: '' (Version )");
    EXPECT_EQ(file.log[1], "TAG: AAAA,16,8");
}

TEST(formats3d_y3d_container, blockSizeBelowFourStopsTheReader)
{
    // Size 0 would make the block end 4 bytes before its own payload: walking would never end.
    const std::string data = std::string("AAAA") + i32(0) + "AAAA" + i32(0);
    std::istringstream stream(data);
    BinaryInputStream in(stream);
    Y3Dfile file;
    uint64_t end = 0;
    EXPECT_FALSE(file.nextTag("AAAA", in, end, false));
    EXPECT_FALSE(in.good());
    ASSERT_EQ(file.errors.size(), 1u);
    EXPECT_EQ(file.errors[0], "ERROR: Block 'AAAA' has an invalid size (0)");
}

TEST(formats3d_y3d_container, findBlockWalksSizesAndRestoresOnMiss)
{
    const std::string data = block("AAAA", "1234") + block("BBBB", "12345678") + block("CCCC", "");
    std::istringstream stream(data);
    BinaryInputStream in(stream);
    Y3Dfile file;
    uint32_t size = 0;
    ASSERT_TRUE(file.findBlock(in, "BBBB", size));
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(stream.tellg(), std::streamoff(20));
    stream.seekg(0);
    EXPECT_FALSE(file.findBlock(in, "ZZZZ", size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(stream.tellg(), std::streamoff(0));
}

TEST(formats3d_y3d_container, packedNormalsKeepTenBitsPerComponent)
{
    const uint32_t packed = y3d::packNormal({ 1.0f, 0.0f, -1.0f });
    EXPECT_EQ(packed & 0x3ffu, 511u);
    EXPECT_EQ((packed >> 10) & 0x3ffu, 0u);
    EXPECT_EQ((packed >> 20) & 0x3ffu, 513u);
    EXPECT_EQ(packed >> 30, 0u);
    const CIwFVec3 n = y3d::unpackNormal(packed);
    EXPECT_FLOAT_EQ(n.x, 0.99807733f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, -0.99807733f);
}

// Reopening and saving a scene must not move its normals and texture coordinates: every value a
// reader can produce packs to the bits it came from.
TEST(formats3d_y3d_container, valuesReadBackPackToTheSameBits)
{
    for (int32_t s = -511; s <= 511; ++s) {
        const uint32_t field = uint32_t(s) & 0x3ffu;
        const uint32_t packed = field | (((field + 7) & 0x3ffu) << 10) | (((field + 300) & 0x3ffu) << 20);
        if (((packed >> 10) & 0x3ffu) == 512u || ((packed >> 20) & 0x3ffu) == 512u)
            continue;  // -512 is never written: a component of -1 packs to -511
        ASSERT_EQ(y3d::packNormal(y3d::unpackNormal(packed)), packed) << s;
    }
    for (uint32_t half = 0; half <= 0xffffu; ++half) {
        const uint32_t packed = half | ((0xffffu - half) << 16);
        ASSERT_EQ(y3d::packUV(y3d::unpackUV(packed)), packed) << half;
    }
    // Unit and near-unit components stay inside the field instead of wrapping to the other sign.
    EXPECT_EQ(y3d::packNormal({ 1.00001f, -1.00001f, 0.0f }), 511u | (513u << 10));
}

TEST(formats3d_y3d_container, packedTextureCoordinatesAreSixteenBitHalves)
{
    struct Case {
        CIwFVec2 uv;
        uint32_t packed;
        CIwFVec2 back;
    };
    const Case cases[] = {
        { { 0.5f, 1.0f }, 2047u | (4095u << 16), { 0.49987790f, 1.0f } },
        { { -0.25f, 0.75f }, 64513u | (3071u << 16), { -0.24981685f, 0.74993896f } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(y3d::packUV(c.uv), c.packed);
        const CIwFVec2 back = y3d::unpackUV(c.packed);
        EXPECT_FLOAT_EQ(back.x, c.back.x);
        EXPECT_FLOAT_EQ(back.y, c.back.y);
    }
}

TEST(formats3d_y3d_container, scramblingIsItsOwnInverseAtAnyChunkBoundary)
{
    std::string data(300, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    std::string scrambled = data;
    // In two pieces, the second starting mid-key, as the writer's chunks do.
    y3d::scramble(scrambled.data(), 100, 0);
    y3d::scramble(scrambled.data() + 100, 200, 100);
    EXPECT_NE(scrambled, data);
    EXPECT_EQ(y3d::scrambleKey().size(), 75u);
    y3d::scramble(scrambled.data(), scrambled.size(), 0);
    EXPECT_EQ(scrambled, data);
}

// Whole arrays of normals are unpacked through a table of the field values: every field gives
// the bits of the one-normal decoding.
TEST(formats3d_y3d_container, normalTableGivesTheFieldsOfTheOneNormalDecoding)
{
    for (uint32_t field = 0; field < 1024; ++field) {
        const uint32_t packed = field | ((1023u - field) << 10) | (((field * 37u) & 1023u) << 20);
        const CIwFVec3 one = y3d::unpackNormal(packed);
        const CIwFVec3 table = y3d::NormalUnpacker()(packed);
        EXPECT_EQ(std::memcmp(&one, &table, sizeof one), 0) << "field " << field;
    }
}

// Scrambling works on words where it can: every length, and every starting distance into the
// key, gives the bytes of the plain one-byte walk along the key.
TEST(formats3d_y3d_container, scramblingGivesTheBytesOfTheOneByteWalk)
{
    const std::string_view key = y3d::scrambleKey();
    std::string data(4000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 13 + 5);
    for (size_t length : { size_t(0), size_t(1), size_t(7), size_t(8), size_t(15), size_t(16), size_t(17),
                           size_t(75), size_t(151), size_t(699), size_t(1199), size_t(1200), size_t(1201),
                           size_t(2437), size_t(3999) }) {
        for (uint64_t distance : { uint64_t(0), uint64_t(1), uint64_t(67), uint64_t(74), uint64_t(75),
                                   uint64_t(1000003) }) {
            std::string expected = data.substr(1, length);
            for (size_t i = 0; i < length; ++i)
                expected[i] = char(expected[i] ^ key[(distance + i) % key.size()]);
            std::string got = data.substr(1, length);
            y3d::scramble(got.data(), got.size(), distance);
            EXPECT_EQ(got, expected) << "length " << length << ", distance " << distance;
        }
    }
}

// Long stretches copied into another buffer (a whole array written into a stream in memory) take
// a way of their own from the first aligned byte of the target on: every start of the target
// and every distance into the key gives the bytes of the one-byte walk, the last ones included.
TEST(formats3d_y3d_container, longScrambledCopiesGiveTheBytesOfTheOneByteWalk)
{
    const std::string_view key = y3d::scrambleKey();
    const size_t longest = (size_t(3) << 20) + 37;
    std::vector<char> data(longest);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 131 + (i >> 9));
    std::vector<char> target(longest + 64);
    for (const size_t length : { size_t(1) << 20, (size_t(1) << 20) + 2437, longest }) {
        for (const uint64_t distance : { uint64_t(0), uint64_t(1), uint64_t(74), uint64_t(1000003) }) {
            std::vector<char> expected(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
            for (size_t i = 0; i < length; ++i)
                expected[i] = char(expected[i] ^ key[(distance + i) % key.size()]);
            for (const size_t offset : { size_t(0), size_t(1), size_t(7), size_t(16), size_t(31), size_t(32) }) {
                std::fill(target.begin(), target.end(), char(0x5a));
                y3d::scrambleCopy(data.data(), target.data() + offset, length, distance);
                EXPECT_EQ(std::memcmp(target.data() + offset, expected.data(), length), 0)
                    << "length " << length << ", distance " << distance << ", offset " << offset;
                // Nothing is written past the end.
                EXPECT_EQ(target[offset + length], char(0x5a)) << length << " " << distance << " " << offset;
            }
        }
    }
}

// The wide-word checks give the answer of a value-by-value walk for every length around their
// word sizes and every place of the value that decides it, the unaligned start included.
TEST(formats3d_y3d_container, wideChecksAgreeWithAWalkAtEveryPlace)
{
    const float kNotFinite[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN() };
    for (size_t count = 0; count <= 24; ++count) {
        std::vector<CIwFVec3> verts(count + 1);
        for (size_t i = 0; i < verts.size(); ++i)
            verts[i] = { float(i), -3.0e38f, 1.0e-40f };  // large and subnormal values are finite
        const CIwFVec3* from = verts.data() + 1;  // a start off the wide words' alignment
        EXPECT_TRUE(y3d::allFinite(from, count)) << count;
        for (size_t place = 0; place < count * 3; ++place)
            for (const float bad : kNotFinite) {
                std::vector<CIwFVec3> spoiled = verts;
                reinterpret_cast<float*>(spoiled.data() + 1)[place] = bad;
                EXPECT_FALSE(y3d::allFinite(spoiled.data() + 1, count)) << count << " " << place;
            }
        // A value before the start does not count.
        verts[0].x = kNotFinite[2];
        EXPECT_TRUE(y3d::allFinite(from, count)) << count;
    }

    for (size_t count = 0; count <= 40; ++count) {
        std::vector<uint32_t> indices(count + 1, 7);
        EXPECT_EQ(y3d::largestIndex(indices.data() + 1, count), count ? 7u : 0u);
        for (size_t place = 0; place < count; ++place)
            for (const uint32_t top : { 8u, 0x80000000u, 0xffffffffu }) {
                std::vector<uint32_t> raised = indices;
                raised[place + 1] = top;
                EXPECT_EQ(y3d::largestIndex(raised.data() + 1, count), top) << count << " " << place;
            }
    }
}

// Descrambling that measures the words as it writes them gives the bytes of the plain
// descrambling and the answer of the separate checks over them, for lengths around the wide words
// and the key's runs, every distance into the key, and the deciding word at every place.
TEST(formats3d_y3d_container, measuredDescramblingAgreesWithDescramblingThenChecking)
{
    const std::string_view key = y3d::scrambleKey();
    // A stored word that descrambles to `value` at word `place` of a stretch `distance` into the key.
    auto storedWord = [&key](uint32_t value, size_t place, uint64_t distance) {
        unsigned char bytes[4];
        std::memcpy(bytes, &value, 4);
        for (size_t b = 0; b < 4; ++b)
            bytes[b] = static_cast<unsigned char>(bytes[b] ^ key[(distance + place * 4 + b) % key.size()]);
        uint32_t stored;
        std::memcpy(&stored, bytes, 4);
        return stored;
    };
    uint32_t infinity, nan;
    const float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&infinity, &kInf, 4);
    std::memcpy(&nan, &kNaN, 4);
    for (const size_t words : { size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(17), size_t(599),
                                size_t(600), size_t(601), size_t(1213) }) {
        for (const uint64_t distance : { uint64_t(0), uint64_t(3), uint64_t(74), uint64_t(75), uint64_t(1000003) }) {
            // Finite floats, read as indices below every deciding word but 0, which decides nothing.
            std::vector<uint32_t> plain(words + 1);
            for (size_t i = 0; i < plain.size(); ++i)
                plain[i] = (i % 3 == 0) ? 0x7f7fffffu : uint32_t(i * 2654435761u) & 0x7effffffu;
            std::vector<size_t> places = { 0, words / 2, words ? words - 1 : 0 };
            for (size_t place = 0; place < std::min<size_t>(words, 40); ++place)
                places.push_back(place);
            for (const size_t place : places) {
                for (const uint32_t deciding : { 0u, infinity, nan, 0xff800000u, 0xfffffff0u }) {
                    // One word before the stretch that must not count.
                    std::vector<uint32_t> values = plain;
                    values[0] = deciding;
                    if (words != 0)
                        values[place + 1] = deciding;
                    std::vector<uint32_t> stored(values.size());
                    for (size_t i = 1; i < values.size(); ++i)
                        stored[i] = storedWord(values[i], i - 1, distance);
                    const size_t length = words * 4;
                    char* const bytes = reinterpret_cast<char*>(stored.data() + 1);

                    std::vector<uint32_t> byLargest = stored, byFinite = stored;
                    const uint32_t largest =
                        y3d::scrambleLargest(reinterpret_cast<char*>(byLargest.data() + 1), length, distance);
                    const bool finite =
                        y3d::scrambleFinite(reinterpret_cast<char*>(byFinite.data() + 1), length, distance);
                    y3d::scramble(bytes, length, distance);
                    const std::string what = std::to_string(words) + " words, distance " + std::to_string(distance)
                        + ", place " + std::to_string(place) + ", word " + std::to_string(deciding);
                    ASSERT_EQ(byLargest, stored) << what;
                    ASSERT_EQ(byFinite, stored) << what;
                    EXPECT_EQ(largest, y3d::largestIndex(stored.data() + 1, words)) << what;
                    EXPECT_EQ(largest, words ? *std::max_element(values.begin() + 1, values.end()) : 0u) << what;
                    const bool expectFinite = words == 0 || (deciding & 0x7f800000u) != 0x7f800000u;
                    EXPECT_EQ(finite, expectFinite) << what;
                }
            }
        }
    }
}
