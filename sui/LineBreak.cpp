#include "sui/LineBreak.h"

#include <algorithm>
#include <iterator>

namespace sui {

namespace {

// Ideographs, kana, CJK marks and full-width forms: scripts written without spaces. Hangul is
// written with spaces between words and breaks there.
bool writtenWithoutSpaces(std::uint32_t c)
{
    if (c >= 0x3130 && c <= 0x318F)  // Hangul compatibility letters
        return false;
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The letters of a katakana word, with its prolonged-sound and iteration marks.
bool katakanaLetter(std::uint32_t c)
{
    return (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x30FC && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)
        || (c >= 0xFF66 && c <= 0xFF9F);
}

}  // namespace

bool mayNotStartLine(std::uint32_t c)
{
    // Sorted, so a character is looked up by halving.
    static constexpr char32_t kMarks[] = {
        U'!', U'%', U')', U',', U'.', U':', U';', U'?', U']', U'}',
        U'\u3001', U'\u3002', U'\u3005', U'\u3009', U'\u300B', U'\u300D', U'\u300F', U'\u3011', U'\u3015', U'\u301C',
        U'\u301F', U'\u3041', U'\u3043', U'\u3045', U'\u3047', U'\u3049', U'\u3063', U'\u3083', U'\u3085', U'\u3087',
        U'\u308E', U'\u309D', U'\u309E', U'\u30A1', U'\u30A3', U'\u30A5', U'\u30A7', U'\u30A9', U'\u30C3', U'\u30E3',
        U'\u30E5', U'\u30E7', U'\u30EE', U'\u30F5', U'\u30F6', U'\u30FB', U'\u30FC', U'\u30FD', U'\u30FE', U'\uFF01',
        U'\uFF09', U'\uFF0C', U'\uFF0E', U'\uFF1A', U'\uFF1B', U'\uFF1F', U'\uFF5D',
    };
    static_assert(std::is_sorted(std::begin(kMarks), std::end(kMarks)));
    return std::binary_search(std::begin(kMarks), std::end(kMarks), static_cast<char32_t>(c));
}

bool mayNotEndLine(std::uint32_t c)
{
    static constexpr char32_t kMarks[] = {
        U'(', U'[', U'{', U'\u2018', U'\u201C', U'\u3008', U'\u300A', U'\u300C', U'\u300E', U'\u3010', U'\u3014',
        U'\u3016', U'\u3018', U'\u301D', U'\uFF08', U'\uFF3B', U'\uFF5B', U'\uFF62',
    };
    static_assert(std::is_sorted(std::begin(kMarks), std::end(kMarks)));
    return std::binary_search(std::begin(kMarks), std::end(kMarks), static_cast<char32_t>(c));
}

bool mayBreakBetween(std::uint32_t before, std::uint32_t after)
{
    if (!writtenWithoutSpaces(before) && !writtenWithoutSpaces(after))
        return false;
    if (before == 0x00A0 || after == 0x00A0 || before == 0x202F || after == 0x202F)
        return false;
    if (katakanaLetter(before) && katakanaLetter(after))
        return false;
    return !mayNotStartLine(after) && !mayNotEndLine(before);
}

std::vector<WrappedLine> wrapLines(const std::vector<std::uint32_t>& chars, float width,
    const std::function<float(std::uint32_t)>& advance, const std::function<bool(std::uint32_t)>& isSpace)
{
    std::vector<WrappedLine> lines;
    WrappedLine line;
    // The last white space of the line, and the last place between two characters it may break.
    size_t lastSpace = 0;
    bool haveSpace = false;
    size_t lastBetween = 0;  // a line may begin at this character
    bool haveBetween = false;
    float x = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const std::uint32_t c = chars[i];
        if (c == '\n') {
            line.end = i;
            lines.push_back(line);
            line = WrappedLine { i + 1, i + 1 };
            x = 0;
            haveSpace = haveBetween = false;
            continue;
        }
        if (i > line.begin && !isSpace(c) && !isSpace(chars[i - 1]) && mayBreakBetween(chars[i - 1], c)) {
            lastBetween = i;
            haveBetween = true;
        }
        const float a = advance(c);
        if (!isSpace(c) && x + a > width && i > line.begin) {
            size_t next = i;
            if (haveBetween && (!haveSpace || lastBetween > lastSpace)) {
                // Between two characters of a text without spaces.
                line.end = next = lastBetween;
            } else if (haveSpace) {
                // At white space: the line ends before it, the next begins after it.
                line.end = lastSpace;
                next = lastSpace + 1;
            } else {
                // A word longer than the line, broken between characters before one that may not
                // begin a line: the character before it goes along, unless it may not begin a
                // line either or is the line's only one.
                if (i >= line.begin + 2 && mayNotStartLine(c) && !mayNotStartLine(chars[i - 1]))
                    next = i - 1;
                line.end = next;
            }
            lines.push_back(line);
            line = WrappedLine { next, next };
            x = 0;
            for (size_t k = next; k < i; ++k)
                x += advance(chars[k]);
            haveSpace = haveBetween = false;
            // The break before this character is still one for the new line.
            if (i > next && !isSpace(chars[i - 1]) && mayBreakBetween(chars[i - 1], c)) {
                lastBetween = i;
                haveBetween = true;
            }
        }
        x += a;
        if (isSpace(c)) {
            lastSpace = i;
            haveSpace = true;
        }
    }
    line.end = chars.size();
    lines.push_back(line);
    return lines;
}

}  // namespace sui
