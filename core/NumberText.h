#pragma once

#include <string>
#include <string_view>

// Numbers as a reader of a given interface language writes them, and typed numbers read back.
// Languages are the translation file's codes ("en", "de", "jp", ...). Only the decimal mark
// differs between the languages served: a comma for German, Portuguese, Spanish, French and
// Russian, a point for the others; no digits are grouped. Nothing here consults the process's
// locale, so a number written for the G-code or a file never takes a comma by accident.
namespace numtext {

// U+00A0, which holds a number to its unit so that a line never breaks between them.
inline constexpr const char* kNoBreakSpace = "\xC2\xA0";

bool usesDecimalComma(std::string_view languageCode);
char decimalMark(std::string_view languageCode);

// Fixed notation with `places` decimals (0 to 9, rounded half away from zero): "1,75" in German,
// "1.75" in English. A value that rounds to zero shows no minus sign.
std::string fixed(double value, int places, std::string_view languageCode);
// At most `maxPlaces` decimals with the trailing zeros dropped: 1.5 -> "1,5", 2.0 -> "2".
std::string shortest(double value, int maxPlaces, std::string_view languageCode);
// The number, a no-break space and the unit: "0,35 m". An empty unit gives the number alone.
std::string withUnit(const std::string& number, const std::string& unit);

// Reads a typed number: white space around it, an optional sign, digits with at most one decimal
// mark. The point is a decimal mark in every language, and so is the comma in a language that
// writes a comma. Grouping, exponents, "inf" and "nan" are refused, as is anything after the
// number. On failure `value` is left as it was.
bool parse(std::string_view text, std::string_view languageCode, double& value);
bool parse(std::string_view text, std::string_view languageCode, float& value);

}  // namespace numtext
