// The raster filters of srt_image: thresholds, blurs, edges, borders, dilation, flood fills,
// range expansion, histogram and colour adjustments.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry2d/srt_image.h"

namespace srt_image {

namespace {

uint32_t byteOf(uint32_t p, int i) { return (p >> (8 * i)) & 0xFF; }

// Each argument is cut to its low byte, so a value above 255 wraps instead of spilling into the
// next channel.
uint32_t pack(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3)
{
    return (b0 & 0xFFu) | ((b1 & 0xFFu) << 8) | ((b2 & 0xFFu) << 16) | ((b3 & 0xFFu) << 24);
}

// A side of zero or less counts as an empty image, so the loops and copies sized by this do
// nothing instead of running on a huge converted count.
size_t pixels(int w, int h) { return (w > 0 && h > 0) ? size_t(w) * size_t(h) : 0; }

// Plain-shift widening of RGB565 channels (red, green, blue).
void widen(uint16_t v, int c[3])
{
    // The vacated low bits stay zero, so full red or blue (31) becomes 248 and full green (63)
    // becomes 252. narrow drops the same bits, which makes the round trip exact.
    c[0] = (v >> 11) << 3;
    c[1] = ((v >> 5) & 0x3F) << 2;
    c[2] = (v & 0x1F) << 3;
}

uint16_t narrow(int r, int g, int b)
{
    return uint16_t((((g >> 2) << 5) & 0x7E0) | ((b >> 3) & 0x1F) | ((r >> 3) << 11));
}

// The running-mean pass shared by the four box blurs: n samples `stride` apart, starting at `first`.
template <typename Get, typename Put>
void runningMean(int n, int r, Get get, Put put)
{
    // The window 2r + 1 must fit in the line, or get(j + r) below would read past its end: n = 4
    // with r = 5 is cut to r = 1. n must be at least 1, which boxPass checks.
    r = std::max(0, std::min(r, (n - 1) / 2));
    const float iarr = 1.0f / float(2 * r + 1);
    int fv[3], lv[3], val[3];
    get(0, fv);
    get(n - 1, lv);
    // The sum starts as the window centred one sample before the line: r + 1 copies of the first
    // sample here, then samples 0 to r - 1. Every later step can then slide the window first and
    // emit afterwards.
    for (int c = 0; c < 3; ++c)
        val[c] = (r + 1) * fv[c];
    for (int j = 0; j < r; ++j) {
        int p[3];
        get(j, p);
        for (int c = 0; c < 3; ++c)
            val[c] += p[c];
    }
    auto emit = [&](int j) {
        int out[3];
        // The mean is truncated, not rounded.
        for (int c = 0; c < 3; ++c)
            out[c] = int(float(val[c]) * iarr);
        put(j, out);
    };
    // While the window still overhangs the start, the sample leaving it is a repeat of the first
    // one.
    for (int j = 0; j <= r && j < n; ++j) {
        int p[3];
        get(j + r, p);
        for (int c = 0; c < 3; ++c)
            val[c] += p[c] - fv[c];
        emit(j);
    }
    // Here the window lies wholly inside the line, so both the entering and the leaving sample are
    // real ones.
    for (int j = r + 1; j <= n - r - 1; ++j) {
        int in[3], out[3];
        get(j + r, in);
        get(j - r - 1, out);
        for (int c = 0; c < 3; ++c)
            val[c] += in[c] - out[c];
        emit(j);
    }
    // Past the far end the entering sample is a repeat of the last one.
    for (int j = std::max(n - r, r + 1); j < n; ++j) {
        int out[3];
        get(j - r - 1, out);
        for (int c = 0; c < 3; ++c)
            val[c] += lv[c] - out[c];
        emit(j);
    }
}

// Runs runningMean over every row or every column. src and dst must be separate buffers: the mean
// reads sample j - r - 1 again as it leaves the window, after output j - r - 1 has been written.
template <typename T, typename Get, typename Put>
void boxPass(const T* src, T* dst, int w, int h, int r, bool horizontal, Get widenPixel, Put narrowPixel)
{
    if (w <= 0 || h <= 0)
        return;
    const int lines = horizontal ? h : w, n = horizontal ? w : h;
    for (int l = 0; l < lines; ++l) {
        // Maps sample j of line l to a buffer index; this is the sole difference between the
        // horizontal and the vertical pass.
        auto index = [&](int j) { return horizontal ? size_t(l) * w + size_t(j) : size_t(j) * w + size_t(l); };
        runningMean(
            n, r, [&](int j, int c[3]) { widenPixel(src[index(j)], c); },
            [&](int j, const int c[3]) { dst[index(j)] = narrowPixel(c); });
    }
}

void widen32(uint32_t p, int c[3])
{
    for (int i = 0; i < 3; ++i)
        c[i] = int(byteOf(p, i));
}

// Byte 3 is written as 0, so the 32-bit box blurs and everything built on them lose the source
// alpha.
uint32_t narrow32(const int c[3]) { return pack(uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2]), 0); }

