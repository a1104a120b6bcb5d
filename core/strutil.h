#pragma once

#include <array>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

// String helpers for byte strings holding UTF-8. Letter case is always ASCII-only and nothing
// here consults the user's locale. Every function is reentrant.
namespace strutil {

// "000" to "999" end to end, for writing three digits at a time.
extern const std::array<char, 3000> numChars;
// Continuation bytes that follow a lead byte.
extern const std::array<uint8_t, 256> trailingBytesForUTF8;
// What the marker bits of an n-byte sequence add up to when decoding by accumulation.
extern const std::array<uint32_t, 6> offsetsFromUTF8;

// Numbers and classification
std::string numToStr(float value);
std::string intToStr(int value);
bool isAFloat(const std::string& text);
bool isBlank(const std::string& text);

// Reads one value as a classic-locale input stream would (leading white space skipped,
// trailing text ignored). On failure the value becomes 0 and the result is false.
template <typename T>
bool convertFromString(T& value, const char* text)
{
    std::istringstream in(text ? text : "");
    in.imbue(std::locale::classic());
    in >> value;
    if (in.fail()) {
        value = 0;
        return false;
    }
    return true;
}

// Reads one value that is the whole text: blanks may come before and after it, nothing else
// ("0.790.4", "12mm" and "" are refused). For what a user typed, where a number followed by
// anything means the user meant something else. On failure the value becomes 0 and the result
// is false.
template <typename T>
bool convertWholeString(T& value, const char* text)
{
    std::istringstream in(text ? text : "");
    in.imbue(std::locale::classic());
    in >> value;
    if (!in.fail()) {
        in >> std::ws;
        if (in.eof())
            return true;
    }
    value = 0;
    return false;
}

// Splitting and lines
void splitString3(const std::string& text, std::vector<std::string>& tokens, std::string delimiters);
void splitString(std::string text, std::vector<std::string>& tokens, std::string delimiters);
std::vector<std::string> splitString2(std::string text, std::string delimiter);
std::string nextString(std::string text, unsigned int start);
std::vector<std::string> readCSVline(std::string line);
std::vector<std::string> readUnicodeline(std::string line);
std::vector<std::string> loadUnicodeStrings(const char* path);

// Search, replace and tests. An empty pattern replaces or erases nothing.
bool replace(std::string& text, const char* pattern, const std::string& replacement);
void replaceAll(std::string& text, const char* pattern, const std::string& replacement);
void eraseAll(std::string& text, const char* pattern);
void removeHTMLTags(std::string& text);
bool stringStartsWith(const std::string& text, const char* prefix);
bool stringStartsWithCI(const std::string& text, const std::string& prefix);
bool stringEndsWith(const std::string& text, const char* suffix);
bool stringEndsWithCI(const std::string& text, const char* suffix);
bool stringTrimEndCI(std::string& text, const char* suffix);
void tolower(std::string& text);
void toupper(std::string& text);

// UTF-8 stepping; positions are byte indices. None of these validates the text, and none
// reads before the start or past the terminating NUL.
int u8_seqlen(const char* s);
int u8_offset(const char* s, int n);
int u8_charnum(const char* s, int offset);
int u8_strlen(const char* s);
uint32_t u8_nextchar(const char* s, int* i);
void u8_inc(const char* s, int* i);
void u8_dec(const char* s, int* i);
uint32_t u8_codepoint(const char* p);
std::string& u8_appendToString(std::string& text, int codepoint);

// Latin-1 to UTF-8, of any length.
std::string AnsiToUtf8(const char* latin1);
void base64Encode(std::string& out, const unsigned char* data, unsigned int length);

}  // namespace strutil
