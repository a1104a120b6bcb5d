// Thumbnail bytes as the image hosts send them, decoded and converted to the RGBA the upload
// hands to OpenGL (the upload itself needs a GL context and adds no reading of its own).
#include <cstddef>
#include <cstdint>
#include <vector>

#include <SDL.h>

#include "cloudui/CloudThumbnail.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzzsupport::quietLogs();
        return true;
    }();
    (void)ready;
    if (size > (1u << 24))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    CloudThumbnail thumbnail;
    if (!thumbnail.OpenFromBuffer(bytes.data(), static_cast<int>(bytes.size())))
        return 0;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(thumbnail.getSurface()), SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba) {
        // Touch every texel the converted picture claims to hold.
        uint32_t sum = 0;
        const auto* rows = static_cast<const uint8_t*>(rgba->pixels);
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w * 4; ++x)
                sum += rows[static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch) + static_cast<size_t>(x)];
        (void)sum;
        SDL_FreeSurface(rgba);
    }
    return 0;
}