uint16_t narrow16(const int c[3]) { return narrow(c[0], c[1], c[2]); }

// Equal pointers are skipped because memcpy does not allow overlapping ranges; buffers that
// overlap only partly must not be passed.
template <typename T>
void copyImage(T* dst, const T* src, int w, int h)
{
    if (dst != src)
        std::memcpy(dst, src, pixels(w, h) * sizeof(T));
}

// True when any colour byte of a and b differs by more than t.
bool differs(uint32_t a, uint32_t b, int t)
{
    // Channels are compared one by one, not summed, and alpha is ignored. A difference of exactly
    // t does not count.
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(byteOf(a, i)) - int(byteOf(b, i))) > t)
            return true;
    return false;
}

// The argument order matters for NaN: max(0, NaN) yields its first argument, so a NaN becomes 0
// before it is converted to an integer.
float clamp255(float v) { return std::min(255.0f, std::max(0.0f, v)); }

}  // namespace

void thresholdImage(uint32_t* image, int w, int h, int t)
{
    if (w < 1)
        return;
    for (size_t i = 0; i < pixels(w, h); ++i) {
        const uint32_t p = image[i];
        const float l = 0.07f * float(byteOf(p, 2)) + (0.72f * float(byteOf(p, 1)) + 0.21f * float(byteOf(p, 0)));
        // Truncated luminance: bytes 100, 200, 50 give 21 + 144 + 3.5 = 168.5, so 168. The pixel
        // turns white for t = 169 and black for t = 168. A t of 0 or less makes the whole image
        // black.
        const int lum = int(uint8_t(int(l)));
        image[i] = lum < t ? 0xFFFFFFFFu : 0xFF000000u;
    }
}

void blur(const uint32_t* src, uint32_t* dst, int w, int h)
{
    if (w < 3 || h < 3)
        return;
    // The shift and mask move the high nibbles of bytes 0 and 1 into their low nibbles and clear
    // the rest: 0xAABBCCDD becomes 0x0C0D. The one-pixel border of dst is not written.
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x)
            dst[size_t(y) * w + x] = (src[size_t(y + 1) * w + x + 1] >> 4) & 0x0F0F;
}

uint32_t gaussianPixel(const uint32_t* image, unsigned x, unsigned w, unsigned y)
{
    // The row stride is w + 2, not w, and two pixels on either side of the index are read, so the
    // caller must keep x far enough from the ends of the buffer.
    const size_t i = size_t(x) + size_t(y) * (w + 2);
    uint32_t out[3];
    // The five weights add up to 17 and the divisor is 159, the sum of the 5 x 5 kernel in
    // gaussianBlur565. Five bytes of 255 therefore give 4335 / 159 = 27.
    for (int c = 0; c < 3; ++c)
        out[c] = (2 * byteOf(image[i - 2], c) + 4 * byteOf(image[i - 1], c) + 5 * byteOf(image[i], c)
                  + 4 * byteOf(image[i + 1], c) + 2 * byteOf(image[i + 2], c))
            / 159;
    return pack(out[0], out[1], out[2], 0);
}

