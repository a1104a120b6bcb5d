/*
 * Checks how a 2D box starts empty, grows to cover points and other boxes, and comes back from the
 * binary streams unchanged. An empty box has its min above its max, so growing it by a first point
 * gives a box of just that point. A failed read leaves the box as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "geometry2d/boundingBox.h"

TEST(geometry2d_bounding_box, emptyBoxHasTheFixedBitPatterns)
{
    boundingBox b;
    uint32_t bits[2];
    std::memcpy(&bits[0], &b.min.x, 4);
    std::memcpy(&bits[1], &b.max.y, 4);
    EXPECT_EQ(bits[0], 0x60AD78ECu);
    EXPECT_EQ(bits[1], 0xE0AD78ECu);
    EXPECT_TRUE(b.isEmpty());
    b.grow(CIwFVec2 { 2, -3 });
    EXPECT_EQ(b.min, CIwFVec2(2, -3));
    EXPECT_EQ(b.max, CIwFVec2(2, -3));
    b.grow(boundingBox({ -1, 0 }, { 1, 5 }));
    EXPECT_EQ(b.min, CIwFVec2(-1, -3));
    EXPECT_EQ(b.max, CIwFVec2(2, 5));
    b.grow(boundingBox());  // an empty box changes nothing
    EXPECT_EQ(b.min, CIwFVec2(-1, -3));
}

TEST(geometry2d_bounding_box, recordIsClassIdAndFourFloats)
{
    boundingBox b({ 1.5f, -2 }, { 3, 4.25f });
    std::ostringstream os;
    BinaryOutputStream out(os);
    ASSERT_TRUE(b.serialize(out));
    const std::string bytes = os.str();
    // Two bytes of class id and four floats of 4 bytes make 18; the minimum's x follows the id, at
    // offset 2.
    ASSERT_EQ(bytes.size(), 18u);
    EXPECT_EQ(uint8_t(bytes[0]), 0xEB);
    EXPECT_EQ(uint8_t(bytes[1]), 0x03);
    float minX;
    std::memcpy(&minX, bytes.data() + 2, 4);
    EXPECT_EQ(minX, 1.5f);

    std::istringstream is(bytes);
    BinaryInputStream in(is);
    boundingBox back;
    ASSERT_TRUE(back.deserialize(in));
    EXPECT_EQ(back.min, b.min);
    EXPECT_EQ(back.max, b.max);
}

TEST(geometry2d_bounding_box, truncatedRecordFailsAndKeepsTheBox)
{
    boundingBox b({ 1, 2 }, { 3, 4 });
    std::ostringstream os;
    BinaryOutputStream out(os);
    b.serialize(out);
    // Lengths 0 to 17 cut the record inside the id and inside each float; at 14, three floats are
    // complete, yet none may reach the box.
    for (size_t len = 0; len < 18; ++len) {
        std::istringstream is(os.str().substr(0, len));
        BinaryInputStream in(is);
        boundingBox back({ 7, 7 }, { 8, 8 });
        EXPECT_FALSE(back.deserialize(in)) << "length " << len;
        EXPECT_TRUE(is.fail());
        EXPECT_EQ(back.min, CIwFVec2(7, 7));
        EXPECT_EQ(back.max, CIwFVec2(8, 8));
    }
}
