// Feeds arbitrary bytes to the UTF-8 stepping of 3D text: texts come from scene files, so every
// step must advance and stay inside the text, and every code point must be a valid scalar value.
#include "model/FontOutline.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t before = pos;
        const uint32_t code = FontOutline::nextCodePoint(text, pos);
        if (pos <= before || pos > text.size() || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            std::abort();
    }
    return 0;
}