void gaussianBlur(const uint32_t* src, uint32_t* dst, int w, int h)
{
    if (w < 5 || h < 5)
        return;
    for (int y = 2; y <= h - 3; ++y) {
        // The weights are applied to the row two below the output pixel; stopping at y = h - 3
        // keeps that row inside the image. The result has bytes 2 and 3 at 0, and a two-pixel
        // border of dst stays unwritten.
        const uint32_t* row = src + size_t(y + 2) * w;
        for (int x = 2; x <= w - 3; ++x) {
            uint32_t out[2];
            for (int c = 0; c < 2; ++c)
                out[c] = (2 * byteOf(row[x - 2], c) + 4 * byteOf(row[x - 1], c) + 5 * byteOf(row[x], c)
                          + 4 * byteOf(row[x + 1], c) + 2 * byteOf(row[x + 2], c))
                    / 159;
            dst[size_t(y) * w + x] = pack(out[0], out[1], 0, 0);
        }
    }
}

void gaussianBlur565(const uint16_t* src, uint16_t* dst, int w, int h)
{
    if (w < 5 || h < 5)
        return;
    static const int kernel[5][5] = {
        { 2, 4, 5, 4, 2 }, { 4, 9, 12, 9, 4 }, { 5, 12, 15, 12, 5 }, { 4, 9, 12, 9, 4 }, { 2, 4, 5, 4, 2 }
    };
    for (int y = 2; y <= h - 3; ++y) {
        for (int x = 2; x <= w - 3; ++x) {
            int sum[3] = { 0, 0, 0 };
            for (int j = 0; j < 5; ++j) {
                for (int i = 0; i < 5; ++i) {
                    int c[3];
                    widen(src[size_t(y + j - 2) * w + (x + i - 2)], c);
                    for (int k = 0; k < 3; ++k)
                        sum[k] += kernel[j][i] * c[k];
                }
            }
            // The kernel adds up to 159. Dividing by 159 x 8 = 1272, or 159 x 4 = 636 for green,
            // takes the mean and undoes the shift in widen at once. A flat red of 31 gives 248 x
            // 159 / 1272 = 31, so no channel can overflow its field.
            dst[size_t(y) * w + x] = uint16_t(((sum[0] / 1272) << 11) | (((sum[1] / 636) << 5) & 0x7E0)
                                              | ((sum[2] / 1272) & 0x1F));
        }
    }
}

void boxBlurH(const uint32_t* src, uint32_t* dst, int w, int h, int r)
{
    boxPass(src, dst, w, h, r, true, widen32, narrow32);
}

void boxBlurT(const uint32_t* src, uint32_t* dst, int w, int h, int r)
{
    boxPass(src, dst, w, h, r, false, widen32, narrow32);
}

void boxBlurH16(const uint16_t* src, uint16_t* dst, int w, int h, int r)
{
    boxPass(src, dst, w, h, r, true, widen, narrow16);
}

void boxBlurT16(const uint16_t* src, uint16_t* dst, int w, int h, int r)
{
    boxPass(src, dst, w, h, r, false, widen, narrow16);
}

void boxBlur(uint32_t* src, uint32_t* dst, int w, int h, int r)
{
    // The passes cannot work in place, so the source moves to dst, the horizontal pass writes back
    // into src and the vertical pass ends in dst. src is left holding the horizontal result, and
    // the two buffers must differ.
    copyImage(dst, src, w, h);
    boxBlurH(dst, src, w, h, r);
    boxBlurT(src, dst, w, h, r);
}

void boxBlur16(uint16_t* src, uint16_t* dst, int w, int h, int r)
{
    copyImage(dst, src, w, h);
    boxBlurH16(dst, src, w, h, r);
    boxBlurT16(src, dst, w, h, r);
}

// Three box passes of widths b - 1 and b + 1 stand in for the Gaussian, with b even so that both
// widths are odd and have a centre. m is how many passes take the narrower box so that the
// variances add up to about sigma squared. For sigma = 2: s2 = 48, a = 4, b = 4, m = round(1.5) =
// 2, giving radii 1, 1, 2. Sigma 0 gives three zero radii.
void gaussianBoxRadii(float sigma, int radii[3])
{
    const float s2 = 12.0f * sigma * sigma;
    const int a = int(std::floor(std::sqrt(s2 / 3.0f + 1.0f)));
    const int b = a + (a % 2);
    const float m = std::round((s2 - 3.0f * float((b - 1) * (b - 1)) - float(12 * b - 12) - 9.0f) / float(-4 * b));
    for (int p = 0; p < 3; ++p)
        radii[p] = float(p) < m ? (b - 2) / 2 : b / 2;
}

