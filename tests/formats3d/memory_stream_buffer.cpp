/*
 * Exercises a stream buffer that reads straight from a string in memory. The first test moves it
 * with a table of offsets and checks the position after each seek, and the second reads through an
 * istream across the end.
 */
#include <gtest/gtest.h>

#include <istream>
#include <limits>

#include "formats3d/reading/MemoryStreamBuffer.h"

// Reads and seeks over bytes in memory behave as over a file of the same bytes: a seek outside
// them fails and leaves the position where it was.
TEST(formats3d_memory_stream_buffer, seeksStayInsideTheBytes)
{
    const std::string text = "0123456789";
    MemoryStreamBuffer buffer(text);
    struct Case {
        std::streamoff offset;
        std::ios_base::seekdir dir;
        std::streamoff expected;  // -1: refused
    };
    // The extreme offsets would overflow if they were added to a position before the range check.
    constexpr std::streamoff kMost = std::numeric_limits<std::streamoff>::max();
    constexpr std::streamoff kLeast = std::numeric_limits<std::streamoff>::min();
    const Case cases[] = {
        { 4, std::ios_base::beg, 4 },   { 10, std::ios_base::beg, 10 }, { 11, std::ios_base::beg, -1 },
        { -1, std::ios_base::beg, -1 }, { -3, std::ios_base::end, 7 },  { 1, std::ios_base::end, -1 },
        { 2, std::ios_base::cur, 6 },   { -5, std::ios_base::cur, -1 }, { kMost, std::ios_base::cur, -1 },
        { kLeast, std::ios_base::end, -1 },
    };
    for (const Case& c : cases) {
        // Each case starts from 4, so 2 from the current position gives 6, and -5 would give -1
        // and is refused.
        buffer.pubseekpos(4, std::ios_base::in);
        const std::streamoff got = buffer.pubseekoff(c.offset, c.dir, std::ios_base::in);
        EXPECT_EQ(got, c.expected) << c.offset << " " << c.dir;
        const std::streamoff now = buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        EXPECT_EQ(now, c.expected < 0 ? 4 : c.expected) << c.offset << " " << c.dir;
    }
    // The buffer is for input, so seeking the output position fails even for offset 0.
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::beg, std::ios_base::out), std::streamoff(-1));
}

TEST(formats3d_memory_stream_buffer, readsCopyTheBytesAndStopAtTheEnd)
{
    const std::string text = "abcdefgh";
    MemoryStreamBuffer buffer(text);
    std::istream in(&buffer);
    char got[16] = {};
    in.seekg(3);
    in.read(got, 16);
    // Eight bytes less the three skipped leaves five, although 16 were asked for.
    EXPECT_EQ(in.gcount(), 5);
    EXPECT_EQ(std::string(got, 5), "defgh");
    EXPECT_TRUE(in.eof());
    // The short read also set failbit, and with that set the next seekg would do nothing.
    in.clear();
    in.seekg(-2, std::ios::end);
    EXPECT_EQ(in.get(), 'g');
    EXPECT_EQ(in.tellg(), std::streamoff(7));
    // Comparing pointers, not contents, shows that the buffer refers to the caller's string and
    // makes no copy, so the string must outlive it.
    EXPECT_EQ(buffer.bytes().data(), text.data());
}
