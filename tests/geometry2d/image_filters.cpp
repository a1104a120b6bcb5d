#include <gtest/gtest.h>

#include <vector>

#include "geometry2d/srt_image.h"

using namespace srt_image;

namespace {

uint32_t px(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3 = 0xFF)
{
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

}  // namespace

TEST(geometry2d_image_filters, thresholdTurnsDarkPixelsWhite)
{
    std::vector<uint32_t> img = { px(0, 0, 0), px(255, 255, 255), px(130, 130, 130), px(120, 120, 120) };
    thresholdImage(img.data(), 4, 1, 128);
    EXPECT_EQ(img, (std::vector<uint32_t> { 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu }));
}

TEST(geometry2d_image_filters, colourFiltersWriteOddBytesWithoutAlpha)
{
    std::vector<uint32_t> img = { px(200, 10, 64) };
    applyColourFilterRGBA(img.data(), 1, 1, 3, 6.0f);  // posterise: 2^6 steps filled with 63
    EXPECT_EQ(img[0], px(255, 63, 127, 0));
    img = { px(200, 10, 64) };
    applyColourFilterRGBA(img.data(), 1, 1, 3, 9.0f);  // s >= 8: everything 255
    EXPECT_EQ(img[0], px(255, 255, 255, 0));
    img = { px(0, 255, 0) };
    applyColourFilterRGBA(img.data(), 1, 1, 2, 1.0f);  // gamma 1: unchanged but odd
    EXPECT_EQ(img[0], px(1, 255, 1, 0));
    img = { px(0, 0, 255) };
    applyColourFilterRGBA(img.data(), 1, 1, 1, 0.5f);  // contrast 1: unchanged but odd
    EXPECT_EQ(img[0], px(1, 1, 255, 0));
    img = { px(40, 40, 40) };
    applyColourFilterRGBA(img.data(), 1, 1, 7, 3.0f);  // unknown kind
    EXPECT_EQ(img[0], px(41, 41, 41, 0));

    // Selecting by colour marks the picked pixel and those within the tolerance.
    const std::vector<uint32_t> src = { px(10, 10, 10), px(200, 10, 10), px(120, 10, 10) };
    std::vector<uint32_t> mask(3), work(3);
    unsigned ignored = 0;
    selectByColour(src.data(), 3, 1, 0, 0, 2, 5, nullptr, ignored, mask.data(), work.data());
    EXPECT_EQ(mask, (std::vector<uint32_t> { 0xFFFFFFu, 0u, 0u }));
}

TEST(geometry2d_image_filters, histogramSpreadAboveTheCut)
{
    uint32_t bins[256];
    const std::vector<uint32_t> flat(12, px(90, 90, 90));
    EXPECT_EQ(histogram(flat.data(), 4, 3, bins, 0.5f), 0);
    EXPECT_EQ(bins[89] + bins[90], 12u);
    std::vector<uint32_t> two(12, px(0, 0, 0));
    for (int i = 0; i < 6; ++i)
        two[size_t(i)] = px(255, 255, 255);
    EXPECT_GE(histogram(two.data(), 4, 3, bins, 0.5f), 254);  // white's bin may round to 254
}

TEST(geometry2d_image_filters, gaussianBoxRadiiAndBoxPasses)
{
    int r[3];
    gaussianBoxRadii(1.0f, r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 1);

    // Radius 0 copies colour bytes, clears alpha, and leaves RGB565 unchanged.
    const std::vector<uint32_t> src = { px(1, 2, 3, 4), px(50, 60, 70, 80), px(9, 9, 9, 9) };
    std::vector<uint32_t> dst(3);
    boxBlurH(src.data(), dst.data(), 3, 1, 0);
    EXPECT_EQ(dst, (std::vector<uint32_t> { px(1, 2, 3, 0), px(50, 60, 70, 0), px(9, 9, 9, 0) }));
    const std::vector<uint16_t> w16 = { 0xF800, 0x07E0, 0x001F, 0x1234 };
    std::vector<uint16_t> d16(4);
    boxBlurT16(w16.data(), d16.data(), 1, 4, 0);
    EXPECT_EQ(d16, w16);

    // Radius 1: a running mean of three with the edges repeated.
    const std::vector<uint32_t> row = { px(0, 0, 0), px(30, 0, 0), px(60, 0, 0), px(90, 0, 0) };
    boxBlurH(row.data(), dst.data(), 3, 1, 1);
    dst.resize(4);
    boxBlurH(row.data(), dst.data(), 4, 1, 1);
    EXPECT_EQ(dst[0] & 0xFF, 10u);  // (0 + 0 + 30) / 3
    EXPECT_EQ(dst[1] & 0xFF, 30u);
    EXPECT_EQ(dst[3] & 0xFF, 80u);  // (60 + 90 + 90) / 3

    // A flat image stays flat through the fast Gaussian.
    std::vector<uint32_t> flat(64, px(77, 88, 99)), A(64), B(64);
    fastGaussian(flat.data(), A.data(), B.data(), 8, 8, 2.0f);
    for (uint32_t p : A)
        EXPECT_EQ(p & 0xFFFFFF, px(77, 88, 99) & 0xFFFFFF);
}

TEST(geometry2d_image_filters, floodFillsRespectTheirLimits)
{
    const int w = 4, h = 3;
    std::vector<uint32_t> stack(w * h);
    std::vector<uint32_t> img(w * h, 0);
    floodFill3(img.data(), stack.data(), w, h, 0, 0, 7, w * h - 1);
    EXPECT_EQ(img, std::vector<uint32_t>(w * h, 1));  // more pixels than the limit
    img.assign(w * h, 0);
    floodFill3(img.data(), stack.data(), w, h, 0, 0, 7, w * h);
    EXPECT_EQ(img, std::vector<uint32_t>(w * h, 7));

    // Blobs: a wall of 9s splits the zeros into a small and a large region.
    img = { 0, 9, 0, 0,  //
            9, 9, 0, 0,  //
            0, 0, 0, 0 };
    filterBlobSizes(img.data(), stack.data(), w, h, 0, 5, 2);
    EXPECT_EQ(img[0], 5u);
    EXPECT_EQ(img[2], 1u);

    // floodFill2 fills within the tolerance of the seed's byte 0 and reports its extent.
    img = { 10, 12, 50, 11,  //
            11, 13, 50, 10,  //
            50, 50, 50, 10 };
    uint32_t end = 0, start = 0;
    stack.assign(64, 0);
    std::vector<uint32_t> big(64, 50);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            big[size_t(y) * 8 + x] = img[size_t(y) * 4 + x];
    floodFill2(big.data(), stack.data(), 8, 8, 0, 0, 200, 5, end, start);
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(big[0], 200u);
    EXPECT_EQ(big[9], 200u);
    EXPECT_EQ(big[2], 50u);
}

TEST(geometry2d_image_filters, edgesOutlinesAndFrames)
{
    // Sobel on a flat image: v = 0 is white for cuts 1 and 0; a bright top middle gives 0.
    std::vector<uint32_t> flat(16, px(40, 40, 40)), out(16, 0xABCDEFu);
    sobel(flat.data(), out.data(), 4, 4, 1, 2, 0, 1, 0);
    EXPECT_EQ(out[0], 0xFFFFFFu);
    sobel(flat.data(), out.data(), 4, 4, 1, 2, 0, 0, 0);
    EXPECT_EQ(out[0], 0xFFFFFFu);
    EXPECT_EQ(out[1], 0xABCDEFu);  // only window positions up to w - 4 are written
    std::vector<uint32_t> dark(16, 0);
    dark[1] = px(255, 0, 0);
    sobel(dark.data(), out.data(), 4, 4, 1, 2, 0, 0, 0);
    EXPECT_EQ(out[0], 0u);

    // The outline filter of a one-pixel-wide image writes through its second pass only.
    const std::vector<uint32_t> column = { px(0, 0, 0), px(0, 0, 0), px(100, 0, 0) };
    std::vector<uint32_t> o(3, 0x123u);
    outlineFilter(column.data(), o.data(), 1, 3, 10);
    EXPECT_EQ(o, (std::vector<uint32_t> { 0x123u, 0x123u, 0u }));

    std::vector<uint32_t> framed(5 * 4, 0);
    cleanEdges(framed.data(), 5, 4, 1, 9);
    EXPECT_EQ(framed[0], 9u);
    EXPECT_EQ(framed[6], 0u);
    EXPECT_EQ(framed[19], 9u);
    cleanEdgeSizes(framed.data(), 5, 4, 0, 0, 0, 2, 3);
    EXPECT_EQ(framed[8], 3u);
    EXPECT_EQ(framed[7], 0u);

    // Dilation grows a pixel into its four neighbours.
    std::vector<uint32_t> dot(25, 0), fat(25, 0);
    dot[12] = px(1, 0, 0);
    fattenImage(fat.data(), dot.data(), 5, 5);
    EXPECT_EQ(fat[7], dot[12]);
    EXPECT_EQ(fat[11], dot[12]);
    EXPECT_EQ(fat[6], 0u);
}

TEST(geometry2d_image_filters, rangeExpansionStretchesOrLeavesFlatImages)
{
    // Overall range 0..85: a scale of exactly 3; alpha untouched.
    std::vector<uint8_t> bytes = { 0, 85, 10, 7, 85, 0, 20, 7 };
    expandRange(bytes.data(), 2, 1);
    EXPECT_EQ(bytes, (std::vector<uint8_t> { 0, 255, 30, 7, 255, 0, 60, 7 }));
    std::vector<uint8_t> single = { 9, 9, 9, 1, 9, 9, 9, 1 };
    expandRange(single.data(), 2, 1);
    EXPECT_EQ(single, (std::vector<uint8_t> { 9, 9, 9, 1, 9, 9, 9, 1 }));
}