// Each stage blurs horizontally into one buffer and vertically back into the other, so results
// alternate between A, B and A. The copies between stages put the last result where the next stage
// reads it. A and B must be separate buffers.
void fastGaussian(const uint32_t* src, uint32_t* A, uint32_t* B, int w, int h, float sigma)
{
    int r[3];
    gaussianBoxRadii(sigma, r);
    copyImage(B, src, w, h);
    copyImage(A, B, w, h);
    boxBlurH(A, B, w, h, r[0]);
    boxBlurT(B, A, w, h, r[0]);
    copyImage(B, A, w, h);
    boxBlurH(B, A, w, h, r[1]);
    boxBlurT(A, B, w, h, r[1]);
    copyImage(A, B, w, h);
    boxBlurH(A, B, w, h, r[2]);
    boxBlurT(B, A, w, h, r[2]);
}

// Same scheme as fastGaussian with the image as one of the two work buffers, so results alternate
// between B, image and B. A caller that still needs the original must save it first, as highpass16
// does.
void fastGaussian16(uint16_t* image, uint16_t* B, int w, int h, float sigma)
{
    int r[3];
    gaussianBoxRadii(sigma, r);
    copyImage(B, image, w, h);
    boxBlurH16(B, image, w, h, r[0]);
    boxBlurT16(image, B, w, h, r[0]);
    copyImage(image, B, w, h);
    boxBlurH16(image, B, w, h, r[1]);
    boxBlurT16(B, image, w, h, r[1]);
    copyImage(B, image, w, h);
    boxBlurH16(B, image, w, h, r[2]);
    boxBlurT16(image, B, w, h, r[2]);
}

void highpass(const uint32_t* src, uint32_t* A, uint32_t* B, int w, int h, float sigma, float threshold)
{
    fastGaussian(src, A, B, w, h, sigma);
    // Only the low byte of the cut is kept, so threshold is meant for the range 0 to 1; 0.5 gives
    // 127.
    const uint32_t cut = uint32_t(int(threshold * 255.0f)) & 0xFF;
    for (size_t i = 0; i < pixels(w, h); ++i) {
        // src is read again after the blur, so it must not share memory with A or B. Where the
        // image is flat, source and inverted blur add up to 255 and the average is 127; only
        // detail moves away from that grey. The blur's alpha is 0, so an unthresholded result has
        // half the source alpha.
        const uint32_t g = A[i], s = src[i], inv = g ^ 0xFFFFFFu;
        uint32_t p = pack((byteOf(s, 0) + byteOf(inv, 0)) >> 1, (byteOf(s, 1) + byteOf(inv, 1)) >> 1,
                          (byteOf(s, 2) + byteOf(inv, 2)) >> 1, (byteOf(g, 3) + byteOf(s, 3)) >> 1);
        if (threshold > 0.0f) {
            // The weights add up to 1024, so the shift by 10 is the division. A flat area at 127
            // is not below a cut of 127 and comes out white.
            const uint32_t lum = ((307 * byteOf(p, 0) + 604 * byteOf(p, 1) + 113 * byteOf(p, 2)) >> 10) & 0xFF;
            p = lum < cut ? 0xFF000000u : 0xFFFFFFFFu;
        }
        A[i] = p;
    }
}

void highpass16(uint16_t* image, uint16_t* B, uint16_t* copy, int w, int h, float sigma, float threshold)
{
    // The blur uses the image as a work buffer, so the original is saved here for the comparison
    // below.
    copyImage(copy, image, w, h);
    fastGaussian16(image, B, w, h, sigma);
    const uint32_t cut = uint32_t(int(threshold * 255.0f)) & 0xFF;
    for (size_t i = 0; i < pixels(w, h); ++i) {
        const uint32_t o = copy[i], v = uint32_t(B[i] ^ 0xFFFF);
        // Each channel of the original and of the inverted blur is masked out and added
        // separately, so no carry reaches a neighbouring field. The shifts and the weight 452 (4 x
        // 113) bring the sums to an 8-bit scale. A flat area has sums 31, 63, 31 and ends at
        // 128184 >> 10 = 125.
        const uint32_t lum = (((v & 0x1F) + (o & 0x1F)) * 452 + (((v & 0x7E0) + (o & 0x7E0)) >> 4) * 604
                              + (((v & 0xF800) + (o & 0xF800)) >> 9) * 307)
            >> 10;
        image[i] = (lum & 0xFF) >= cut ? 0xFFFF : 0;
    }
}

