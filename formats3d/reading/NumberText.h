#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

// Number reading shared by the text readers: locale-independent (a user locale with a decimal
// comma must not change what a model file means) and bounded by the view, never by a
// terminating zero.
namespace numtext {

// True for the classic-locale blanks: space, tab, line feed, vertical tab, form feed, return.
constexpr bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads one float at the very start of the view, as readFloat does after its blanks: every form
// "%f" takes, correctly rounded, a number beyond the float range read as 0.
bool parseFloatExact(std::string_view& text, float& out);

// parseFloatExact, with plain decimals read inline: a sign, at most 19 digits around an optional
// point and no exponent, the numbers nearly every model file writes. Such a number is at most
// 2^53 over a power of ten up to 10^22, both exact doubles, so one division rounds it correctly to
// a double. Rounding that double to a float again gives the float nearest the decimal unless the
// double lies exactly halfway between two floats (no double lies between the decimal and its
// nearest double, so the two cannot sit on opposite sides of any halfway point); those, and
// every other form, go to the exact reader. The result is parseFloatExact's, bit for bit.
inline bool parseFloat(std::string_view& text, float& out)
{
    static constexpr double kPowersOfTen[] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    uint64_t digits = 0;
    int count = 0;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
        digits = digits * 10 + uint64_t(*p - '0');
        ++p;
        ++count;
    }
    int fraction = 0;
    if (p != end && *p == '.') {
        ++p;
        while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
            digits = digits * 10 + uint64_t(*p - '0');
            ++p;
            ++fraction;
        }
        count += fraction;
    }
    // Past 19 digits `digits` may have wrapped round; it is not used then.
    const bool plain = count > 0 && count <= 19 && fraction <= 22 && digits <= (uint64_t(1) << 53) &&
                       (p == end || (*p != 'e' && *p != 'E'));
    if (!plain)
        return parseFloatExact(text, out);
    const double nearest = double(digits) / kPowersOfTen[fraction];
    // A float has 24 significant bits, a double 53: a double halfway between two floats has
    // exactly the 25th of them set among the 29 the float drops.
    if ((std::bit_cast<uint64_t>(nearest) & 0x1fffffff) == 0x10000000)
        return parseFloatExact(text, out);
    const float value = float(nearest);
    out = negative ? -value : value;
    text.remove_prefix(size_t(p - text.data()));
    return true;
}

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
        value = value * 10 + uint64_t(text[i] - '0');
        ++i;
    }
    if (i == first)
        return false;
    // Up to 18 digits always fit; longer runs (leading zeros, or an index beyond 64 bits) are
    // read again with a check before each step, where ten times a value near the limit would
    // wrap round.
    if (i - first > 18) {
        value = 0;
        for (size_t k = first; k < i; ++k) {
            const uint64_t digit = uint64_t(text[k] - '0');
            if (value > (uint64_t(INT64_MAX) - digit) / 10)
                return false;
            value = value * 10 + digit;
        }
    }
    out = negative ? -int64_t(value) : int64_t(value);
    text.remove_prefix(i);
    return true;
}

// Skips blanks and then one run of non-blank characters ("%*s"); false when none is left.
bool skipWord(std::string_view& text);

}  // namespace numtext
