#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CIwTexture;

struct SDL_Surface;

// Images from outside (textures named by model files, photos, backdrops) are PNG or JPEG
// only. SDL_image's auto-detecting loaders try every format it was built with, and a few
// crafted bytes of some of them ask for terabytes; here the kind is told from the magic bytes,
// the size is read from the header and checked before anything is decoded, and only the
// decoder of that kind runs.
namespace gfx {

inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

struct ImageHeader {
    enum class Kind { Unknown, Png, Jpeg };
    Kind kind = Kind::Unknown;
    // 0 when the header does not tell (cut short, no frame header before the image data).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

ImageHeader readImageHeader(const std::uint8_t* data, std::size_t size);

// Why an image with this header is not decoded, or empty when it may be.
std::string imageRefusal(const ImageHeader& header);

// The decoded image (the caller frees it), or null with the reason in error.
SDL_Surface* decodeOutsideImage(const void* data, std::size_t size, std::string& error);
SDL_Surface* loadOutsideImage(const std::string& path, std::string& error);

// The image file decoded into the texture's pixels (no GL texture is made); false with the reason
// in error when it cannot be read, has no pixels or cannot be converted.
bool loadOutsideTexture(const std::string& path, CIwTexture& texture, std::string& error);

}  // namespace gfx
