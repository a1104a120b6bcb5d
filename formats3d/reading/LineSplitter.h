#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Splits text into lines at '\n', finding the line ends of 64 bytes at a time: the lines of an OBJ
// file are a few dozen bytes long, and a search call of its own for each line's end took as long
// as reading the numbers on the line. A carriage return that ends a line is kept, as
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
    static constexpr size_t kSpan = 64;

    // The first '\n' at or after the line start, or the size of the text. Every '\n' is found
    // once, in order, so the bits left in the span's mask all lie after the line start.
    size_t nextNewline()
    {
        while (m_mask == 0) {
            if (m_spanAt >= m_text.size())
                return m_text.size();
            m_mask = newlinesIn(m_spanAt);
            m_maskAt = m_spanAt;
            m_spanAt += kSpan;
        }
        const size_t at = m_maskAt + size_t(std::countr_zero(m_mask));
        m_mask &= m_mask - 1;
        return at;
    }

    // Bit k set exactly when the byte at `at + k` is '\n', for the 64 bytes from `at`.
    uint64_t newlinesIn(size_t at) const
    {
        // A whole span is read in place; only the text's last few bytes are copied out, behind
        // zeros, which are never '\n'.
        char tail[kSpan];
        const char* bytes = m_text.data() + at;
        if (m_text.size() - at < kSpan) {
            std::memset(tail, 0, kSpan);
            std::memcpy(tail, bytes, m_text.size() - at);
            bytes = tail;
        }
#if defined(__SSE2__)
        const __m128i newline = _mm_set1_epi8('\n');
        uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
            mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline)))) << (16 * k);
        }
        return mask;
#else
        uint64_t mask = 0;
        for (size_t k = 0; k < kSpan; k += 8)
            mask |= newlinesInWord(bytes + k) << k;
        return mask;
#endif
    }

#if !defined(__SSE2__)
    // Bit k set exactly when byte k of the eight at `bytes` is '\n'.
    static uint64_t newlinesInWord(const char* bytes)
    {
        uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
        const uint64_t x = word ^ 0x0a0a0a0a0a0a0a0aull;
        // A byte of x is zero exactly where the text has '\n': adding 0x7f to its low seven bits
        // sets its top bit in every other byte, and never carries into the next byte.
        const uint64_t tops = ~(((x & kLow7) + kLow7) | x | kLow7);
        // The top bit of byte k moved to bit k.
        return ((tops >> 7) * 0x0102040810204080ull) >> 56;
    }
#endif

    std::string_view m_text;
    size_t m_start = 0;
    size_t m_spanAt = 0;
    size_t m_maskAt = 0;
    uint64_t m_mask = 0;
};
