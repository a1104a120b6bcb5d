// UI description files: the JSON document with its includes, constants and themes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <SDL.h>

#include "sui/SuiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
        return "/tmp/t3d-fuzz-sui-" + std::to_string(::getpid()) + ".json";
    }();
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    sui::SuiFile file(path.c_str());
    sui::SuiModuleCache modules;
    file.load(modules, nullptr);
    return 0;
}
