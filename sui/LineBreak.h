#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sui {

// Whether a line may not begin with this character where a text without spaces (Japanese,
// Chinese, a long word) is broken where the width runs out: closing marks and punctuation, the
// prolonged-sound mark, small kana and iteration marks. Both text wrappers then take the
// character before it along to the next line.
bool mayNotStartLine(std::uint32_t c);
// Whether a line may not end with this character: opening brackets and quotation marks.
bool mayNotEndLine(std::uint32_t c);
// Whether a line may break between these two neighbours of a text written without spaces: between
// ideographs and kana (and a Latin word or number beside them), never inside a katakana word,
// never before a mark that may not begin a line nor after one that may not end it. Spaces are
// break places of their own; a no-break space never is.
bool mayBreakBetween(std::uint32_t before, std::uint32_t after);

// One line of a wrapped text: [begin, end) of the characters, end before the white space the line
// was broken at.
struct WrappedLine {
    std::size_t begin { 0 };
    std::size_t end { 0 };
};

// Lines of `chars` no wider than `width` where that can be: broken at white space or between
// characters that may break (mayBreakBetween), whichever comes last before the width runs out;
// a word that alone does not fit the line (a long katakana word too) is broken between its
// characters, a character that may not begin a line taking the one before along. Every newline
// ends a line. `advance` is a character's width; `isSpace` says what white space is.
std::vector<WrappedLine> wrapLines(const std::vector<std::uint32_t>& chars, float width,
    const std::function<float(std::uint32_t)>& advance, const std::function<bool(std::uint32_t)>& isSpace);

}  // namespace sui
