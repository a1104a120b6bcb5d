#include "graphics/OutsideImage.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "graphics/CIwTexture.h"

namespace gfx {

namespace {

// Outside files larger than this are not read into memory to be looked at.
constexpr std::uint64_t kMaxFileBytes = 512ull * 1024 * 1024;

std::uint32_t bigEndian16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void readPngSize(const std::uint8_t* data, std::size_t size, ImageHeader& header)
{
    // The first chunk of every PNG is IHDR: width and height lead its data.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        header.width = bigEndian32(data + 16);
        header.height = bigEndian32(data + 20);
    }
}

// Whether every chunk of the PNG lies inside the bytes and the chunks end with IEND. The decoder
// is not asked otherwise: at the end of the bytes its reads give nothing and report no error, so a
// chunk claiming more bytes than are left had it skip through stale data for ever.
bool pngChunksInBounds(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 8;
    while (size - at >= 12) {
        const std::uint32_t length = bigEndian32(data + at);
        if (length > 0x7FFFFFFFu || length > size - at - 12)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + std::size_t(length);
    }
    return false;
}

bool isFrameHeader(std::uint8_t marker)
{
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

void readJpegSize(const std::uint8_t* data, std::size_t size, ImageHeader& header)
{
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return;
        std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)  // end of image, start of the image data
            return;
        std::uint32_t length = bigEndian16(data + at + 2);
        if (length < 2)
            return;
        if (isFrameHeader(marker)) {
            if (at + 9 <= size) {
                header.height = bigEndian16(data + at + 5);
                header.width = bigEndian16(data + at + 7);
            }
            return;
        }
        at += 2 + length;
    }
}

}  // namespace

ImageHeader readImageHeader(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    ImageHeader header;
    if (!data)
        return header;
    if (size >= 8 && std::memcmp(data, png, 8) == 0) {
        header.kind = ImageHeader::Kind::Png;
        readPngSize(data, size, header);
    } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        header.kind = ImageHeader::Kind::Jpeg;
        readJpegSize(data, size, header);
    }
    return header;
}

std::string imageRefusal(const ImageHeader& header)
{
    if (header.kind == ImageHeader::Kind::Unknown)
        return "the image is neither PNG nor JPEG";
    if (header.width == 0 || header.height == 0)
        return "the image has no pixels";
    if (header.width > kMaxImageSide || header.height > kMaxImageSide
        || std::uint64_t(header.width) * header.height > kMaxImagePixels)
        return "the image of " + std::to_string(header.width) + " x " + std::to_string(header.height)
            + " pixels is too large";
    return "";
}

SDL_Surface* decodeOutsideImage(const void* data, std::size_t size, std::string& error)
{
    ImageHeader header = readImageHeader(static_cast<const std::uint8_t*>(data), size);
    error = imageRefusal(header);
    if (!error.empty())
        return nullptr;
    if (size > std::size_t(INT_MAX)) {
        error = "the image file is too large";
        return nullptr;
    }
    if (header.kind == ImageHeader::Kind::Png && !pngChunksInBounds(static_cast<const std::uint8_t*>(data), size)) {
        error = "the PNG image is damaged: a part of it runs past its end";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* surface = header.kind == ImageHeader::Kind::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!surface) {
        error = SDL_GetError();
        if (error.empty())
            error = "the image cannot be decoded";
        return nullptr;
    }
    // The decoder must agree with the header; a surface without pixels is no image.
    if (surface->w <= 0 || surface->h <= 0 || std::uint32_t(surface->w) != header.width
        || std::uint32_t(surface->h) != header.height) {
        SDL_FreeSurface(surface);
        error = "the image's size does not match its header";
        return nullptr;
    }
    return surface;
}

SDL_Surface* loadOutsideImage(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "Couldn't open " + path;
        return nullptr;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || std::uint64_t(size) > kMaxFileBytes) {
        error = path + " is too large for an image";
        return nullptr;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) {
        error = "Couldn't read " + path;
        return nullptr;
    }
    SDL_Surface* surface = decodeOutsideImage(bytes.data(), bytes.size(), error);
    if (!surface)
        error = path + ": " + error;
    return surface;
}

bool loadOutsideTexture(const std::string& path, CIwTexture& texture, std::string& error)
{
    SDL_Surface* surface = loadOutsideImage(path, error);
    if (!surface)
        return false;
    if (surface->w <= 0 || surface->h <= 0) {
        SDL_FreeSurface(surface);
        error = "The image has no pixels";
        return false;
    }
    // The texture takes the surface and frees it.
    if (texture.fromSurface(surface) != 0 || !texture.HasTexels()) {
        error = "The image could not be converted";
        return false;
    }
    error.clear();
    return true;
}

}  // namespace gfx