void outlineFilter(const uint32_t* src, uint32_t* dst, int w, int h, int t)
{
    // This pass decides columns 1 onwards, white or 0. Column 0 gets no white from either pass, so
    // the caller must fill it beforehand.
    if (w > 1)
        for (int y = 0; y < h; ++y)
            for (int x = 1; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                dst[i] = differs(src[i], src[i - 1], t) ? 0u : 0xFFFFFFu;
            }
    // The second pass only clears pixels and so keeps the edges found by the first. It reads src
    // again, so dst must be a separate buffer.
    if (h > 1)
        for (int x = 0; x < w; ++x)
            for (int y = 1; y < h; ++y) {
                const size_t i = size_t(y) * w + x;
                if (differs(src[i], src[i - size_t(w)], t))
                    dst[i] = 0;
            }
}

void outlineFillFilter(const uint32_t* src, uint32_t* dst, int w, int h, int t)
{
    if (w < 2 || h < 1)
        return;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = src + size_t(y) * w;
        // Every row starts white, and column 0 of dst is not written. With t = 10, the values 50,
        // 60, 50, 39 keep white through the fall of 10 and turn black at the fall of 11.
        uint32_t state = 0xFFFFFFFFu;
        int prev = int(byteOf(row[0], 1));
        for (int x = 1; x < w; ++x) {
            const int cur = int(byteOf(row[x], 1));
            if (cur - prev >= t)
                state = 0xFFFFFFFFu;
            else if (prev - cur > t)
                state = 0;
            dst[size_t(y) * w + x] = state;
            // Comparison is with the direct neighbour, so a slow ramp with small steps does not
            // change the state however far it climbs.
            prev = cur;
        }
    }
}

void sobel(const uint32_t* src, uint32_t* dst, int w, int h, int8_t a, int8_t b, uint8_t, uint8_t cut, int8_t)
{
    // a weights the corners and b the middles; kx responds to change along a row, ky to change
    // down a column.
    const int kx[3][3] = { { -a, 0, a }, { -b, 0, b }, { -a, 0, a } };
    const int ky[3][3] = { { a, b, a }, { 0, 0, 0 }, { -a, -b, -a } };
    auto intensity = [](uint32_t p) { return int(std::max({ byteOf(p, 0), byteOf(p, 1), byteOf(p, 2) })); };
    // The limit h - 4 (and w - 4 below) leaves the last three rows and columns of dst unwritten.
    for (int y = 0; y <= h - 4; ++y) {
        for (int x = 0; x <= w - 4; ++x) {
            int gx = 0, gy = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    const int v = intensity(src[size_t(y + j) * w + (x + i)]);
                    gx += kx[j][i] * v;
                    gy += ky[j][i] * v;
                }
            const int v = std::abs(gx) + std::abs(gy);
            uint32_t out;
            // Weak gradients become white and strong ones black. In the last branch v is at most
            // 255, so 255 - v fits a byte and the multiplication copies it into three channels.
            // With a = 1, b = 2, cut = 30, a vertical step from 0 to 20 gives v = 80 and grey 175.
            if (v < int(cut))
                out = 0xFFFFFFu;
            else if (v > 255 - int(cut))
                out = 0;
            else
                out = uint32_t(255 - v) * 0x010101u;
            dst[size_t(y) * w + x] = out;
        }
    }
}

void cleanEdges(uint32_t* image, uint16_t w, uint16_t h, uint16_t n, uint32_t colour)
{
    cleanEdgeSizes(image, w, h, n, n, n, n, colour);
}

