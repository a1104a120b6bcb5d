/*
 * Checks the byte stream that design data is written to and read from, along with the matrix and
 * box types used with it. Writers take a buffer and a position: from zero up they store and
 * advance, while from a negative position they only count downwards, so the same code can measure
 * and then fill. DesignReader goes the other way and checks positions and lengths against the
 * buffer size; after a failure it stays failed and returns empty values. The later tests fix the
 * matrix layout, the order of composition and the strictness of box comparisons.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/Matrix3x3.h"
#include "designformats/trazio/Parallelogram.h"

namespace {

std::vector<char> trazioStreamBytes(std::initializer_list<int> values)
{
    std::vector<char> v;
    for (int b : values)
        v.push_back(static_cast<char>(b));
    return v;
}

}  // namespace

TEST(designformats_trazio_stream, stringLengthZeroOrNegativeConsumesFourBytes)
{
    // The smallest int is spelled as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    for (int n : { 0, -1, -2147483647 - 1 }) {
        std::vector<char> data(8, 'x');
        std::memcpy(data.data(), &n, 4);
        DesignReader in(data.data(), static_cast<int>(data.size()));
        int pos = 0;
        EXPECT_EQ(in.readstring(pos), "") << n;
        // Only the length prefix is consumed; the four 'x' bytes after it stay unread.
        EXPECT_EQ(pos, 4) << n;
        EXPECT_TRUE(in.ok()) << n;
    }
    std::vector<char> data(4, 'x');
    DesignReader in(data.data(), 4);
    int pos = 2;
    // With the length passed in there is no prefix to skip, so the position does not move at all.
    EXPECT_EQ(in.readstringlen(pos, 0), "");
    EXPECT_EQ(pos, 2);
}

TEST(designformats_trazio_stream, boolByteTwoIsTrue)
{
    auto data = trazioStreamBytes({ 2, 0 });
    DesignReader in(data.data(), 2);
    int pos = 0;
    // Any nonzero byte has to count as true, so the reader cannot simply copy the byte into a
    // bool, where 2 is not a valid value.
    EXPECT_TRUE(in.readbool(pos));
    EXPECT_FALSE(in.readbool(pos));
}

TEST(designformats_trazio_stream, readsPastTheEndFailAndReturnZeros)
{
    // A string whose length runs past the buffer must neither read outside it nor pass as data.
    std::vector<char> data(8, 'a');
    // Only 4 bytes follow the prefix, far fewer than the 100 it announces.
    int n = 100;
    std::memcpy(data.data(), &n, 4);
    DesignReader in(data.data(), 8);
    int pos = 0;
    EXPECT_EQ(in.readstring(pos), "");
    EXPECT_TRUE(in.failed());
    // Position 0 holds a readable 100, so getting 0 shows that the earlier failure blocks even a
    // read that would fit.
    int later = 0;
    EXPECT_EQ(in.readlong(later), 0);  // a failed reader stays failed

    DesignReader edge(data.data(), 8);
    // Four bytes from position 6 would end at 10, past the 8 available.
    pos = 6;
    EXPECT_EQ(edge.readlong(pos), 0);
    EXPECT_TRUE(edge.failed());
    // A read from -4 ends at 0, which a test of the end alone would accept, so the start must be
    // checked too.
    pos = -4;
    DesignReader negative(data.data(), 8);
    negative.readlong(pos);
    EXPECT_TRUE(negative.failed());
}

TEST(designformats_trazio_stream, recordLengthsThatMoveBackwardsOrPastTheEndFail)
{
    struct Case { int length; bool ok; };
    // The length counts its own 4-byte prefix: 4 is an empty record, 12 fills the buffer, 13 runs
    // past it and 3 cannot even hold the prefix.
    for (Case c : { Case { 4, true }, Case { 12, true }, Case { 13, false }, Case { 3, false }, Case { 0, false },
                    Case { -8, false } }) {
        std::vector<char> data(12, 0);
        std::memcpy(data.data(), &c.length, 4);
        DesignReader in(data.data(), 12);
        int pos = 0, start = 0, length = 0;
        EXPECT_EQ(in.beginRecord(pos, start, length), c.ok) << c.length;
        // Called even after beginRecord has failed, since a loop over records needs the position
        // to advance in that case as well.
        in.endRecord(pos, start, length);
        EXPECT_GT(pos, 0) << c.length;  // never stands still or goes back
    }
}

TEST(designformats_trazio_stream, countsAreCappedByTheBytesLeft)
{
    std::vector<char> data(10, 0);
    DesignReader in(data.data(), 10);
    // The first argument is the highest index, not the count, so -1 means no elements.
    EXPECT_EQ(in.elementCount(-1, 0, 4), 0);
    // Index 1 means two elements, and two of 4 bytes exactly fill the 8 bytes left after position
    // 2.
    EXPECT_EQ(in.elementCount(1, 2, 4), 2);
    EXPECT_TRUE(in.ok());
    // Adding one to the largest int would overflow, so this must be refused before it can become a
    // count.
    EXPECT_EQ(in.elementCount(2147483647, 0, 1), 0);
    EXPECT_TRUE(in.failed());
}

TEST(designformats_trazio_stream, measuringPassMovesDownAndWritesNothing)
{
    struct Case { const char* name; void (*write)(char*, int&); int size; };
    const Case cases[] = {
        { "long", [](char* b, int& p) { writelong(b, p, 7); }, 4 },
        { "single", [](char* b, int& p) { writesingle(b, p, 1.5f); }, 4 },
        { "color", [](char* b, int& p) { writecolor(b, p, scolor(1, 0, 0, 1)); }, 16 },
        { "byte", [](char* b, int& p) { writebyte(b, p, 3); }, 1 },
        { "bool", [](char* b, int& p) { writebool(b, p, true); }, 1 },
        { "uint64", [](char* b, int& p) { writeuint64(b, p, 5); }, 8 },
        { "chars", [](char* b, int& p) { writechars(b, p, "abc"); }, 3 },
        { "string", [](char* b, int& p) { writestring(b, p, "abc"); }, 7 },
    };
    for (const Case& c : cases) {
        // Measuring starts at -1 because 0 is already a real write position. The size is then -1 -
        // pos: a long ends at -5, giving 4.
        int pos = -1;
        c.write(nullptr, pos);  // a null buffer proves nothing is written
        EXPECT_EQ(pos, -1 - c.size) << c.name;
        std::vector<char> buffer(c.size + 1, 0);
        pos = 0;
        c.write(buffer.data(), pos);
        EXPECT_EQ(pos, c.size) << c.name;
    }
    // The negative position must make this a no-op; storing 99 through the null buffer would
    // crash.
    writesize(nullptr, -5, 99);
}

TEST(designformats_trazio_stream, floatsAndStringsRoundTripBitForBit)
{
    std::vector<char> buffer(64, 0);
    int pos = 0;
    float nan = std::numeric_limits<float>::quiet_NaN();
    writesingle(buffer.data(), pos, -0.0f);
    writesingle(buffer.data(), pos, nan);
    writestring(buffer.data(), pos, "layer");
    writeuint64(buffer.data(), pos, 0x0102030405060708ull);
    writecolor(buffer.data(), pos, scolor(0.25f, 0.5f, 0.75f, 1.0f));
    // The reader is given only the 41 bytes written, not the whole buffer of 64, so reading too
    // much would fail.
    DesignReader in(buffer.data(), pos);
    int r = 0;
    float negZero = in.readsingle(r);
    float readNan = in.readsingle(r);
    // -0.0f compares equal to 0.0f and NaN is unequal even to itself, so the sign bit and the raw
    // bytes are compared instead.
    EXPECT_TRUE(std::signbit(negZero));
    EXPECT_EQ(std::memcmp(&readNan, &nan, 4), 0);
    EXPECT_EQ(in.readstring(r), "layer");
    EXPECT_EQ(in.readuint64(r), 0x0102030405060708ull);
    EXPECT_EQ(in.readcolor(r), scolor(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(r, pos);
    EXPECT_TRUE(in.ok());
}

TEST(designformats_trazio_stream, packedColours)
{
    // Red sits in the lowest byte and alpha in the highest: 0xaa is 170 for red, 0xff is full
    // alpha.
    scolor c(0xff5555aau);
    EXPECT_FLOAT_EQ(c.r, 170.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 85.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 85.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_EQ(scolor(1, 0, 0, 1).as32bit(), 0xff0000ffu);
    EXPECT_EQ(VER(3, 0, 0), 300000000u);
}

TEST(designformats_trazio_stream, streamFormIsTheRowByRowPointMap)
{
    Matrix3x3 m(2, 0, 0, 3, 5, 7);
    std::vector<char> buffer(36);
    int pos = 0, end = 0;
    m.SaveToStream(buffer.data(), pos, end);
    ASSERT_EQ(pos, 36);
    float v[9];
    std::memcpy(v, buffer.data(), 36);
    // The translation, given last to the constructor, lands in the third column, so the rows read
    // x' = 2x + 5 and y' = 3y + 7.
    const float expected[9] = { 2, 0, 5, 0, 3, 7, 0, 0, 1 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
    DesignReader in(buffer.data(), 36);
    Matrix3x3 back;
    int r = 0;
    back.OpenFromStream(in, r, 36);
    EXPECT_EQ(back, m);

    // One NaN discards the whole matrix. back still holds m from the read above, so the load must
    // replace the old values with the default ones.
    v[3] = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(buffer.data(), v, 36);
    DesignReader nanIn(buffer.data(), 36);
    r = 0;
    back.OpenFromStream(nanIn, r, 36);
    EXPECT_EQ(back, Matrix3x3());
}

TEST(designformats_trazio_stream, compositionOrderAndInverse)
{
    // The right operand acts first: (1, 1) is scaled to (2, 2), then moved to (3, 4). Swapped, it
    // is moved to (2, 3) and then scaled to (4, 6).
    Vec2 p = Matrices2D_Translate({ 1, 2 }).Multiply(Matrices2D_Scale(2)).transformPoint({ 1, 1 });
    EXPECT_EQ(p, Vec2(3, 4));
    p = Matrices2D_Scale(2).Multiply(Matrices2D_Translate({ 1, 2 })).transformPoint({ 1, 1 });
    EXPECT_EQ(p, Vec2(4, 6));
    // This matrix sends the origin to (3, 4), so its inverse must bring that point back.
    p = Matrix3x3(0, 1, -1, 0, 3, 4).Inverse().transformPoint({ 3, 4 });
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    p = Matrices2D_Stretch(2, { 0, 1 }).transformPoint({ 1, 1 });
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    // Six different values, so that any two entries swapped in the conversion would show.
    CIwFMat f = Matrix3x3(1, 2, 3, 4, 5, 6).setCIwFMat();
    Matrix3x3 back;
    back.getCIwFMat(f);
    EXPECT_EQ(back, Matrix3x3(1, 2, 3, 4, 5, 6));
}

TEST(designformats_trazio_stream, boxesAndStrictTests)
{
    Parallelogram p;
    // The corners are given out of order in x, and set sorts them.
    p.set(5, 1, 2, 4);
    EXPECT_EQ(p.bounds, (DesignBounds { 2, 1, 5, 4 }));

    Parallelogram outer;
    outer.set(0, 0, 10, 10);
    // The margin of 3 widens the box to -3 on the left, and that edge itself is outside.
    EXPECT_TRUE(outer.pointInside(-2.9f, 5, 3));
    EXPECT_FALSE(outer.pointInside(-3, 5, 3));
    EXPECT_FALSE(outer.encloses(outer));
    Parallelogram inner;
    inner.set(1, 1, 9, 9);
    Parallelogram crossing;
    crossing.set(-1, 1, 9, 9);
    // overlaps is held to the same answer as encloses, so a box that only crosses the edge, like
    // the one from -1 to 9, does not count.
    for (const Parallelogram* q : { &inner, &crossing, &outer })
        EXPECT_EQ(outer.encloses(*q), outer.overlaps(*q));
    EXPECT_TRUE(outer.encloses(inner));
    EXPECT_FALSE(outer.encloses(crossing));

    Parallelogram before = outer;
    Parallelogram empty;
    empty.reset();
    // Merging a reset box must leave both sets of bounds as they were.
    outer.update(empty);
    EXPECT_EQ(outer.bounds, before.bounds);
    EXPECT_EQ(outer.frameBounds, before.frameBounds);

    // Mirroring turns the x range 0..10 into 0..-10 without reordering it, so minmax must run
    // before the bounds are used as minimum and maximum.
    outer.transform(Matrices2D_InvertX());
    EXPECT_GT(outer.bounds.minX, outer.bounds.maxX);
    outer.minmax();
    EXPECT_EQ(outer.bounds, (DesignBounds { -10, 0, 0, 10 }));
}
