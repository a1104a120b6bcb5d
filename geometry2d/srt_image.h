#pragma once

#include <cstdint>
#include <vector>

// Stateless raster operations on caller-owned pixel buffers. Images are w x h pixels, rows top
// first; a 32-bit pixel is one little-endian word whose byte 0 is the first colour channel and
// byte 3 the alpha. RGB565 words hold red in bits 11-15, green in 5-10 and blue in 0-4.
//
// Buffer sizes are the caller's promise: sources of w x h pixels (or h rows of `pitch` bytes where
// a pitch is given) and destinations of the documented output size.
namespace srt_image {

// Halves the image k times, k the smallest count with both sides (shifted right k times) at most
// `limit`, into `out` as 32-bit pixels (block averages, truncated). Sources of 2 (RGB565), 3 or 4
// bytes a pixel; other depths leave `out` resized but unconverted. Writes back the reduced width,
// height, pitch (width x 4) and bytesPerPixel 4. A limit of 0 counts as 1.
void reduceImage(std::vector<uint8_t>& out, const uint8_t* src, uint32_t& width, uint32_t& height, uint16_t& pitch,
                 uint16_t& bytesPerPixel, uint32_t limit);

// The block-averaging workers: output pixel (X, Y) is the mean of the 2^k x 2^k source block at
// (X << k, Y << k); the last w mod 2^k columns and h mod 2^k rows take no part.
void reduceImageSize(uint32_t* dst, const uint32_t* src, uint32_t w, uint32_t h, uint32_t k);
// 24-bit source rows `pitch` bytes apart; output bytes (s2, s1, s0, 255).
void reduceImageSize24to32(uint32_t* dst, const uint8_t* src, uint32_t w, uint32_t h, uint32_t pitch, uint8_t k);
// RGB565 source rows pitch / 2 words apart; channels widened by repeating their own low bits;
// output bytes (red, green, blue, 255).
void reduceImageSize16to32(uint32_t* dst, const uint16_t* src, uint32_t w, uint32_t h, uint32_t pitch, uint8_t k);

// Packed 24-bit rows to 32-bit pixels (s2, s1, s0, 255).
void convertImage24to32(uint32_t* dst, const uint8_t* src, uint32_t w, uint32_t h);

// RGB565 to 32-bit pixels with alpha 255. Red's low three bits come from bits 6-8 of the source
// word, green's and blue's from their own low bits. The names give the byte order in memory
// (RGBA: red first; ARGB: blue, green, red, alpha; ABGR: alpha, blue, green, red).
void convertRGB565toRGBA8888(uint32_t* dst, const uint16_t* src, uint16_t w, uint16_t h);
void convertRGB565toARGB8888(uint32_t* dst, const uint16_t* src, uint16_t w, uint16_t h);
void convertRGB565toABGR8888(uint32_t* dst, const uint16_t* src, uint16_t w, uint16_t h);
// The same with a re-ordering of a W x H source into H columns and W rows; w and h are swapped.
// rot90 (ARGB) is the transpose; rot270 (ARGB) and RGBA rot90 transpose about the other diagonal.
void convertRGB565toARGB8888rot90(uint32_t* dst, const uint16_t* src, uint16_t& w, uint16_t& h);
void convertRGB565toARGB8888rot270(uint32_t* dst, const uint16_t* src, uint16_t& w, uint16_t& h);
void convertRGB565toRGBA8888rot90(uint32_t* dst, const uint16_t* src, uint16_t& w, uint16_t& h);

// A quarter turn anticlockwise on screen of a w x h image, which becomes h wide and w high.
void rotateImage90(uint32_t* image, uint32_t w, uint32_t h);
// The same result without a second buffer (transpose by cycle following, then row reversal).
void rotateImage90Inplace(uint32_t* image, uint32_t w, uint32_t h);
void rotateImage180(uint32_t* dst, const uint32_t* src, uint32_t w, uint32_t h);

// Nearest-neighbour enlargement of byte 0 of every pixel into an n x n block of a one-byte mask
// that is n x w wide and n x h high.
void resizeImage2x2(const uint32_t* src, int w, int h, uint8_t* mask);
void resizeImage3x3(const uint32_t* src, int w, int h, uint8_t* mask);

// Bicubic resampling of packed 24-bit images; `out` must already hold dw x dh x 3 bytes. Pixels
// whose source position lies on the first row or column or within four pixels of the far edges
// are not written.
void bicubicresize(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int sw, int sh, int dw, int dh);

// ---------------------------------------------------------------------------------------------
// Filters. Colour bytes are bytes 0..2 of a 32-bit pixel; arithmetic is integer unless stated.
// Sizes are the caller's promise: every buffer holds w x h pixels (index stacks w x h words).

// Pixels darker than t (luminance 0.21 b0 + 0.72 b1 + 0.07 b2) become 0xFFFFFFFF, the rest 0xFF000000.
void thresholdImage(uint32_t* image, int w, int h, int t);
// Interior pixels take the high nibbles of bytes 0 and 1 of the pixel down and to the right.
void blur(const uint32_t* src, uint32_t* dst, int w, int h);
// The one-row Gaussian (2 4 5 4 2) / 159 at x + y * (w + 2); byte 3 of the result is 0.
uint32_t gaussianPixel(const uint32_t* image, unsigned x, unsigned w, unsigned y);
void gaussianBlur(const uint32_t* src, uint32_t* dst, int w, int h);
void gaussianBlur565(const uint16_t* src, uint16_t* dst, int w, int h);

// Running means over 2r + 1 pixels (edges repeated outwards), per row (H) or column (T).
// Radii need 2r + 1 <= w (H) or <= h (T); larger ones are reduced to fit.
void boxBlurH(const uint32_t* src, uint32_t* dst, int w, int h, int r);
void boxBlurT(const uint32_t* src, uint32_t* dst, int w, int h, int r);
void boxBlurH16(const uint16_t* src, uint16_t* dst, int w, int h, int r);
void boxBlurT16(const uint16_t* src, uint16_t* dst, int w, int h, int r);
// Horizontal then vertical; the result is in dst, src is overwritten.
void boxBlur(uint32_t* src, uint32_t* dst, int w, int h, int r);
void boxBlur16(uint16_t* src, uint16_t* dst, int w, int h, int r);
// The three box radii that approximate a Gaussian of deviation sigma.
void gaussianBoxRadii(float sigma, int radii[3]);
// Three box-blur stages; the result is in A (src is only read).
void fastGaussian(const uint32_t* src, uint32_t* A, uint32_t* B, int w, int h, float sigma);
// The result is in B; the image is overwritten.
void fastGaussian16(uint16_t* image, uint16_t* B, int w, int h, float sigma);
// The image averaged with its inverted blur (result in A), then thresholded when threshold > 0.
void highpass(const uint32_t* src, uint32_t* A, uint32_t* B, int w, int h, float sigma, float threshold);
// The RGB565 form, always thresholded; the result is in the image.
void highpass16(uint16_t* image, uint16_t* B, uint16_t* copy, int w, int h, float sigma, float threshold);

// 0 where a colour byte differs from the left (pass 1) or upper (pass 2) neighbour by more than t.
void outlineFilter(const uint32_t* src, uint32_t* dst, int w, int h, int t);
// Per row, white after a rise of byte 1 by t or more, black after a fall of more than t.
void outlineFillFilter(const uint32_t* src, uint32_t* dst, int w, int h, int t);
// Sobel edges of the largest colour byte, written at each window's top-left pixel.
void sobel(const uint32_t* src, uint32_t* dst, int w, int h, int8_t a, int8_t b, uint8_t, uint8_t cut, int8_t);

// Paints a frame in the colour: n pixels wide, or one width a side.
void cleanEdges(uint32_t* image, uint16_t w, uint16_t h, uint16_t n, uint32_t colour);
void cleanEdgeSizes(uint32_t* image, uint32_t w, uint32_t h, uint32_t top, uint32_t bottom, uint32_t left,
                    uint32_t right, uint32_t colour);
// Dilation by one pixel of every pixel whose colour bytes are not all zero.
void fattenImage(uint32_t* dst, const uint32_t* src, int w, int h);
void fattenImageSize(uint32_t* dst, const uint32_t* src, uint32_t* scratch, int w, int h, int passes);

// Flood fills over an index stack (indices x + y * w) of at least w x h words.
void ff_addPoint(int x, int y, int& w, uint32_t* list, int& count, int& minX, int& minY, int& maxX, int& maxY);
// Fills the 4-connected pixels whose byte 0 lies strictly within tol of the seed's.
void floodFill2(uint32_t* image, uint32_t* stack, int w, int h, int x, int y, uint32_t colour, int16_t tol,
                uint32_t& end, uint32_t& start);
void floodStack(uint32_t* image, uint32_t value, const uint32_t* list, uint32_t n);
// Fills the zero region from (x, y) with colour (not 0), or with 1 when it has more than limit pixels.
void floodFill3(uint32_t* image, uint32_t* stack, int w, int h, int x, int y, uint32_t colour, uint32_t limit);
void filterBlobSizes(uint32_t* image, uint32_t* stack, int w, int h, uint32_t key, uint32_t colour, uint32_t limit);

// Stretches the colour bytes to the full range; a single-valued image is left as it is.
void expandRange(uint8_t* bytes, int w, int h);
// Luminance histogram into 256 bins; the spread of the bins above fraction of the largest one.
int32_t histogram(const uint32_t* image, int w, int h, uint32_t* bins, float fraction);
// Kinds: 0 saturation, 1 contrast, 2 gamma, 3 posterisation. Written bytes are odd, alpha 0.
void applyColourFilterRGBA(uint32_t* image, int w, int h, int kind, float power);
// Marks (0xFFFFFF) the pixels whose filtered colour lies within tolerance of the filtered pick.
void selectByColour(const uint32_t* src, int w, int h, int x, int y, int kind, uint32_t tolerance, float*, unsigned&,
                    uint32_t* mask, uint32_t* work);

}  // namespace srt_image