void cleanEdgeSizes(uint32_t* image, uint32_t w, uint32_t h, uint32_t top, uint32_t bottom, uint32_t left,
                    uint32_t right, uint32_t colour)
{
    // A frame wider than its side is cut to the side rather than painted past the image.
    top = std::min(top, h), bottom = std::min(bottom, h), left = std::min(left, w), right = std::min(right, w);
    auto row = [&](uint32_t y) { std::fill_n(image + size_t(y) * w, w, colour); };
    for (uint32_t y = 0; y < top; ++y)
        row(y);
    // The unsigned subtraction relies on the cut above: h = 4 with bottom = 6 would wrap to a huge
    // row number. The same holds for w - right below.
    for (uint32_t y = h - bottom; y < h; ++y)
        row(y);
    for (uint32_t y = 0; y < h; ++y) {
        std::fill_n(image + size_t(y) * w, left, colour);
        std::fill_n(image + size_t(y) * w + (w - right), right, colour);
    }
}

void fattenImage(uint32_t* dst, const uint32_t* src, int w, int h)
{
    if (w < 3)
        return;
    // Staying one pixel inside keeps the four neighbour writes within the image. The corners of
    // dst are not written at all, and other border pixels only when the interior pixel beside them
    // has colour.
    for (int y = 1; y <= h - 2; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            const size_t i = size_t(y) * w + x;
            const uint32_t p = src[i];
            dst[i] = p;
            if ((p & 0xFFFFFFu) == 0)
                continue;
            dst[i - 1] = p;
            dst[i + 1] = p;
            dst[i - size_t(w)] = p;
            dst[i + size_t(w)] = p;
        }
    }
}

void fattenImageSize(uint32_t* dst, const uint32_t* src, uint32_t* scratch, int w, int h, int passes)
{
    // The first pass runs whatever passes says, so 0 acts like 1.
    fattenImage(dst, src, w, h);
    if (w < 3 || h < 3)
        return;
    for (int p = 1; p < passes; ++p) {
        fattenImage(scratch, dst, w, h);
        // The whole of scratch is copied, including border pixels fattenImage did not touch, so
        // the caller must hand over scratch with a defined border.
        copyImage(dst, scratch, w, h);
    }
}

void ff_addPoint(int x, int y, int& w, uint32_t* list, int& count, int& minX, int& minY, int& maxX, int& maxY)
{
    list[count] = uint32_t(x + y * w);
    ++count;
    // A point that lowers the minimum is not tested against the maximum. The caller must therefore
    // start both bounds at a real point, not at an inverted empty box.
    if (x < minX)
        minX = x;
    else if (x > maxX)
        maxX = x;
    if (y < minY)
        minY = y;
    else if (y > maxY)
        maxY = y;
}

void floodFill2(uint32_t* image, uint32_t* stack, int w, int h, int x, int y, uint32_t colour, int16_t tol,
                uint32_t& end, uint32_t& start)
{
    // Set before the checks so that an early return reports an empty range.
    end = start;
    const size_t total = pixels(w, h);
    if (total == 0 || x < 0 || y < 0 || x >= w || y >= h)
        return;
    const size_t seedIndex = size_t(y) * w + x;
    const uint32_t seed = image[seedIndex];
    if (seed == colour)
        return;
    size_t write = start;
    stack[write++] = uint32_t(seedIndex);
    // Pixels are painted as they are pushed, which marks them as visited without a separate map.
    image[seedIndex] = colour;
    // Both limits are exclusive: a seed byte of 100 with tol 10 accepts 91 to 109, and a tol of 0
    // fills the seed alone.
    const int lo = std::max(int(byteOf(seed, 0)) - tol, 0);
    const int hi = std::min(int(byteOf(seed, 0)) + tol, 255);
    auto visit = [&](size_t k) {
        const int v = int(byteOf(image[k], 0));
        // The stack holds w x h entries from its start: a colour that qualifies again cannot
        // push past it.
        if (v > lo && v < hi && write - start < total) {
            stack[write++] = uint32_t(k);
            image[k] = colour;
        }
    };
    // The stack serves as a queue and is not popped, so its entries from start up to end list the
    // pixels reached, in fill order.
    for (size_t j = start; j < write; ++j) {
        if (j >= end)
            end = uint32_t(j + 1);
        if (j + 9 >= total)
            break;
        const size_t k = stack[j];
        const int px = int(k % size_t(w)), py = int(k / size_t(w));
        if (px > 0)
            visit(k - 1);
        if (px < w - 1)
            visit(k + 1);
        if (py > 0)
            visit(k - size_t(w));
        if (py < h - 1)
            visit(k + size_t(w));
    }
}

