/*
 * Converts numbers to text and typed text to numbers. Both directions use std::to_chars and
 * std::from_chars, which know only the point: a comma is swapped in after writing and turned back
 * into a point before reading. The shortest form trims what fixed returns, and the float parse
 * narrows what the double parse accepts.
 */
#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace numtext {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text)
{
    // A no-break space typed or pasted around a number counts as white space too.
    for (;;) {
        if (!text.empty() && isBlank(text.front()))
            text.remove_prefix(1);
        else if (text.substr(0, 2) == kNoBreakSpace)
            text.remove_prefix(2);
        else
            break;
    }
    // The size test guards the subtraction: below two bytes, text.size() - 2 would wrap around and
    // substr would throw.
    for (;;) {
        if (!text.empty() && isBlank(text.back()))
            text.remove_suffix(1);
        else if (text.size() >= 2 && text.substr(text.size() - 2) == kNoBreakSpace)
            text.remove_suffix(2);
        else
            break;
    }
    return text;
}

}  // namespace

bool usesDecimalComma(std::string_view code)
{
    for (std::string_view comma : { "de", "pt", "es", "fr", "ru" })
        if (code == comma)
            return true;
    return false;
}

char decimalMark(std::string_view code) { return usesDecimalComma(code) ? ',' : '.'; }

std::string fixed(double value, int places, std::string_view code)
{
    if (places < 0)
        places = 0;
    if (places > 9)
        places = 9;
    if (!std::isfinite(value))
        return value != value ? "?" : value > 0 ? "∞" : "-∞";
    // Half away from zero, as people round, not the binary value's nearest.
    const double scale = std::pow(10.0, places);
    // With 0.125 and two places, 12.5 rounds to 13 and gives 0.13; to_chars alone would settle the
    // tie to even, as 0.12.
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0;  // no "-0.00"
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, places);
    // A number longer than the buffer, such as 1e70, ends here.
    if (error != std::errc())
        return "?";
    std::string text(buffer, end);
    if (usesDecimalComma(code))
        for (char& c : text)
            if (c == '.')
                c = ',';
    return text;
}

std::string shortest(double value, int maxPlaces, std::string_view code)
{
    std::string text = fixed(value, maxPlaces, code);
    const char mark = decimalMark(code);
    // Without a mark the zeros belong to the whole number: 100 must not shrink to 1.
    if (text.find(mark) == std::string::npos)
        return text;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == mark)
        text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string withUnit(const std::string& number, const std::string& unit)
{
    return unit.empty() ? number : number + kNoBreakSpace + unit;
}

bool parse(std::string_view text, std::string_view code, double& value)
{
    text = trimmed(text);
    std::string plain;
    bool digits = false, mark = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            plain += c;
        } else if ((c == '-' || c == '+') && i == 0) {
            // A plus sign is accepted but dropped, because from_chars refuses one.
            if (c == '-')
                plain += c;
        } else if ((c == '.' || (c == ',' && usesDecimalComma(code))) && !mark) {
            // A second mark falls through to the refusal, so German "1.234,5" fails while "1.234"
            // reads as a little over one.
            mark = true;
            plain += '.';
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    double read = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), read, std::chars_format::fixed);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool parse(std::string_view text, std::string_view code, float& value)
{
    double read = 0;
    // The bound lies just below the largest float, so the cast cannot overflow.
    if (!parse(text, code, read) || std::fabs(read) > 3.4e38)
        return false;
    value = static_cast<float>(read);
    return true;
}

}  // namespace numtext
