#pragma once

#include <cstdint>
#include <string_view>

// Number reading shared by the text readers: locale-independent (a user locale with a decimal
// comma must not change what a model file means) and bounded by the view, never by a
// terminating zero.
namespace numtext {

// True for the classic-locale blanks: space, tab, line feed, vertical tab, form feed, return.
constexpr bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads one float at the very start of the view, as readFloat does after its blanks.
bool parseFloat(std::string_view& text, float& out);

// Skips blanks, then reads one float as "%f" would ("+" sign, exponent, inf and nan included).
// On success the view starts after the number; on failure it is left after the blanks and
// `out` is untouched.
bool readFloat(std::string_view& text, float& out);

// Reads one signed decimal integer ("+" or "-" sign) at the very start of the view; an integer
// beyond 64 bits fails. Inline: an OBJ face line holds three to a dozen of them.
inline bool parseInteger(std::string_view& text, int64_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t first = i;
    uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        const uint64_t digit = uint64_t(text[i] - '0');
        // Checked before the step: ten times a value near the limit wraps round 64 bits.
        if (value > (uint64_t(INT64_MAX) - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++i;
    }
    if (i == first)
        return false;
    out = negative ? -int64_t(value) : int64_t(value);
    text.remove_prefix(i);
    return true;
}

// Skips blanks and then one run of non-blank characters ("%*s"); false when none is left.
bool skipWord(std::string_view& text);

}  // namespace numtext
