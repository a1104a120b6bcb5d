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
// beyond 64 bits fails.
bool parseInteger(std::string_view& text, int64_t& out);

// Skips blanks and then one run of non-blank characters ("%*s"); false when none is left.
bool skipWord(std::string_view& text);

}  // namespace numtext
