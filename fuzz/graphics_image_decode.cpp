// Image bytes from user files and downloaded thumbnails, through SDL_image into texels.
#include <cstddef>
#include <cstdint>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "graphics/AlertSink.h"
#include "graphics/CIwTexture.h"
#include "graphics/OutsideImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The initialiser of a static local runs once per process, so only the first input pays for
    // this set-up.
    static const bool ready = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        gfx::AlertSink::setScripted(true);
        SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
        return true;
    }();
    (void)ready;
    std::string error;
    SDL_Surface* surface = gfx::decodeOutsideImage(data, size, error);
    // A null surface does not end the run: the decoder's message goes into SDL's error slot and
    // fromSurface still receives the null, which exercises its failure path too.
    if (!surface)
        SDL_SetError("%s", error.c_str());
    CIwTexture texture;
    if (texture.fromSurface(surface) == 0) {
        // Touch every texel the texture claims to hold.
        const uint8_t* texels = texture.GetTexelData();
        // Unsigned, so the sum may wrap on a large texture without undefined behaviour.
        uint32_t sum = 0;
        for (uint64_t i = 0; texels && i < texture.GetByteSize(); ++i)
            sum += texels[i];
        (void)sum;
    }
    gfx::AlertSink::reset();
    return 0;
}
