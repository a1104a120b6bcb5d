#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The number grammar of SVG attribute values, shared by transforms, point lists, path data and
// lengths. Scanning is locale-independent: a reader running under a decimal-comma locale still
// reads "1.5" as one and a half.
namespace svgnumbers {

// Reads one number at `pos`: an optional sign, digits with at most one point, then an optional
// exponent with its own sign ("1e+5", "-.5e-3"). On success `pos` moves behind the number.
// A second point ends the number, so "1.5.5" is two numbers. Values beyond the float range
// are refused rather than turned into infinities that would poison every later point.
bool scanNumber(std::string_view text, std::size_t& pos, float& value);

// Skips one separator of a number list: blanks, line ends and commas, in any run.
void skipSeparators(std::string_view text, std::size_t& pos);

// A whole number list ("0, 0, 100, 100", "10-5", "1e2.5"); reading stops at the first item
// that is not a number, keeping the numbers before it, as SVG renders lists up to an error.
std::vector<float> numberList(std::string_view text);

// The number at the start of a value after leading blanks ("12.5px" gives 12.5). False, with
// `value` untouched, when the value does not start with a number.
bool leadingNumber(std::string_view text, float& value);

// Same, with 0 for a value that holds no number.
float leadingNumberOr0(std::string_view text);

bool isBlank(char c);

}  // namespace svgnumbers
