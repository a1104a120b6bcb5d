/*
 * Checks the srt_image pixel routines on small images whose results can be worked out by hand:
 * halving, 24-bit and RGB565 conversion, turns, byte masks and the bicubic resize. Pixels are
 * built as 32-bit words by srtImagePx, flattened by bytesOf and sent through reduce, which returns
 * the output with the size, pitch and bpp that reduceImage left behind. The other routines run
 * directly on buffers sized by the test, some prefilled with a marker value so that untouched
 * elements show. Comparing words with byte lists relies on a little-endian machine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry2d/srt_image.h"

namespace {

// b0 takes the lowest bits, so in little-endian memory it comes first: (1, 2, 3, 4) gives
// 0x04030201. Widening before the shift keeps 128 << 24 out of signed int.
uint32_t srtImagePx(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}

std::vector<uint8_t> bytesOf(const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> b(pixels.size() * 4);
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes;
    // the 0 x 0 case comes through here.
    if (!b.empty())
        std::memcpy(b.data(), pixels.data(), b.size());
    return b;
}

struct Reduced {
    uint32_t w, h;
    uint16_t pitch, bpp;
    std::vector<uint8_t> out;
};

// reduceImage overwrites the size, pitch and bpp it is given with those of its output, so they are
// passed as members of r and read back from there.
Reduced reduce(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint16_t pitch, uint16_t bpp, uint32_t limit)
{
    Reduced r { w, h, pitch, bpp, { 9, 9, 9 } };  // stale contents must go
    srt_image::reduceImage(r.out, src.data(), r.w, r.h, r.pitch, r.bpp, limit);
    return r;
}

}  // namespace

TEST(geometry2d_srt_image, reductionHalvesUntilBothSidesFitTheLimit)
{
    struct Case {
        uint32_t w, h, limit;
        uint32_t ow, oh;
    };
    const Case cases[] = {
        { 1000, 600, 500, 500, 300 },
        { 1000, 600, 800, 500, 300 },  // 1000 > 800: halved once as well
        { 500, 500, 500, 500, 500 },   // within the limit: copied
        { 1001, 700, 500, 500, 350 },  // 1001 >> 1 = 500 is not above the limit
        { 1002, 10, 500, 250, 2 },     // 1002 >> 1 = 501 is: halved twice
        { 2000, 3, 500, 500, 0 },      // the short side vanishes with the long one
        { 0, 0, 500, 0, 0 },
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> img(size_t(c.w) * c.h, srtImagePx(1, 2, 3, 4));
        const Reduced r = reduce(bytesOf(img), c.w, c.h, uint16_t(c.w * 4), 4, c.limit);
        EXPECT_EQ(r.w, c.ow) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.oh) << c.w << "x" << c.h;
        EXPECT_EQ(r.pitch, uint16_t(c.ow * 4));
        EXPECT_EQ(r.bpp, 4);
        ASSERT_EQ(r.out.size(), size_t(c.ow) * c.oh * 4);
        // Bytes 0 and 3 are folded into one number, 1 + 1024 = 1025, so one comparison covers
        // both; averaging equal pixels must change neither.
        for (size_t i = 0; i < r.out.size(); i += 4)
            ASSERT_EQ(r.out[i] + (r.out[i + 3] << 8), 1 + (4 << 8));
    }
}

TEST(geometry2d_srt_image, blockAveragesTruncateAndSkipTheRemainder)
{
    // 5 x 5 halved once: 2 x 2 pixels from the top-left 4 x 4; column 4 and row 4 are ignored.
    std::vector<uint32_t> img(25, srtImagePx(200, 200, 200, 200));
    const uint8_t block[4][4] = { { 0, 0, 1, 1 }, { 0, 3, 1, 2 }, { 10, 20, 7, 7 }, { 30, 40, 7, 7 } };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            img[size_t(y) * 5 + x] = srtImagePx(block[y][x], 255, 0, 128);
    // Limit 2 gives exactly one halving, since 5 >> 1 = 2 is not above it. The 200s around the
    // block would raise the means if they leaked in.
    const Reduced r = reduce(bytesOf(img), 5, 5, 20, 4, 2);
    ASSERT_EQ(r.w, 2u);
    ASSERT_EQ(r.h, 2u);
    const uint32_t* out = reinterpret_cast<const uint32_t*>(r.out.data());
    EXPECT_EQ(out[0], srtImagePx(0, 255, 0, 128));   // 0 + 0 + 0 + 3 = 3, / 4 truncates to 0
    EXPECT_EQ(out[1], srtImagePx(1, 255, 0, 128));   // 1 + 1 + 1 + 2 = 5 → 1
    EXPECT_EQ(out[2], srtImagePx(25, 255, 0, 128));  // 100 / 4
    EXPECT_EQ(out[3], srtImagePx(7, 255, 0, 128));
}

TEST(geometry2d_srt_image, twentyFourBitSourcesAreReadAtTheirPitch)
{
    // 2 x 2 pixels, rows of 8 bytes (2 bytes of padding): bytes (10, 20, 30) become (30, 20, 10, 255).
    const std::vector<uint8_t> src = { 10, 20, 30, 12, 22, 32, 0xEE, 0xEE,  //
                                       14, 24, 34, 16, 26, 36, 0xEE, 0xEE };
    // Nothing is halved at limit 2, so this shows the channel swap, the added alpha and the row
    // step alone. Stepping 6 bytes instead of 8 would pull 0xEE into the second row.
    Reduced r = reduce(src, 2, 2, 8, 3, 2);
    ASSERT_EQ(r.out.size(), 16u);
    const std::vector<uint8_t> expect = { 30, 20, 10, 255, 32, 22, 12, 255, 34, 24, 14, 255, 36, 26, 16, 255 };
    EXPECT_EQ(r.out, expect);

    r = reduce(src, 2, 2, 8, 3, 1);  // one block: the means of the three channels
    EXPECT_EQ(r.out, (std::vector<uint8_t> { 33, 23, 13, 255 }));

    std::vector<uint32_t> converted(1);
    srt_image::convertImage24to32(converted.data(), src.data(), 1, 1);
    EXPECT_EQ(converted[0], srtImagePx(30, 20, 10, 255));
}

TEST(geometry2d_srt_image, rgb565WideningDiffersBetweenReductionAndConversion)
{
    const std::vector<uint16_t> red = { 0xF800 }, white = { 0xFFFF };
    std::vector<uint8_t> src(2);
    std::memcpy(src.data(), red.data(), 2);
    Reduced r = reduce(src, 1, 1, 2, 2, 10);
    EXPECT_EQ(r.out, (std::vector<uint8_t> { 255, 0, 0, 255 }));  // own-bit fill: 31 << 3 | 7

    uint32_t out = 0;
    srt_image::convertRGB565toRGBA8888(&out, red.data(), 1, 1);
    EXPECT_EQ(out, srtImagePx(248, 0, 0, 255));  // red's low bits come from bits 6..8, here 0
    srt_image::convertRGB565toRGBA8888(&out, white.data(), 1, 1);
    // White sets bits 6..8 too, so red's low bits are filled and both widenings agree on 255.
    EXPECT_EQ(out, 0xFFFFFFFFu);
    std::memcpy(src.data(), white.data(), 2);
    EXPECT_EQ(reduce(src, 1, 1, 2, 2, 10).out, (std::vector<uint8_t> { 255, 255, 255, 255 }));

    // Channel placement of the three orders: pure blue 0x001F.
    const uint16_t blue = 0x001F;
    srt_image::convertRGB565toARGB8888(&out, &blue, 1, 1);
    EXPECT_EQ(out, 0xFF0000FFu);
    srt_image::convertRGB565toABGR8888(&out, &blue, 1, 1);
    EXPECT_EQ(out, 0x0000FFFFu);
}

TEST(geometry2d_srt_image, rotationsAgreeOnAQuarterTurn)
{
    // Rows (a b c) and (d e f) become rows (c f), (b e), (a d).
    const std::vector<uint32_t> src = { 'a', 'b', 'c', 'd', 'e', 'f' };
    const std::vector<uint32_t> expect = { 'c', 'f', 'b', 'e', 'a', 'd' };
    std::vector<uint32_t> img = src;
    // A counter-clockwise turn: output (x, y) comes from source (2 - y, x), and the buffer must
    // afterwards be read as 2 wide and 3 high.
    srt_image::rotateImage90(img.data(), 3, 2);
    EXPECT_EQ(img, expect);
    img = src;
    srt_image::rotateImage90Inplace(img.data(), 3, 2);
    EXPECT_EQ(img, expect);

    // Larger odd and even shapes: the in-place turn equals the buffered one.
    for (auto [w, h] : { std::pair { 7u, 5u }, std::pair { 4u, 6u }, std::pair { 1u, 9u }, std::pair { 8u, 8u } }) {
        std::vector<uint32_t> a(size_t(w) * h);
        // Each pixel holds its own index, so a single misplaced one shows up in the comparison.
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = uint32_t(i);
        std::vector<uint32_t> b = a;
        srt_image::rotateImage90(a.data(), w, h);
        srt_image::rotateImage90Inplace(b.data(), w, h);
        EXPECT_EQ(a, b) << w << "x" << h;
    }

    std::vector<uint32_t> half(6);
    srt_image::rotateImage180(half.data(), src.data(), 3, 2);
    EXPECT_EQ(half, (std::vector<uint32_t> { 'f', 'e', 'd', 'c', 'b', 'a' }));
}

TEST(geometry2d_srt_image, convertingRotationsSwapTheSides)
{
    // 3 x 2 RGB565 source of blue levels 1..6 (bits 0..4), so each pixel is recognisable.
    const std::vector<uint16_t> src = { 1, 2, 3, 4, 5, 6 };
    // The five-bit level sits in the top of the byte, so the shift recovers it whatever fills the
    // low bits: 6 becomes 48 plus fill, and >> 3 gives 6 again.
    auto blue = [](uint32_t argbPixel) { return (argbPixel & 0xFF) >> 3; };
    std::vector<uint32_t> dst(6);
    uint16_t w = 3, h = 2;
    // Both sides are taken by reference and come back swapped, which is why w and h are set again
    // before each call.
    srt_image::convertRGB565toARGB8888rot90(dst.data(), src.data(), w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    const uint32_t transposed[] = { 1, 4, 2, 5, 3, 6 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blue(dst[i]), transposed[i]) << i;

    w = 3, h = 2;
    srt_image::convertRGB565toARGB8888rot270(dst.data(), src.data(), w, h);
    // Output (x, y) is source (2 - y, 1 - x) here, starting from the last pixel, whereas the call
    // above gave source (y, x).
    const uint32_t antiTransposed[] = { 6, 3, 5, 2, 4, 1 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blue(dst[i]), antiTransposed[i]) << i;

    w = 3, h = 2;
    srt_image::convertRGB565toRGBA8888rot90(dst.data(), src.data(), w, h);
    // Blue lies in bits 16..23 of this format, and rot90 here yields the order that the ARGB
    // routine yields for rot270.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(((dst[i] >> 16) & 0xFF) >> 3, antiTransposed[i]) << i;

    // Either side 0 writes nothing but still swaps.
    w = 0, h = 4;
    dst.assign(6, 7);
    srt_image::convertRGB565toARGB8888rot90(dst.data(), src.data(), w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(dst, std::vector<uint32_t>(6, 7));
}

TEST(geometry2d_srt_image, masksRepeatByteZeroInBlocks)
{
    const std::vector<uint32_t> src = { srtImagePx(1, 9, 9, 9), srtImagePx(2, 9, 9, 9) };
    // Two pixels in one row grow to 6 x 3 mask bytes. A leftover 0xAA means a byte was not
    // written, a 9 that the wrong channel was read.
    std::vector<uint8_t> mask(2 * 3 * 3, 0xAA);
    srt_image::resizeImage3x3(src.data(), 2, 1, mask.data());
    EXPECT_EQ(mask, (std::vector<uint8_t> { 1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2 }));
    std::vector<uint8_t> mask2(8, 0xAA);
    srt_image::resizeImage2x2(src.data(), 2, 1, mask2.data());
    EXPECT_EQ(mask2, (std::vector<uint8_t> { 1, 1, 2, 2, 1, 1, 2, 2 }));
    srt_image::resizeImage2x2(src.data(), 0, 1, mask2.data());  // width 0 writes nothing
    EXPECT_EQ(mask2[0], 1);
}

TEST(geometry2d_srt_image, bicubicLeavesTheBorderAndKeepsFlatImagesFlat)
{
    const int sw = 16, sh = 16, dw = 8, dh = 8;
    const std::vector<uint8_t> in(size_t(sw) * sh * 3, 100);
    std::vector<uint8_t> out(size_t(dw) * dh * 3, 7);
    srt_image::bicubicresize(in, out, sw, sh, dw, dh);
    for (int i = 0; i < dh; ++i) {
        for (int j = 0; j < dw; ++j) {
            const int x = j * 2, y = i * 2;
            // The scale is 2, so output column j samples source column 2j. Columns 2 to 10 pass,
            // that is j = 1..5, and likewise for rows: 25 of the 64 pixels are written, the rest
            // keep their 7.
            const bool written = x > 0 && x < sw - 4 && y > 0 && y < sh - 4;
            EXPECT_EQ(out[(size_t(i) * dw + j) * 3], written ? 100 : 7) << j << "," << i;
        }
    }
    // A destination vector that is too small is left alone rather than overrun.
    std::vector<uint8_t> small(3, 7);
    srt_image::bicubicresize(in, small, sw, sh, dw, dh);
    EXPECT_EQ(small, std::vector<uint8_t>(3, 7));
}