void floodStack(uint32_t* image, uint32_t value, const uint32_t* list, uint32_t n)
{
    // The indices are used unchecked and must come from a fill of an image of the same size.
    for (uint32_t k = 0; k < n; ++k)
        image[list[k]] = value;
}

void floodFill3(uint32_t* image, uint32_t* stack, int w, int h, int x, int y, uint32_t colour, uint32_t limit)
{
    // Colour 0 would let painted pixels qualify again without end.
    if (colour == 0 || x < 0 || y < 0 || x >= w || y >= h)
        return;
    size_t write = 0;
    const size_t seed = size_t(y) * w + x;
    stack[write++] = uint32_t(seed);
    image[seed] = colour;
    for (size_t j = 0; j < write; ++j) {
        const size_t k = stack[j];
        const int px = int(k % size_t(w)), py = int(k / size_t(w));
        auto visit = [&](size_t n) {
            // Painting on push lets each pixel enter the stack once, so w x h words are enough.
            if (image[n] == 0) {
                stack[write++] = uint32_t(n);
                image[n] = colour;
            }
        };
        if (px > 0)
            visit(k - 1);
        if (px < w - 1)
            visit(k + 1);
        if (py > 0)
            visit(k - size_t(w));
        if (py < h - 1)
            visit(k + size_t(w));
    }
    // Nothing was popped, so the stack still lists the whole region. The value 1 rather than 0
    // stops filterBlobSizes from filling a large region again at each of its pixels. With limit
    // 50, a region of 50 pixels keeps its colour and one of 51 becomes 1.
    if (write > limit)
        floodStack(image, 1, stack, uint32_t(write));
}

void filterBlobSizes(uint32_t* image, uint32_t* stack, int w, int h, uint32_t key, uint32_t colour, uint32_t limit)
{
    // With key 0 each region is filled at its first pixel in scan order and no longer matches
    // afterwards. With another key, floodFill3 paints the matching pixel and spreads only through
    // zero pixels next to it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image[size_t(y) * w + x] == key)
                floodFill3(image, stack, w, h, x, y, colour, limit);
}

void expandRange(uint8_t* bytes, int w, int h)
{
    const size_t n = pixels(w, h);
    if (n == 0)
        return;
    int minC[3] = { 255, 255, 255 }, maxC[3] = { 0, 0, 0 };
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int v = bytes[i * 4 + size_t(c)];
            if (v < minC[c])
                minC[c] = v;
            else if (v > maxC[c])
                maxC[c] = v;
        }
    }
    // One range serves all three channels, so they are scaled alike and a grey pixel stays grey.
    // With lo = 50 and hi = 150 the scale is 2.55 and 100 becomes 127. Byte 3 is untouched.
    const int lo = std::min({ minC[0], minC[1], minC[2] });
    const int hi = std::max({ maxC[0], maxC[1], maxC[2] });
    // A single-valued image has no range to stretch: it is left as it is.
    if (hi <= lo)
        return;
    const float scale = 255.0f / float(hi - lo);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            uint8_t& v = bytes[i * 4 + size_t(c)];
            v = uint8_t(int(float(int(v) - lo) * scale));
        }
}

