/*
 * Reads numbers out of SVG attribute text. scanNumber finds where a number ends and converts that
 * span; numberList repeats it over a whole list, and the leading-number functions apply it once
 * and ignore what follows.
 */
#include "designformats/svg/SVGNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace svgnumbers {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return pos;
}

}  // namespace

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// On failure pos and value stay untouched, so a caller can go on from the same place.
bool scanNumber(std::string_view text, std::size_t& pos, float& value)
{
    std::size_t p = pos;
    std::size_t signEnd = p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        signEnd = ++p;
    const std::size_t intEnd = skipDigits(text, p);
    bool digits = intEnd > p;
    p = intEnd;
    if (p < text.size() && text[p] == '.') {
        const std::size_t fracEnd = skipDigits(text, p + 1);
        // A dot needs a digit on at least one side: ".5" and "5." are numbers, a lone "." is not.
        if (fracEnd > p + 1 || digits) {
            digits = digits || fracEnd > p + 1;
            p = fracEnd;
        }
    }
    if (!digits)
        return false;
    // An exponent counts only when digits follow it: in "1em" or "2e" the letter is not ours.
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < text.size() && (text[q] == '+' || text[q] == '-'))
            ++q;
        const std::size_t expEnd = skipDigits(text, q);
        if (expEnd > q)
            p = expEnd;
    }
    // from_chars takes no leading '+'; the minus stays part of the text it reads.
    const std::size_t from = (signEnd > pos && text[pos] == '+') ? signEnd : pos;
    double parsed = 0.0;
    const auto result = std::from_chars(text.data() + from, text.data() + p, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero is zero; too large is refused below.
        const std::string mantissaCheck(text.substr(from, p - from));
        const std::size_t e = mantissaCheck.find_first_of("eE");
        // The exponent's sign tells the two apart: "1e-400" becomes 0, while "1e400" returns
        // false.
        if (e == std::string::npos || mantissaCheck.find('-', e) == std::string::npos)
            return false;
        parsed = 0.0;
    } else if (result.ec != std::errc() || result.ptr != text.data() + p) {
        return false;
    }
    // Checked before narrowing, because a double can hold values beyond float's range: "1e39"
    // parses but is refused.
    if (!std::isfinite(parsed) || std::fabs(parsed) > std::numeric_limits<float>::max())
        return false;
    value = static_cast<float>(parsed);
    pos = p;
    return true;
}

void skipSeparators(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && (isBlank(text[pos]) || text[pos] == ','))
        ++pos;
}

// Separators are optional, since a sign also starts a new number: "1-2" gives 1 and -2. Reading
// stops at the first text that is no number, so "10,20 x 30" gives 10 and 20.
std::vector<float> numberList(std::string_view text)
{
    std::vector<float> numbers;
    std::size_t pos = 0;
    skipSeparators(text, pos);
    float value = 0.0f;
    while (pos < text.size() && scanNumber(text, pos, value)) {
        numbers.push_back(value);
        skipSeparators(text, pos);
    }
    return numbers;
}

// Skips blanks but not commas, and accepts trailing text: "12px" gives 12.
bool leadingNumber(std::string_view text, float& value)
{
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return scanNumber(text, pos, value);
}

// The caller cannot tell a missing number from a real 0; viewBox() treats both as an absent size.
float leadingNumberOr0(std::string_view text)
{
    float value = 0.0f;
    return leadingNumber(text, value) ? value : 0.0f;
}

}  // namespace svgnumbers
