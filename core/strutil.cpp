/*
 * Formats and classifies numbers, splits and edits byte strings, walks and converts UTF-8 and
 * writes base64. The case-blind tests share one ASCII fold, so bytes of multi-byte characters must
 * match exactly. Stepping by index goes through one helper that takes a lead byte and up to three
 * continuation bytes, while u8_nextchar groups up to six bytes and u8_codepoint takes its length
 * from the lead byte. The shared tables are constant, which lets threads use the functions at the
 * same time on separate strings.
 */
#include "core/strutil.h"

#include <cstring>
#include <fstream>
#include <iomanip>

namespace strutil {

namespace {

// Number i occupies the three characters from 3 * i, zero-padded: 57 puts '0', '5', '7' at 171 to
// 173. There are no terminators between entries, so readers must copy by length.
constexpr std::array<char, 3000> makeNumChars()
{
    std::array<char, 3000> table {};
    for (int i = 0; i < 1000; ++i) {
        table[3 * i] = static_cast<char>('0' + i / 100);
        table[3 * i + 1] = static_cast<char>('0' + i / 10 % 10);
        table[3 * i + 2] = static_cast<char>('0' + i % 10);
    }
    return table;
}

// Bytes below 0xC0, which include stray continuation bytes, get 0, so a walker still moves on by
// one byte. The table also covers the five- and six-byte forms.
constexpr std::array<uint8_t, 256> makeTrailingBytes()
{
    std::array<uint8_t, 256> table {};
    for (int b = 0; b < 256; ++b)
        table[b] = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
    return table;
}

// The cast matters where char is signed: the masked value would still compare correctly as an int,
// but the byte is meant as 0 to 255 here. Continuation bytes have the top bits 10, so the
// terminating NUL is not one and ends a run.
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads n bytes from both sides without looking for a terminator, so callers compare lengths
// first.
bool equalNoCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// One character forward: the lead byte, then at most three continuation bytes.
void stepForward(const char* s, int& i)
{
    // The first step is unconditional, so callers must check that s[i] is not the terminating NUL.
    ++i;
    for (int k = 0; k < 3 && isContinuation(s[i]); ++k)
        ++i;
}

}  // namespace

// The constexpr builders make this constant initialization, so the tables are filled before
// dynamic initializers run and those may already format numbers.
const std::array<char, 3000> numChars = makeNumChars();
const std::array<uint8_t, 256> trailingBytesForUTF8 = makeTrailingBytes();
const std::array<uint32_t, 6> offsetsFromUTF8 = { 0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u,
    0xFA082080u, 0x82082080u };

std::string numToStr(float value)
{
    std::ostringstream out;
    // The classic locale keeps '.' as the decimal point and adds no digit grouping. The stream's
    // default precision of six significant digits applies, so 1234567 becomes 1.23457e+06.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string intToStr(int value)
{
    if (value == 0)
        return "0";
    // Worker threads format numbers too, so the digits are built in a local buffer.
    char digits[16];
    // Digits are written from the end backwards, because the lowest group comes out first. The
    // longest result, -2147483648, needs 11 of the 16 characters.
    char* end = digits + sizeof digits;
    char* p = end;
    // Negating in unsigned arithmetic gives 2147483648 for the smallest int, where negating the
    // int itself would overflow.
    unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    // Each round takes three digits with their leading zeros: 1002003 writes 003, then 002, and
    // leaves 1 for the code below.
    while (magnitude >= 1000) {
        p -= 3;
        std::memcpy(p, &numChars[3 * (magnitude % 1000)], 3);
        magnitude /= 1000;
    }
    const char* group = &numChars[3 * magnitude];
    // The leading group drops its padding: 57 is stored as 057, so width 2 copies from its second
    // character.
    int width = magnitude >= 100 ? 3 : magnitude >= 10 ? 2 : 1;
    p -= width;
    std::memcpy(p, group + 3 - width, static_cast<size_t>(width));
    if (value < 0)
        *--p = '-';
    return std::string(p, end);
}

// Accepts digits with at most one dot; a sign, an exponent or a blank makes the result false.
bool isAFloat(const std::string& text)
{
    if (text.empty())
        return false;
    int dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots <= 1;
}

// Empty text counts as blank.
bool isBlank(const std::string& text)
{
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            return false;
    }
    return true;
}

// Each character of delimiters separates on its own, and runs of them count as one, so "a,,b"
// yields a and b. Tokens are appended; what the vector already holds stays.
void splitString3(const std::string& text, std::vector<std::string>& tokens, std::string delimiters)
{
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        size_t end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = text.find_first_not_of(delimiters, end);
    }
}

void splitString(std::string text, std::vector<std::string>& tokens, std::string delimiters)
{
    splitString3(text, tokens, delimiters);
}

