/*
 * Checks how srt_traceImage turns the edges in a bitmap into Bezier contours. Small synthetic
 * images are traced in two ways: firstCrawl performs the mask, start search and crawl one by one
 * so that raw points can be inspected, while traceImage does the whole job in one call. The last
 * test feeds circle points straight to the anchor, thinning and curve helpers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry2d/srt_image.h"
#include "geometry2d/srt_traceImage.h"

namespace {

// 20 x 20 pixels of `outside` with the square 5..14 set to `inside` (byte 0 carries the value).
std::vector<uint32_t> squareImage(uint8_t outside, uint8_t inside)
{
    std::vector<uint32_t> img(400, 0xFF000000u | outside);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            img[size_t(y) * 20 + x] = 0xFF000000u | inside;
    return img;
}

struct Crawl {
    std::vector<LinearContour> contours;
    BezierPath path;
    int startX = 0, startY = 0;
};

// The order matters: the 20 x 20 image is first enlarged to a 60 x 60 mask, the start points are
// set up on that mask, and the crawl begins where findNextPoint stopped. The crawl also writes its
// marks into the mask, so a fresh one is made per call.
Crawl firstCrawl(const std::vector<uint32_t>& img)
{
    srt_traceImage tracer;
    std::vector<uint8_t> mask(60 * 60);
    srt_image::resizeImage3x3(img.data(), 20, 20, mask.data());
    tracer.initStartPoints(mask.data(), 0, 0, 60, 60);
    Crawl c;
    EXPECT_TRUE(tracer.findNextPoint(mask.data(), c.startX, c.startY, 60, 60));
    tracer.crawlImage(mask.data(), c.path, c.contours, c.startX, c.startY, 60, 60);
    return c;
}

// Points on a circle of radius 30, 0.3 radians apart, so no three neighbours are collinear; 60 of
// them go round almost three times.
LinearContour pointsOf(int n)
{
    LinearContour c;
    for (int i = 0; i < n; ++i)
        c.addPoint({ 30.0f * std::cos(float(i) * 0.3f), 30.0f * std::sin(float(i) * 0.3f) });
    return c;
}

}  // namespace

TEST(geometry2d_trace_image, holeTracesToOneContourOfFiveAnchors)
{
    const Crawl crawl = firstCrawl(squareImage(255, 0));
    // The hole covers mask pixels 15..44. The start is on its first row, one pixel to the left, so
    // on the 255 side.
    EXPECT_EQ(crawl.startX, 14);
    EXPECT_EQ(crawl.startY, 15);
    ASSERT_EQ(crawl.contours.size(), 1u);
    const LinearContour& c = crawl.contours[0];
    EXPECT_EQ(c.points.size(), 42u);
    // Coordinates are mask positions divided by 3: the crawl surrounds the hole from 14 to 45,
    // giving 14 / 3 and 45 / 3 = 15.
    EXPECT_FLOAT_EQ(c.box.min.x, 14.0f / 3.0f);
    EXPECT_FLOAT_EQ(c.box.min.y, 14.0f / 3.0f);
    EXPECT_FLOAT_EQ(c.box.max.x, 15.0f);
    EXPECT_FLOAT_EQ(c.box.max.y, 15.0f);

    srt_traceImage tracer;
    const std::vector<uint32_t> img = squareImage(255, 0);
    BezierPath path = tracer.traceImage(img.data(), 20, 20, nullptr);
    ASSERT_EQ(path.contours.size(), 1u);
    const BezierContour& b = path.contours[0];
    ASSERT_EQ(b.anchors.size(), 5u);  // points 0, 7, 14, 21, 28
    EXPECT_EQ(b.anchors[1], c.points[7]);
    EXPECT_EQ(b.closed, 1);

    // A caller's work buffer is used and keeps the crawl marks.
    std::vector<uint8_t> work(9 * 400, 0);
    tracer.traceImage(img.data(), 20, 20, work.data());
    // This is the crawl's start pixel, (14, 15), in the 60-wide mask.
    EXPECT_EQ(work[15 * 60 + 14], srt_traceImage::kConsumed);
}

TEST(geometry2d_trace_image, smallOrFlatImagesTraceToNothing)
{
    srt_traceImage tracer;
    // The inverse square: 39 points in a box of area about 93.4, dropped.
    const Crawl crawl = firstCrawl(squareImage(0, 255));
    // The crawl now follows the block itself, 15 to 44, so the box side is 29 / 3 instead of 31 /
    // 3.
    EXPECT_TRUE(crawl.contours.empty());
    const std::vector<uint32_t> inverse = squareImage(0, 255);
    EXPECT_TRUE(tracer.traceImage(inverse.data(), 20, 20, nullptr).contours.empty());

    const std::vector<uint32_t> flat(400, 0xFFFFFFFFu);
    EXPECT_TRUE(tracer.traceImage(flat.data(), 20, 20, nullptr).contours.empty());
    EXPECT_TRUE(tracer.traceImage(flat.data(), 0, 20, nullptr).contours.empty());
}

TEST(geometry2d_trace_image, ringGivesTwoOppositeCrawls)
{
    // 40 x 40 of 0 with a 30 x 30 block of 255 holding a 10 x 10 hole.
    std::vector<uint32_t> img(1600, 0xFF000000u);
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 35; ++x)
            img[size_t(y) * 40 + x] = (x >= 15 && x < 25 && y >= 15 && y < 25) ? 0xFF000000u : 0xFF0000FFu;
    srt_traceImage tracer;
    BezierPath path = tracer.traceImage(img.data(), 40, 40, nullptr);
    ASSERT_EQ(path.contours.size(), 2u);
    LinearContour a = path.contours[0].asLinearContour(), b = path.contours[1].asLinearContour();
    // The sign of the product does not depend on which contour was found first.
    EXPECT_LT(a.shoelace() * b.shoelace(), 0.0f);  // opposite senses
}

TEST(geometry2d_trace_image, anchorRuleAndThinning)
{
    srt_traceImage tracer;
    LinearContour eleven = pointsOf(11);
    // The anchor count is B / s, so one more point halves it: 10 / 1 = 10 here, 10 / 2 = 5 for
    // twelve points.
    EXPECT_EQ(tracer.linearToBezier(eleven).anchors.size(), 10u);  // s = 1, B = 10
    LinearContour twelve = pointsOf(12);
    EXPECT_EQ(tracer.linearToBezier(twelve).anchors.size(), 5u);  // s = 2, B = 10

    LinearContour fifteen = pointsOf(15);
    EXPECT_EQ(tracer.dpdecimate(fifteen), fifteen.points);
    LinearContour many = pointsOf(60);
    const std::vector<CIwFVec2> thin = tracer.dpdecimate(many);
    EXPECT_LT(thin.size(), many.points.size());
    EXPECT_EQ(thin.front(), many.points.front());
    EXPECT_EQ(thin.back(), many.points.back());

    LinearContour ten = pointsOf(10);
    EXPECT_EQ(tracer.decimate(ten, 4), ten.points);

    CIwFVec2 in, out;
    srt_traceImage::calcCurve({ 0, 0 }, { 10, 0 }, { 20, 0 }, in, out);
    // Handles are offsets from the middle point, not positions, which would be 5 and 15 here.
    EXPECT_EQ(in, CIwFVec2(-5, 0));
    EXPECT_EQ(out, CIwFVec2(5, 0));
    srt_traceImage::calcCurve({ 1, 1 }, { 1, 1 }, { 1, 1 }, in, out);
    EXPECT_EQ(in, CIwFVec2(0, 0));  // coinciding points: zero handles, not NaN
    // The distance of (3, 4) from the line through the first two points, here the x axis; to the
    // point (0, 0) it would be 5.
    EXPECT_FLOAT_EQ(srt_traceImage::linePoint({ 0, 0 }, { 10, 0 }, 3, 4), 4.0f);
    EXPECT_FLOAT_EQ(srt_traceImage::distanceTo({ 0, 0 }, { 3, 4 }), 5.0f);
}
