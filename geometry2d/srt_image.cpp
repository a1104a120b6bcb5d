#include "geometry2d/srt_image.h"

#include <algorithm>
#include <cstring>

namespace srt_image {

namespace {

uint32_t pack(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3)
{
    return (b0 & 0xFFu) | ((b1 & 0xFFu) << 8) | ((b2 & 0xFFu) << 16) | ((b3 & 0xFFu) << 24);
}

// RGB565 channels widened by repeating each channel's own low bits (the reduction's rule).
void ownBitFill(uint16_t v, uint32_t& r, uint32_t& g, uint32_t& b)
{
    const uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
    r = (r5 << 3) | (r5 & 7);
    g = (g6 << 2) | (g6 & 7);
    b = (b5 << 3) | (b5 & 7);
}

// RGB565 channels widened as the plain conversions do: red's low bits are bits 6-8 of the word.
void lowBitFill(uint16_t v, uint32_t& r, uint32_t& g, uint32_t& b)
{
    const uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
    r = ((r5 << 3) | ((uint32_t(v) >> 6) & 7)) & 0xFF;
    g = ((g6 << 2) | (g6 & 7)) & 0xFF;
    b = ((b5 << 3) | (b5 & 7)) & 0xFF;
}

uint32_t rgba(uint16_t v)
{
    uint32_t r, g, b;
    lowBitFill(v, r, g, b);
    return pack(r, g, b, 255);
}

uint32_t argb(uint16_t v)
{
    uint32_t r, g, b;
    lowBitFill(v, r, g, b);
    return pack(b, g, r, 255);
}

uint32_t abgr(uint16_t v)
{
    uint32_t r, g, b;
    lowBitFill(v, r, g, b);
    return pack(255, b, g, r);
}

// Sums of one block's channels. 64-bit, so blocks beyond 2^11 a side cannot wrap.
struct BlockSum {
    uint64_t c[4] {};
    void add(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3)
    {
        c[0] += b0;
        c[1] += b1;
        c[2] += b2;
        c[3] += b3;
    }
    uint32_t mean(unsigned shift) const
    {
        return pack(uint32_t(c[0] >> shift), uint32_t(c[1] >> shift), uint32_t(c[2] >> shift),
                    uint32_t(c[3] >> shift));
    }
};

// Runs `addPixel(sum, x, y)` over every whole 2^k block and stores each block's truncated mean.
template <typename AddPixel>
void averageBlocks(uint32_t* dst, uint32_t w, uint32_t h, unsigned k, AddPixel addPixel)
{
    const uint32_t ow = w >> k, oh = h >> k, n = 1u << k;
    // Dividing by n^2 = 2^(2k) with truncation is a right shift of the non-negative sums.
    const unsigned shift = 2 * k;
    for (uint32_t oy = 0; oy < oh; ++oy) {
        for (uint32_t ox = 0; ox < ow; ++ox) {
            BlockSum s;
            for (uint32_t y = oy * n; y < oy * n + n; ++y)
                for (uint32_t x = ox * n; x < ox * n + n; ++x)
                    addPixel(s, x, y);
            dst[size_t(oy) * ow + ox] = s.mean(shift);
        }
    }
}

}  // namespace

void reduceImage(std::vector<uint8_t>& out, const uint8_t* src, uint32_t& width, uint32_t& height, uint16_t& pitch,
                 uint16_t& bytesPerPixel, uint32_t limit)
{
    // A limit of 0 would never be met; 31 halvings take any 32-bit side down to 1.
    limit = std::max<uint32_t>(limit, 1);
    uint32_t k = 0;
    while (k < 31 && ((width >> k) > limit || (height >> k) > limit))
        ++k;

    const uint32_t ow = width >> k, oh = height >> k;
    out.resize(size_t(ow) * oh * 4);
    uint32_t* dst = reinterpret_cast<uint32_t*>(out.data());
    if (!out.empty()) {
        switch (bytesPerPixel) {
        case 4:
            reduceImageSize(dst, reinterpret_cast<const uint32_t*>(src), width, height, k);
            break;
        case 3:
            reduceImageSize24to32(dst, src, width, height, pitch, uint8_t(k));
            break;
        case 2:
            reduceImageSize16to32(dst, reinterpret_cast<const uint16_t*>(src), width, height, pitch, uint8_t(k));
            break;
        default:
            break;
        }
    }
    width = ow;
    height = oh;
    bytesPerPixel = 4;
    pitch = uint16_t(ow * 4);
}

void reduceImageSize(uint32_t* dst, const uint32_t* src, uint32_t w, uint32_t h, uint32_t k)
{
    if (k == 0) {
        std::memcpy(dst, src, size_t(w) * h * 4);
        return;
    }
    averageBlocks(dst, w, h, k, [&](BlockSum& s, uint32_t x, uint32_t y) {
        const uint32_t p = src[size_t(y) * w + x];
        s.add(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24);
    });
}

void reduceImageSize24to32(uint32_t* dst, const uint8_t* src, uint32_t w, uint32_t h, uint32_t pitch, uint8_t k)
{
    averageBlocks(dst, w, h, k, [&](BlockSum& s, uint32_t x, uint32_t y) {
        const uint8_t* p = src + size_t(y) * pitch + size_t(x) * 3;
        s.add(p[2], p[1], p[0], 255);
    });
}

void reduceImageSize16to32(uint32_t* dst, const uint16_t* src, uint32_t w, uint32_t h, uint32_t pitch, uint8_t k)
{
    const size_t rowWords = pitch / 2;
    averageBlocks(dst, w, h, k, [&](BlockSum& s, uint32_t x, uint32_t y) {
        uint32_t r, g, b;
        ownBitFill(src[size_t(y) * rowWords + x], r, g, b);
        s.add(r, g, b, 255);
    });
}

void convertImage24to32(uint32_t* dst, const uint8_t* src, uint32_t w, uint32_t h)
{
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i, src += 3)
        dst[i] = pack(src[2], src[1], src[0], 255);
}

