// Feeds arbitrary bytes to the binary stream readers and the UTF-8 stepping that outside files
// (native scenes, 2D records, translation tables) go through.
#include "core/BinaryStream.h"
#include "core/strutil.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream is(bytes);
    BinaryInputStream in(is);
    while (in.good()) {
        std::string s;
        in.readClean(s);
        std::vector<uint32_t> values;
        in.readContainer(values);
    }

    std::string text = bytes.substr(0, bytes.find('\0'));
    const char* c = text.c_str();
    int length = strutil::u8_strlen(c);
    int at = strutil::u8_offset(c, length);
    while (at > 0)
        strutil::u8_dec(c, &at);
    for (int i = 0; c[i];)
        strutil::u8_inc(c, &i);
    strutil::u8_codepoint(c);
    strutil::readUnicodeline(text);
    strutil::removeHTMLTags(text);
    return 0;
}