// The delimiter is matched as a whole string and empty pieces are kept: "a,,b" split at "," gives
// a, an empty piece and b. Empty text gives one empty piece.
std::vector<std::string> splitString2(std::string text, std::string delimiter)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    size_t found = text.find(delimiter, start);
    while (found != std::string::npos) {
        pieces.push_back(text.substr(start, found - start));
        // An empty delimiter matches at every position, so the search must move on by one or it
        // would never end.
        start = found + (delimiter.empty() ? 1 : delimiter.size());
        found = text.find(delimiter, start);
    }
    // With an empty delimiter, start can end up one past the size, where substr would throw.
    if (start <= text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

// Returns the word after the first space at or beyond start, and wraps to the first word when
// there is none. For "load map one", start 0 gives map, 5 gives one and 9 gives load.
std::string nextString(std::string text, unsigned int start)
{
    size_t space = start <= text.size() ? text.find(' ', start) : std::string::npos;
    size_t begin = space == std::string::npos ? 0 : space + 1;
    size_t end = text.find(' ', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Fields are split at every comma before quotes are looked at; then at most one quote is taken off
// each end.
std::vector<std::string> readCSVline(std::string line)
{
    std::vector<std::string> fields = splitString2(line, ",");
    for (std::string& field : fields) {
        if (!field.empty() && field.front() == '"')
            field.erase(0, 1);
        // Tested for empty again, because a field that was a single quote has just lost its only
        // character.
        if (!field.empty() && field.back() == '"')
            field.pop_back();
    }
    return fields;
}

// Empty fields before the last tab are dropped, while the text after it is kept even when empty.
// So field positions shift when a middle column is blank. A line without a tab gives no fields.
std::vector<std::string> readUnicodeline(std::string line)
{
    std::vector<std::string> fields;
    size_t lastTab = line.rfind('\t');
    if (line.empty() || lastTab == std::string::npos)
        return fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos && tab <= lastTab; tab = line.find('\t', start)) {
        if (tab > start)
            fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    std::string last = line.substr(lastTab + 1);
    if (line.back() == '\r' && !last.empty())
        last.pop_back();
    fields.push_back(std::move(last));
    return fields;
}

// A file that cannot be opened gives an empty list. On platforms without newline translation a
// carriage return stays on each line, which readUnicodeline takes off.
std::vector<std::string> loadUnicodeStrings(const char* path)
{
    std::vector<std::string> lines;
    std::ifstream in(path ? path : "");
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool replace(std::string& text, const char* pattern, const std::string& replacement)
{
    size_t found = text.find(pattern);
    if (found == std::string::npos)
        return false;
    text.replace(found, std::strlen(pattern), replacement);
    return true;
}

void replaceAll(std::string& text, const char* pattern, const std::string& replacement)
{
    const size_t length = std::strlen(pattern);
    if (length == 0)
        return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern,
    // such as "a" by "aa", does not loop forever.
    for (size_t found = text.find(pattern); found != std::string::npos;
         found = text.find(pattern, found + replacement.size())) {
        text.replace(found, length, replacement);
    }
}

void eraseAll(std::string& text, const char* pattern)
{
    const size_t length = std::strlen(pattern);
    if (length == 0)
        return;
    // Searching again from the same index finds text that has moved up into the gap. A match
    // beginning before the gap is not sought: erasing "ab" from "aabb" leaves "ab".
    for (size_t found = text.find(pattern); found != std::string::npos; found = text.find(pattern, found))
        text.erase(found, length);
}

void removeHTMLTags(std::string& text)
{
    // Everything before the first '<' holds no '<', so the scan may go on from there.
    size_t open = text.find('<');
    while (open != std::string::npos) {
        size_t close = text.find('>', open);
        // A '<' with no '>' after it is kept along with the rest of the text.
        if (close == std::string::npos)
            return;
        text.erase(open, close - open + 1);
        open = text.find('<', open);
    }
}

bool stringStartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0 && text.size() >= std::strlen(prefix);
}

bool stringStartsWithCI(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.data(), prefix.data(), prefix.size());
}

bool stringEndsWith(const std::string& text, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool stringEndsWithCI(const std::string& text, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() >= n && equalNoCase(text.data() + text.size() - n, suffix, n);
}

// Removes one occurrence of the suffix; the text is untouched when the result is false.
bool stringTrimEndCI(std::string& text, const char* suffix)
{
    if (!stringEndsWithCI(text, suffix))
        return false;
    text.resize(text.size() - std::strlen(suffix));
    return true;
}

void tolower(std::string& text)
{
    for (char& c : text)
        c = lowerAscii(c);
}

void toupper(std::string& text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

// Goes by the lead byte alone, so it can answer up to 6 and does not check that those bytes are
// present. The terminating NUL gives 1.
int u8_seqlen(const char* s)
{
    return trailingBytesForUTF8[static_cast<unsigned char>(s[0])] + 1;
}

// Turns a character index into a byte index, stopping at the terminator when n exceeds the
// character count.
int u8_offset(const char* s, int n)
{
    int i = 0;
    for (; n > 0 && s[i]; --n)
        stepForward(s, i);
    return i;
}

// The inverse of u8_offset; an offset inside a character counts that character as well.
int u8_charnum(const char* s, int offset)
{
    int count = 0;
    for (int i = 0; i < offset && s[i]; ++count)
        stepForward(s, i);
    return count;
}

// Counts decoding steps until u8_nextchar returns 0. Malformed text may count differently from
// u8_charnum, because the two group stray continuation bytes differently.
int u8_strlen(const char* s)
{
    int count = 0;
    int i = 0;
    while (u8_nextchar(s, &i) != 0)
        ++count;
    return count;
}

uint32_t u8_nextchar(const char* s, int* i)
{
    // At the terminating NUL nothing is taken, so the caller never steps past it.
    if (s[*i] == '\0')
        return 0;
    uint32_t value = 0;
    int taken = 0;
    // A run of stray continuation bytes ends after six, the longest sequence the table knows.
    do {
        value = value * 64 + static_cast<unsigned char>(s[(*i)++]);
        ++taken;
    } while (taken < 6 && s[*i] && isContinuation(s[*i]));
    // Marker bits were summed in with the payload and come off in one subtraction chosen by the
    // bytes taken. For C3 A9, 0xC3 * 64 + 0xA9 = 12649, and 12649 - 0x3080 = 233, the code point
    // U+00E9.
    return value - offsetsFromUTF8[taken - 1];
}

void u8_inc(const char* s, int* i)
{
    if (s[*i])
        stepForward(s, *i);
}

// Steps back over at most three continuation bytes to the lead byte, and stays at 0 when already
// at the start.
void u8_dec(const char* s, int* i)
{
    if (*i <= 0)
        return;
    --*i;
    for (int k = 0; k < 3 && *i > 0 && isContinuation(s[*i]); ++k)
        --*i;
}

// Leaves the position to the caller. E2 82 AC gives 0x2, then 0x82, then 0x20AC. A continuation
// byte in first place gives 0.
uint32_t u8_codepoint(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    if (b[0] < 0x80)
        return b[0];
    if (b[0] < 0xC0)
        return 0;
    int length = b[0] < 0xE0 ? 2 : b[0] < 0xF0 ? 3 : 4;
    uint32_t value = b[0] & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    // A text that ends inside the sequence supplies zero bits rather than bytes past its end.
    bool ended = false;
    for (int k = 1; k < length; ++k) {
        // Once ended is set, the short circuit stops b[k] from being read, so nothing beyond the
        // NUL is touched.
        ended = ended || b[k] == 0;
        value = (value << 6) | (ended ? 0u : (b[k] & 0x3Fu));
    }
    return value;
}

std::string& u8_appendToString(std::string& text, int codepoint)
{
    auto push = [&text](unsigned int byte) { text.push_back(static_cast<char>(byte)); };
    // A negative value is taken as a raw byte held in a signed char: -61 appends 0xC3. This lets a
    // sequence be added byte by byte.
    if (codepoint < 0) {
        if (codepoint & 0xFF)
            push(codepoint & 0xFF);
        return text;
    }
    auto cp = static_cast<unsigned int>(codepoint);
    // Zero, surrogates and values above the Unicode range append nothing, and the text is returned
    // unchanged.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return text;
    if (cp < 0x80) {
        push(cp);
    } else if (cp <= 0x7FF) {
        push(0xC0 | (cp >> 6));
        push(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        push(0xE0 | (cp >> 12));
        push(0x80 | ((cp >> 6) & 0x3F));
        push(0x80 | (cp & 0x3F));
    } else {
        push(0xF0 | (cp >> 18));
        push(0x80 | ((cp >> 12) & 0x3F));
        push(0x80 | ((cp >> 6) & 0x3F));
        push(0x80 | (cp & 0x3F));
    }
    return text;
}

std::string AnsiToUtf8(const char* latin1)
{
    std::string out;
    // A null pointer gives an empty string. Latin-1 values equal their code points, so two bytes
    // suffice: 0xE9 becomes C3 A9.
    for (const auto* b = reinterpret_cast<const unsigned char*>(latin1); b && *b; ++b) {
        if (*b < 0x80) {
            out.push_back(static_cast<char>(*b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (*b >> 6)));
            out.push_back(static_cast<char>(0x80 | (*b & 0x3F)));
        }
    }
    return out;
}

void base64Encode(std::string& out, const unsigned char* data, unsigned int length)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Four characters for each started group of three bytes: length 4 reserves 8 more. The output
    // is appended to what out holds.
    out.reserve(out.size() + (length + 2) / 3 * 4);
    unsigned int i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    // One byte left over gives two characters and "==", two bytes give three and "=". The missing
    // bytes count as zero bits: the single byte 'M' becomes TQ==.
    if (i < length) {
        uint32_t n = uint32_t(data[i]) << 16;
        if (i + 1 < length)
            n |= uint32_t(data[i + 1]) << 8;
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < length ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace strutil