void convertRGB565toRGBA8888(uint32_t* dst, const uint16_t* src, uint16_t w, uint16_t h)
{
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i)
        dst[i] = rgba(src[i]);
}

void convertRGB565toARGB8888(uint32_t* dst, const uint16_t* src, uint16_t w, uint16_t h)
{
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i)
        dst[i] = argb(src[i]);
}

void convertRGB565toABGR8888(uint32_t* dst, const uint16_t* src, uint16_t w, uint16_t h)
{
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i)
        dst[i] = abgr(src[i]);
}

void convertRGB565toARGB8888rot90(uint32_t* dst, const uint16_t* src, uint16_t& w, uint16_t& h)
{
    const uint32_t W = w, H = h;
    // Destination (x', y'), H columns wide, takes source (y', x').
    for (uint32_t y = 0; y < W; ++y)
        for (uint32_t x = 0; x < H; ++x)
            dst[size_t(y) * H + x] = argb(src[size_t(x) * W + y]);
    std::swap(w, h);
}

void convertRGB565toARGB8888rot270(uint32_t* dst, const uint16_t* src, uint16_t& w, uint16_t& h)
{
    const uint32_t W = w, H = h;
    // Destination (x', y') takes source (W-1-y', H-1-x'): the transpose about the other diagonal.
    for (uint32_t y = 0; y < W; ++y)
        for (uint32_t x = 0; x < H; ++x)
            dst[size_t(y) * H + x] = argb(src[size_t(H - 1 - x) * W + (W - 1 - y)]);
    std::swap(w, h);
}

void convertRGB565toRGBA8888rot90(uint32_t* dst, const uint16_t* src, uint16_t& w, uint16_t& h)
{
    const uint32_t W = w, H = h;
    for (uint32_t y = 0; y < W; ++y)
        for (uint32_t x = 0; x < H; ++x)
            dst[size_t(y) * H + x] = rgba(src[size_t(H - 1 - x) * W + (W - 1 - y)]);
    std::swap(w, h);
}

void rotateImage90(uint32_t* image, uint32_t w, uint32_t h)
{
    const size_t n = size_t(w) * h;
    if (n == 0)
        return;
    std::vector<uint32_t> turned(n);
    // Destination (x', y'), h wide and w high, takes source (w-1-y', x').
    for (uint32_t y = 0; y < w; ++y)
        for (uint32_t x = 0; x < h; ++x)
            turned[size_t(y) * h + x] = image[size_t(x) * w + (w - 1 - y)];
    std::memcpy(image, turned.data(), n * 4);
}

