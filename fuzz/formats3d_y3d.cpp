#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

#include <SDL.h>

#include "formats3d/reading/MemoryStreamBuffer.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"

namespace {

void quiet(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

// The whole native scene reader over one input, into a fresh pool and model list each time: once
// over the bytes in memory, as files are read, and once over a stream of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = [] {
        SDL_LogSetOutputFunction(quiet, nullptr);
        return true;
    }();
    (void)silenced;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MemoryStreamBuffer memory(bytes);
    std::istream inMemory(&memory);
    std::istringstream stream(bytes, std::ios::in | std::ios::binary);
    for (std::istream* in : { &inMemory, static_cast<std::istream*>(&stream) }) {
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        std::string ini;
        Y3Dfile file;
        file.importStream(*in, &pool, list, ini, 0);
    }
    return 0;
}
