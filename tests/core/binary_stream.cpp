/*
 * Checks the byte layout and the failure behaviour of the binary streams and of the records
 * written through them. A record is its 16-bit class id followed by its own fields, low byte
 * first, with nothing marking where a field starts, so reading must mirror writing exactly.
 * Strings and containers start with a 32-bit length or count. Most read tests feed cut-off or
 * false input and check both the stream's fail state and what is left in the target, which differs
 * between strings and containers.
 */
#include "core/BinaryStream.h"

#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Copies by range, so zero bytes inside the data survive.
std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// A small record: a float and a 16-bit number after its class id.
struct Sample : BinarySerializable {
    float f = 0;
    uint16_t n = 0;
    bool serializeInternal(BinaryOutputStream& out) override
    {
        out.write(f);
        out.write(n);
        return true;
    }
    // Reads in the order of serializeInternal. The stream's state is the result, so a record cut
    // short reports failure.
    bool deserializeInternal(BinaryInputStream& in) override
    {
        in.read(f);
        in.read(n);
        return in.good();
    }
    uint16_t getClassId() override { return 1003; }
};

// An input that cannot seek, like a pipe or a decompressing reader.
class ForwardOnlyBuffer : public std::streambuf {
public:
    // The get area must point into the member, since the parameter has been moved from and dies
    // with the constructor. No seek function is overridden, so the base class versions report
    // failure.
    explicit ForwardOnlyBuffer(std::string data) : m_data(std::move(data))
    {
        setg(m_data.data(), m_data.data(), m_data.data() + m_data.size());
    }

private:
    std::string m_data;
};

}  // namespace

TEST(core_binary_stream, writesClassIdThenLittleEndianFields)
{
    std::ostringstream os;
    BinaryOutputStream out(os);
    Sample s;
    s.f = 1.0f;
    s.n = 0x0102;
    ASSERT_TRUE(s.serialize(out));
    out.writeString("hi");
    // Id 1003 is 0x03EB and is stored as EB 03; 1.0f is 0x3F800000. The string follows as length 2
    // and its characters, without a terminator.
    EXPECT_EQ(bytesOf(os.str()),
        (Bytes { 0xEB, 0x03, 0x00, 0x00, 0x80, 0x3F, 0x02, 0x01, 0x02, 0x00, 0x00, 0x00, 'h', 'i' }));

    std::istringstream is(os.str());
    BinaryInputStream in(is);
    Sample back;
    ASSERT_TRUE(back.deserialize(in));
    EXPECT_EQ(back.f, 1.0f);
    EXPECT_EQ(back.n, 0x0102);
    std::string str;
    in.readClean(str);
    EXPECT_EQ(str, "hi");
}

TEST(core_binary_stream, wrongClassIdFailsWithoutReadingFurther)
{
    // The id here is 0x03EA, 1002 instead of 1003, so the fields are not touched and n keeps its
    // 7.
    std::istringstream is(text({ 0xEA, 0x03, 0x00, 0x00, 0x80, 0x3F, 0x02, 0x01 }));
    BinaryInputStream in(is);
    Sample s;
    s.n = 7;
    EXPECT_FALSE(s.deserialize(in));
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(s.n, 7);

    // In a container the bad element is still appended and the loop ends at the next one.
    std::istringstream two(text({ 0x02, 0, 0, 0, 0xEA, 0x03, 1, 2, 3, 4, 5, 6, 0xEB, 0x03, 1, 2, 3, 4, 5, 6 }));
    BinaryInputStream in2(two);
    // Three old elements go in and one comes out, so the container is cleared before reading.
    std::vector<Sample> samples { Sample {}, Sample {}, Sample {} };
    in2.readSerializableContainer(samples);
    EXPECT_EQ(samples.size(), 1u);
    EXPECT_TRUE(two.fail());
}

