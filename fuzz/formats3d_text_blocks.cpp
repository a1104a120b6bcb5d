// A file read a block of whole lines at a time, at any block size, must give back every byte
// once and in order (but for a UTF-8 byte order mark it begins with), each block but the last
// ended by a line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats3d/reading/TextBlocks.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MappedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    // The first byte picks the block size, small enough that most lines fall across blocks.
    const size_t blockBytes = size_t(data[0] % 64) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view text = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
    platform::MappedFile file;
    if (!file.open(fuzzsupport::asFile(data + 1, size - 1), false))
        std::abort();
    TextBlocks blocks(file, blockBytes);
    for (int pass = 0; pass < 2; ++pass) {
        size_t at = 0;
        std::string_view block;
        while (blocks.next(block)) {
            if (block.empty() || block.size() > text.size() - at || block != text.substr(at, block.size()))
                std::abort();
            at += block.size();
            if (at < text.size() && block.back() != '\n')
                std::abort();
        }
        if (at != text.size())
            std::abort();
        blocks.rewind();
    }
    return 0;
}