void rotateImage90Inplace(uint32_t* image, uint32_t w, uint32_t h)
{
    const size_t W = w, H = h, n = W * H;
    if (n == 0)
        return;
    // Transpose by following each permutation cycle from its smallest index: position i of the
    // transposed array (W rows of H pixels) holds source index (i mod H) * W + i / H.
    for (size_t i = 0; i < n; ++i) {
        size_t j = i;
        do {
            j = (j % H) * W + j / H;
        } while (j < i);
        std::swap(image[i], image[j]);
    }
    // Reverse the order of the W rows: source column W-1 becomes the top row.
    for (size_t r = (W - 1) / 2 + 1; r-- > 0;)
        for (size_t c = H; c-- > 0;)
            std::swap(image[r * H + c], image[(W - 1 - r) * H + c]);
}

void rotateImage180(uint32_t* dst, const uint32_t* src, uint32_t w, uint32_t h)
{
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i)
        dst[n - 1 - i] = src[i];
}

namespace {

void enlargeToMask(const uint32_t* src, int w, int h, uint8_t* mask, int n)
{
    if (w < 1 || h < 1)
        return;
    const size_t maskWidth = size_t(w) * n;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t v = uint8_t(src[size_t(y) * w + x] & 0xFF);
            for (int j = 0; j < n; ++j)
                std::memset(mask + (size_t(y) * n + j) * maskWidth + size_t(x) * n, v, size_t(n));
        }
    }
}

// One bicubic interpolation of four byte samples at fraction d. The differences wrap as bytes
// and the coefficients are truncated to bytes, which the resampler's output depends on.
uint8_t cubic(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, float d)
{
    const uint8_t a0 = p1;
    const uint8_t d0 = uint8_t(p0 - p1), d2 = uint8_t(p2 - p1), d3 = uint8_t(p3 - p1);
    const uint8_t a1 = uint8_t(int64_t(double(d2) - d0 / 3.0 - d3 / 6.0));
    const uint8_t a2 = uint8_t(int64_t(d0 / 2.0 + d2 / 2.0));
    const uint8_t a3 = uint8_t(int64_t(-d0 / 6.0 - d2 / 2.0 + d3 / 6.0));
    const float c = float(a3) * d * d * d + float(a2) * d * d + float(a1) * d + float(a0);
    return uint8_t(int64_t(c));
}

}  // namespace

void resizeImage2x2(const uint32_t* src, int w, int h, uint8_t* mask)
{
    enlargeToMask(src, w, h, mask, 2);
}

void resizeImage3x3(const uint32_t* src, int w, int h, uint8_t* mask)
{
    enlargeToMask(src, w, h, mask, 3);
}

void bicubicresize(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int sw, int sh, int dw, int dh)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // Vectors carry their sizes: refuse rather than read or write past them.
    if (in.size() < size_t(sw) * sh * 3 || out.size() < size_t(dw) * dh * 3)
        return;
    const float tx = float(sw) / float(dw);
    const float ty = float(sh) / float(dh);
    auto at = [&](int x, int y, int c) { return in[(size_t(y) * sw + x) * 3 + c]; };
    for (int i = 0; i < dh; ++i) {
        const float sy = ty * float(i);
        const int y = int(sy);
        const float dy = sy - float(y);
        for (int j = 0; j < dw; ++j) {
            const float sx = tx * float(j);
            const int x = int(sx);
            const float dx = sx - float(x);
            if (!(x > 0 && x < sw - 4 && y > 0 && y < sh - 4))
                continue;
            for (int c = 0; c < 3; ++c) {
                uint8_t col[4];
                for (int r = 0; r < 4; ++r) {
                    const int row = y - 1 + r;
                    col[r] = cubic(at(x - 1, row, c), at(x, row, c), at(x + 1, row, c), at(x + 2, row, c), dx);
                }
                out[(size_t(i) * dw + j) * 3 + c] = cubic(col[0], col[1], col[2], col[3], dy);
            }
        }
    }
}

}  // namespace srt_image