int32_t histogram(const uint32_t* image, int w, int h, uint32_t* bins, float fraction)
{
    std::fill_n(bins, 256, 0u);
    for (size_t i = 0; i < pixels(w, h); ++i) {
        const uint32_t p = image[i];
        const double l = 0.2125 * double(byteOf(p, 0)) + 0.7154 * double(byteOf(p, 1)) + 0.0721 * double(byteOf(p, 2));
        ++bins[std::min(255, int(l))];
    }
    const uint32_t largest = *std::max_element(bins, bins + 256);
    const float scaled = float(largest) * fraction;
    // A negative fraction acts as 0, where every non-empty bin counts. With a largest bin of 1000
    // and fraction 0.25 a bin needs more than 250 pixels; if the outermost such bins are 40 and
    // 200 the result is 160. One bin, or none, gives 0.
    const uint32_t cut = scaled > 0.0f ? uint32_t(scaled) : 0u;
    int first = -1, last = -1;
    for (int b = 0; b < 256; ++b) {
        if (bins[b] > cut) {
            if (first < 0)
                first = b;
            last = b;
        }
    }
    return first < 0 ? 0 : last - first;
}

void applyColourFilterRGBA(uint32_t* image, int w, int h, int kind, float power)
{
    for (size_t i = 0; i < pixels(w, h); ++i) {
        float c[3] = { float(byteOf(image[i], 0)), float(byteOf(image[i], 1)), float(byteOf(image[i], 2)) };
        switch (kind) {
        case 0: {
            // p is a weighted brightness, and each channel's distance from it is scaled: power 0
            // gives grey, 1 leaves the colour and more strengthens it.
            const float p = std::sqrt(0.1f * c[2] * c[2] + (0.6f * c[1] * c[1] + 0.3f * c[0] * c[0]));
            for (float& v : c)
                v = clamp255((v - p) * power + p);
            break;
        }
        case 1: {
            // The line pivots on mid-grey 127.5 with slope 2 x power, so power 0.5 changes
            // nothing. Power 4 takes 140 to 12.5 x 8 + 127.5, stored as 227.
            const float k = 2.0f * power, base = (1.0f - k) * 0.5f;
            for (float& v : c)
                v = clamp255((v / 255.0f * k + base) * 255.0f);
            break;
        }
        case 2:
            // A power above 1 darkens the middle tones: with 2, 128 becomes 64. The ends 0 and 255
            // stay put for positive powers.
            for (float& v : c)
                v = std::min(255.0f, std::pow(v / 255.0f, power) * 255.0f);
            break;
        case 3: {
            // The remainder keeps the shift below 32, where it is defined. The low s bits are all
            // set: s = 6 leaves the levels 63, 127, 191 and 255, so 100 becomes 127. From s = 8 on
            // every byte is 255.
            const unsigned s = unsigned(int(power)) % 32;
            const uint32_t fill = ~(~0u << s) & 0xFF;
            for (float& v : c)
                v = float((((uint32_t(v) >> s) << s) | fill) & 0xFF);
            break;
        }
        default:
            break;
        }
        // This also runs for an unknown kind, which therefore still loses its alpha and gets odd
        // colour bytes.
        image[i] = pack(uint32_t(int(c[0])), uint32_t(int(c[1])), uint32_t(int(c[2])), 0) | 0x010101u;
    }
}

void selectByColour(const uint32_t* src, int w, int h, int x, int y, int kind, uint32_t tolerance, float*, unsigned&,
                    uint32_t* mask, uint32_t* work)
{
    const size_t n = pixels(w, h);
    if (n == 0 || x < 0 || y < 0 || x >= w || y >= h)
        return;
    copyImage(work, src, w, h);
    // The filter runs on the copy in work, and the pick is read after it, so both sides of the
    // comparison are filtered colours. src stays unchanged.
    applyColourFilterRGBA(work, w, h, kind, kind == 3 ? 6.0f : 4.0f);
    const uint32_t pick = work[size_t(y) * w + x];
    const int t = int(tolerance & 0xFF);
    int lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        // The limits are inclusive: with kind 3, a pick of 127 and tolerance 64 accept 63 to 191,
        // the neighbouring levels too.
        lo[c] = std::max(int(byteOf(pick, c)) - t, 0);
        hi[c] = std::min(int(byteOf(pick, c)) + t, 255);
    }
    for (size_t i = 0; i < n; ++i) {
        bool inside = true;
        for (int c = 0; c < 3 && inside; ++c) {
            const int v = int(byteOf(work[i], c));
            inside = v >= lo[c] && v <= hi[c];
        }
        mask[i] = inside ? 0xFFFFFFu : 0u;
    }
}

}  // namespace srt_image
