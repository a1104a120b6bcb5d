#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <SDL.h>

#include "formats3d/y3d/Y3Dfile.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"

namespace {

void quiet(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

// The whole native scene reader over one input, into a fresh pool and model list each time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = [] {
        SDL_LogSetOutputFunction(quiet, nullptr);
        return true;
    }();
    (void)silenced;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::in | std::ios::binary);
    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
    std::string ini;
    Y3Dfile file;
    file.importStream(stream, &pool, list, ini, 0);
    return 0;
}
