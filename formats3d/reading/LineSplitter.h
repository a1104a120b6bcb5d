#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Splits text into lines at '\n', looking at eight bytes at a time: the lines of an OBJ file are
// a few dozen bytes long, and a search call of its own for each line's end took as long as
// reading the numbers on the line. A carriage return that ends a line is kept, as
// TextLineReader keeps it.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) : m_text(text) {}

    // The next line without its '\n'; false at the end of the text.
    bool next(std::string_view& line)
    {
        if (m_start >= m_text.size())
            return false;
        const size_t end = nextNewline();
        line = m_text.substr(m_start, end - m_start);
        m_start = end + 1;
        return true;
    }

private:
    // The first '\n' at or after the line start, or the size of the text. Every '\n' is found
    // once, in order, so the bits left in the word's mask all lie after the line start.
    size_t nextNewline()
    {
        while (m_mask == 0) {
            if (m_wordAt >= m_text.size())
                return m_text.size();
            m_mask = newlinesIn(m_wordAt);
            m_maskAt = m_wordAt;
            m_wordAt += 8;
        }
        const size_t at = m_maskAt + size_t(std::countr_zero(m_mask) >> 3);
        m_mask &= m_mask - 1;
        return at;
    }

    // The top bit of byte k set exactly when the byte at `at + k` is '\n'; the lowest byte is
    // the first in the text, whatever the machine's byte order.
    uint64_t newlinesIn(size_t at) const
    {
        uint64_t word = 0;
        // A whole word is one load; only the text's last few bytes are copied one by one.
        if (m_text.size() - at >= 8)
            std::memcpy(&word, m_text.data() + at, 8);
        else
            std::memcpy(&word, m_text.data() + at, m_text.size() - at);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
        const uint64_t x = word ^ 0x0a0a0a0a0a0a0a0aull;
        // A byte of x is zero exactly where the text has '\n': adding 0x7f to its low seven bits
        // sets its top bit in every other byte, and never carries into the next byte. Bytes past
        // the end of the text are zero in `word`, never '\n'.
        return ~(((x & kLow7) + kLow7) | x | kLow7);
    }

    std::string_view m_text;
    size_t m_start = 0;
    size_t m_wordAt = 0;
    size_t m_maskAt = 0;
    uint64_t m_mask = 0;
};
