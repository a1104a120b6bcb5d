#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/MappedFile.h"
#include "tests/support/TempDir.h"

namespace {

// Bytes that tell every position apart, so a copy from the wrong place shows.
std::string countingBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    return bytes;
}

std::string readAt(const platform::MappedFile& file, uint64_t offset, size_t count)
{
    std::string target(count, '\x55');
    target.resize(file.readAt(offset, target.data(), count));
    return target;
}

}  // namespace

// readAt gives the bytes bytes() shows at the same place, however the file was opened, and stops
// where the file ends.
TEST(platform_mapped_file, readAtCopiesWhatTheMappingShows)
{
    t3dtest::TempDir dir;
    const std::string bytes = countingBytes(300'001);
    const std::string path = dir.write("model.bin", bytes);
    struct Stretch {
        uint64_t offset;
        size_t count;
        size_t expected;
    };
    const Stretch stretches[] = {
        { 0, 300'001, 300'001 }, { 0, 1, 1 },           { 4095, 4098, 4098 },   { 299'990, 11, 11 },
        { 299'990, 64, 11 },     { 300'001, 10, 0 },    { 1'000'000, 10, 0 },   { 12'345, 0, 0 },
    };
    for (bool mapAhead : { true, false }) {
        platform::MappedFile file;
        ASSERT_TRUE(file.open(path, mapAhead));
        ASSERT_EQ(file.bytes(), bytes);
        for (const Stretch& s : stretches) {
            const std::string got = readAt(file, s.offset, s.count);
            ASSERT_EQ(got.size(), s.expected) << mapAhead << " at " << s.offset << " of " << s.count;
            EXPECT_EQ(got, bytes.substr(std::min<size_t>(s.offset, bytes.size()), s.expected))
                << mapAhead << " at " << s.offset;
        }
    }
}

// A file that cannot be mapped is read into memory, and readAt copies from there.
TEST(platform_mapped_file, aPipeIsReadIntoMemoryAndReadAtStillWorks)
{
    t3dtest::TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = countingBytes(100'000);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        FILE* out = std::fopen(fifo.c_str(), "wb");
        const bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out)
            std::fclose(out);
        ::_exit(ok ? 0 : 1);
    }
    platform::MappedFile file;
    ASSERT_TRUE(file.open(fifo, false));
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_EQ(file.bytes(), bytes);
    EXPECT_EQ(readAt(file, 99'000, 5000), bytes.substr(99'000));
}

// A file cut short by another program after it was opened gives fewer bytes where it now ends,
// not a fault, and not bytes of the old length.
TEST(platform_mapped_file, aFileCutShortAfterOpeningReadsShort)
{
    t3dtest::TempDir dir;
    const std::string bytes = countingBytes(200'000);
    const std::string path = dir.write("model.bin", bytes);
    platform::MappedFile file;
    ASSERT_TRUE(file.open(path, false));
    ASSERT_EQ(::truncate(path.c_str(), 150'000), 0);
    EXPECT_EQ(readAt(file, 140'000, 20'000), bytes.substr(140'000, 10'000));
    EXPECT_EQ(readAt(file, 160'000, 100), "");
}
