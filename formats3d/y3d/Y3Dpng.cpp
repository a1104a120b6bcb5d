/*
 * Turns a texture's texels into PNG bytes and back, with SDL_image doing the compression and all
 * data staying in memory. Encoding wraps the texels in a borrowed SDL surface and lets the encoder
 * write through an SDL stream whose callbacks grow a string. Decoding first checks the header's
 * declared size, then reads the bytes in place and hands the resulting surface to the texture.
 */
#include "formats3d/y3d/Y3Dpng.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <SDL.h>
#include <SDL_image.h>

#include "graphics/CIwTexture.h"

namespace y3d {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// An SDL write stream that grows a string, so the encoder needs no temporary file.
struct StringSink {
    std::string bytes;
    size_t position = 0;

    static StringSink& of(SDL_RWops* rw) { return *static_cast<StringSink*>(rw->hidden.unknown.data1); }

    static Sint64 size(SDL_RWops* rw) { return Sint64(of(rw).bytes.size()); }
    static Sint64 seek(SDL_RWops* rw, Sint64 offset, int whence)
    {
        StringSink& sink = of(rw);
        Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(sink.position) : Sint64(sink.bytes.size());
        // A refused seek returns -1 and leaves the position as it was; one past the end is
        // accepted, and the next write fills the gap with zeros.
        if (base + offset < 0)
            return SDL_SetError("seek before the start");
        sink.position = size_t(base + offset);
        return Sint64(sink.position);
    }
    static size_t read(SDL_RWops*, void*, size_t, size_t) { return 0; }
    static size_t write(SDL_RWops* rw, const void* data, size_t size, size_t count)
    {
        StringSink& sink = of(rw);
        const size_t length = size * count;
        // Grows only when the write runs past the end: with 10 bytes held, 3 bytes at position 4
        // overwrite, while 3 at position 9 extend the string to 12.
        if (sink.position + length > sink.bytes.size())
            sink.bytes.resize(sink.position + length);
        std::memcpy(sink.bytes.data() + sink.position, data, length);
        sink.position += length;
        // SDL counts written objects here, not bytes.
        return count;
    }
    static int close(SDL_RWops* rw)
    {
        SDL_FreeRW(rw);
        return 0;
    }
};

// 0 when the four bytes at `at` are not all there.
uint32_t bigEndian32(const std::string& bytes, size_t at)
{
    // Testing the offset first keeps the subtraction from wrapping round.
    if (at > bytes.size() || bytes.size() - at < 4)
        return 0;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The image size comes from outside: a few bytes of PNG can declare an image of many gigabytes,
// which the decoder would try to allocate before finding the data missing.
constexpr uint32_t kMaxSide = 16384;
// Tighter than the side limit alone: 16384 x 4096 just passes, 16384 x 16384 does not.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

bool plausiblePng(const std::string& bytes)
{
    static constexpr unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // 24 bytes reach exactly to the end of the height field, so both reads below are in range.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    const uint32_t width = bigEndian32(bytes, 16);
    const uint32_t height = bigEndian32(bytes, 20);
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide
        && uint64_t(width) * height <= kMaxPixels;
}

}  // namespace

std::string encodePng(const CIwTexture& texture)
{
    const uint16_t bpp = texture.GetBytesPerPixel();
    if (!texture.HasTexels() || texture.GetWidth() == 0 || texture.GetHeight() == 0 || (bpp != 3 && bpp != 4))
        return {};
    // The texels are only read; SDL's surface type has no const form.
    void* texels = const_cast<uint8_t*>(texture.GetTexelData());
    const bool rgb = bpp == 3;
    // The surface borrows the texels without copying, with rows packed tightly: 5 RGB pixels take
    // 15 bytes.
    SurfacePtr surface(SDL_CreateRGBSurfaceFrom(texels, int(texture.GetWidth()), int(texture.GetHeight()),
                                                rgb ? 24 : 32, int(texture.GetWidth() * bpp), 0x000000ffu,
                                                0x0000ff00u, 0x00ff0000u, rgb ? 0u : 0xff000000u));
    if (!surface) {
        SDL_Log("PNG encoding: no surface: %s", SDL_GetError());
        return {};
    }
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw)
        return {};
    StringSink sink;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    rw->size = &StringSink::size;
    rw->seek = &StringSink::seek;
    rw->read = &StringSink::read;
    rw->write = &StringSink::write;
    rw->close = &StringSink::close;
    // The final 1 makes SDL_image close the stream, which frees rw through the close callback; rw
    // must not be used afterwards.
    if (IMG_SavePNG_RW(surface.get(), rw, 1) != 0) {
        SDL_Log("PNG encoding failed: %s", SDL_GetError());
        return {};
    }
    // A member of a local is not moved implicitly, so without the move the whole image would be
    // copied.
    return std::move(sink.bytes);
}

bool decodePng(const std::string& bytes, CIwTexture& texture)
{
    if (!plausiblePng(bytes))
        return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(std::min<size_t>(bytes.size(), size_t(INT32_MAX))));
    if (!rw)
        return false;
    SDL_Surface* surface = IMG_LoadPNG_RW(rw);
    SDL_RWclose(rw);
    if (!surface) {
        SDL_Log("PNG decoding failed: %s", SDL_GetError());
        return false;
    }
    return texture.fromSurface(surface) == 0;
}

}  // namespace y3d