TEST(core_binary_stream, shortContainerKeepsTheElementsRead)
{
    // Three values are announced but only five bytes follow: the first four make 0x44332211, and
    // the lone 0x55 is not kept as a partial value.
    std::istringstream is(text({ 0x03, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55 }));
    BinaryInputStream in(is);
    std::vector<uint32_t> values { 9, 9, 9, 9 };
    in.readContainer(values);
    EXPECT_EQ(values, std::vector<uint32_t> { 0x44332211u });
    EXPECT_TRUE(is.fail());

    std::istringstream empty("\x01");
    BinaryInputStream in2(empty);
    in2.readContainer(values);
    EXPECT_TRUE(values.empty()) << "an unreadable count empties the container";
}

TEST(core_binary_stream, readCleanTrustsNoLength)
{
    struct Case {
        Bytes bytes;
        bool fails;
        const char* result;
    };
    // The string ends at the first zero byte. A length of zero or below leaves the target as it
    // was without failing the stream, so a caller who wants an empty string must clear it first.
    const Case cases[] = {
        { { 5, 0, 0, 0, 'a', 'b', 0, 'c', 'd' }, false, "ab" },
        { { 0, 0, 0, 0 }, false, "old" },
        { { 0xFF, 0xFF, 0xFF, 0xFF }, false, "old" },              // -1: nothing more is read
        { { 0xFF, 0xFF, 0xFF, 0x7F, 'x', 'y', 'z' }, true, "old" }, // 2 GiB announced, 3 bytes there
        { { 4, 0, 0, 0, 'x', 'y' }, true, "old" },
        { { 2, 0 }, true, "old" },
    };
    for (const Case& c : cases) {
        // The remaining length can be measured only on a stream that seeks; both kinds must still
        // give the same result.
        for (bool seekable : { true, false }) {
            std::istringstream is(text(c.bytes));
            ForwardOnlyBuffer buffer(text(c.bytes));
            std::istream forward(&buffer);
            std::istream& stream = seekable ? static_cast<std::istream&>(is) : forward;
            BinaryInputStream in(stream);
            std::string s = "old";
            in.readClean(s);
            EXPECT_EQ(s, c.result) << c.bytes.size() << (seekable ? " seekable" : " forward-only");
            EXPECT_EQ(stream.fail(), c.fails) << c.bytes.size() << (seekable ? " seekable" : " forward-only");
        }
    }
}

TEST(core_binary_stream, backPatchesObjectSizes)
{
    std::stringstream ss;
    BinaryOutputStream out(ss);
    out.write(uint16_t(0xABCD));
    // The start is taken before the placeholder, so the size counts its own field: 16 - 2 = 14,
    // made of 4 bytes for the size and 10 of data.
    long long start = out.tell();
    out.write(uint32_t(0));
    out.writeBytes("0123456789", 10);
    out.writeObjectSize(start);
    EXPECT_EQ(bytesOf(ss.str()), (Bytes { 0xCD, 0xAB, 14, 0, 0, 0, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' }));
    EXPECT_EQ(out.tell(), 16) << "writing goes on at the end";

    start = out.tell();
    // Eight bytes are reserved for two 32-bit fields, size and count. The size covers both: 8 + 1
    // = 9.
    out.write(uint64_t(0));
    out.write(uint8_t(0xEE));
    out.writeObjectSizeAndCount(start, 3);
    Bytes all = bytesOf(ss.str());
    EXPECT_EQ(Bytes(all.begin() + 16, all.end()), (Bytes { 9, 0, 0, 0, 3, 0, 0, 0, 0xEE }));

    std::string before = ss.str();
    out.writeObjectSize(out.tell());
    EXPECT_EQ(ss.str(), before) << "a start at the end patches nothing";
}

TEST(core_binary_stream, classIdsCountUpFrom1001)
{
    // The counter keeps its value between calls, so an earlier call in the same process would
    // shift these numbers.
    EXPECT_EQ(BinarySerializable::getNextClassId(), 1001);
    EXPECT_EQ(BinarySerializable::getNextClassId(), 1002);
}
