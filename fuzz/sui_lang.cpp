// The language file: a tab-separated table of keys and texts, one column per language.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "sui/Lang.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/t3d-fuzz-lang-" + std::to_string(::getpid()) + ".txt";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    Lang lang(path, "en");
    lang.key("OK");
    lang.format("menu_quitApplication", "a", "b");
    lang.c_key("Cancel");
    return 0;
}
