// Feeds arbitrary text to the handle shape reader, then draws every shape it kept, placed and
// unplaced, so malformed numbers, odd keywords and long primitives are all exercised.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <SDL.h>

#include "graphics/DrawRecorder.h"
#include "graphics/SRautoshape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    SRautoshape shapes;
    shapes.read(in, "fuzz");
    const CIwFMat identity;
    gfx::ScopedDrawRecording recording;
    for (const auto& [name, shape] : shapes.shapes()) {
        for (unsigned char code = 0; code < 13; ++code)
            shapes.draw(name, { 0, 0, -100 }, code, identity, identity, 2.0f, code % 2 == 0, code, code % 3 == 0);
        shapes.draw(name, 0, true);
    }
    recording.take();
    return 0;
}
