#include "printing/GCODEMoveWords.h"

#include <charconv>
#include <cmath>

namespace {

// Powers of ten that are exact in single precision.
constexpr float kPowersOfTen[] = { 1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f };
constexpr std::uint64_t kExactMantissa = 1u << 24;

bool isDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isRunCharacter(char c) { return isDigit(c) || c == '-' || c == '.'; }

// Past the digits, sign and points of a word; false when the word does not end there.
bool skipNumber(const char*& p, const char* end)
{
    const char* start = p;
    while (p < end && isRunCharacter(*p))
        ++p;
    return p != start && (p == end || isSeparator(*p));
}

// Reads a word's number; false when the word is not plain. found tells whether the word held
// a number at all (a lone "-" does not).
bool readNumber(const char*& p, const char* end, float& value, bool& found)
{
    const char* start = p;
    bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint32_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; p < end && isDigit(*p) && digits < 9; ++p, ++digits)
        mantissa = mantissa * 10u + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p) && digits < 9; ++p, ++digits, ++fraction)
            mantissa = mantissa * 10u + static_cast<unsigned>(*p - '0');
    }
    if (digits > 0 && mantissa <= kExactMantissa && (p == end || isSeparator(*p))) {
        // The short path of the full conversion, without finding the word's end twice.
        float magnitude = static_cast<float>(mantissa) / kPowersOfTen[fraction];
        value = negative ? -magnitude : magnitude;
        found = true;
        return true;
    }
    // Longer or odd numbers ("1-2", "-") take the full conversion of the whole word.
    p = start;
    if (!skipNumber(p, end))
        return false;
    found = parseGCODENumber(start, p, value);
    return true;
}

}  // namespace

// The plain decimals a slicer writes ("-32.323") take a short path: a mantissa up to 2^24 and
// a power of ten up to 10^10 are both exact floats, so their one division rounds as the full
// conversion does. Anything else (exponents, long mantissas, "inf") goes to the full conversion.
bool parseGCODENumber(const char* at, const char* end, float& value)
{
    const char* p = at;
    bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; p < end && isDigit(*p) && digits < 18; ++p, ++digits)
        mantissa = mantissa * 10u + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p) && digits < 18; ++p, ++digits, ++fraction)
            mantissa = mantissa * 10u + static_cast<unsigned>(*p - '0');
    }
    bool plain = digits > 0 && digits < 18 && mantissa <= kExactMantissa && fraction <= 10
        && !(p < end && (*p == 'e' || *p == 'E'));
    if (plain) {
        float magnitude = static_cast<float>(mantissa) / kPowersOfTen[fraction];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    float parsed = 0.0f;
    auto [stop, error] = std::from_chars(at, end, parsed);
    if (error != std::errc() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool GCODEMoveWords::read(std::string_view line)
{
    *this = GCODEMoveWords();
    // The command itself is "G" and one digit.
    if (line.size() < 2 || line[0] != 'G' || !isDigit(line[1]))
        return false;
    if (line.size() < 3 || line[2] != ' ')
        return line.size() == 2;
    bool zSeen = false;
    bool feedSeen = false;
    std::uint8_t seen = 0;
    const char* p = line.data() + 3;
    const char* end = line.data() + line.size();
    while (p < end) {
        if (isSeparator(*p)) {
            ++p;
            continue;
        }
        char letter = *p++;
        float value = 0.0f;
        bool found = false;
        if (letter == 'E') {
            m_prints = true;
            if (!skipNumber(p, end))
                return false;
        } else if (letter == 'X' || letter == 'Y' || letter == 'Z') {
            if (!readNumber(p, end, value, found))
                return false;
            // Coordinates after the first Z are not read, absolute or relative; one given twice
            // before it is left to the general parsers.
            int axis = letter - 'X';
            std::uint8_t bit = static_cast<std::uint8_t>(1u << axis);
            if (!zSeen && (seen & bit))
                return false;
            if (!zSeen && found) {
                m_values[axis] = value;
                m_axes |= bit;
            }
            if (!zSeen)
                seen |= bit;
            zSeen = zSeen || axis == 2;
        } else if (letter == 'F') {
            if (!readNumber(p, end, value, found))
                return false;
            // Only the first F word counts, even when it holds no number.
            m_feedGiven = m_feedGiven || (!feedSeen && found);
            m_feedRate = !feedSeen && found ? value : m_feedRate;
            feedSeen = true;
        } else {
            return false;
        }
    }
    return true;
}

void GCODEMoveWords::applyTo(CIwFVec3& position, float& feedRate, bool relative) const
{
    for (int axis = 0; axis < 3; ++axis) {
        if (m_axes & (1u << axis))
            position[axis] = relative ? position[axis] + m_values[axis] : m_values[axis];
    }
    if (m_feedGiven)
        feedRate = m_feedRate;
}
