#include "formats3d/reading/NumberText.h"

#include <charconv>

namespace numtext {

namespace {

void skipBlanks(std::string_view& text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    text.remove_prefix(i);
}

}  // namespace

bool readFloat(std::string_view& text, float& out)
{
    skipBlanks(text);
    return parseFloat(text, out);
}

bool parseFloatExact(std::string_view& text, float& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
        // from_chars takes no sign of its own; a second sign is not a number.
        if (begin != end && (*begin == '+' || *begin == '-'))
            return false;
    }
    float value = 0.0f;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc::invalid_argument)
        return false;
    // Out of range: read as 0, not as the infinity "%f" would give, so that one absurd number
    // cannot turn every box and radius of the import into infinities.
    if (error == std::errc::result_out_of_range)
        value = 0.0f;
    out = negative ? -value : value;
    text.remove_prefix(size_t(stop - text.data()));
    return true;
}

bool skipWord(std::string_view& text)
{
    skipBlanks(text);
    size_t i = 0;
    while (i < text.size() && !isBlank(text[i]))
        ++i;
    text.remove_prefix(i);
    return i > 0;
}

}  // namespace numtext
