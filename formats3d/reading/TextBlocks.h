#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/MappedFile.h"

// The text of a file a block of whole lines at a time, for readers that go through a large text
// file once or twice from start to end. A file's blocks are copied out of the page cache into one
// buffer that is used again for every block: the first touch of each page of a mapping cost more
// than reading the numbers on it (on virtual machines above all, where it leaves the guest), the
// buffer stays in the processor's cache, and the file's pages never count as the reader's memory.
// Text already in memory is one block.
class TextBlocks {
public:
    // Large enough that the copy is a small part of a block's cost, small enough to stay in the
    // second-level cache.
    static constexpr std::size_t kBlockBytes = std::size_t(256) << 10;

    explicit TextBlocks(std::string_view text) : m_text(text), m_size(text.size()), m_textStart(true) {}
    // The file is read with readAt only: open it without mapping ahead.
    explicit TextBlocks(const platform::MappedFile& file, std::size_t blockBytes = kBlockBytes)
        : m_file(&file), m_size(file.bytes().size()), m_blockBytes(blockBytes > 0 ? blockBytes : 1)
    {
    }
    // The lines of bytes [begin, end) of the text or file alone, for a reader that splits it
    // between threads: `begin` starts a line and `end` ends one (see lineStarts).
    TextBlocks(std::string_view text, std::size_t begin, std::size_t end)
        : m_text(text.substr(std::min(begin, text.size()), end > begin ? end - begin : 0)), m_size(m_text.size()),
          m_textStart(begin == 0)
    {
    }
    TextBlocks(const platform::MappedFile& file, std::size_t begin, std::size_t end,
               std::size_t blockBytes = kBlockBytes)
        : m_file(&file), m_start(begin), m_size(std::max(begin, std::min(end, file.bytes().size()))),
          m_offset(begin), m_blockBytes(blockBytes > 0 ? blockBytes : 1)
    {
    }

    // The bytes of the whole text.
    std::size_t size() const { return m_size - m_start; }

    // Where `parts` stretches of nearly equal size of a text of `bytes` bytes begin when each is
    // moved on to the start of a line: parts + 1 offsets, the first 0 and the last `bytes`, in
    // order; a stretch is empty where a line is longer than the part. `read(offset, buffer, n)`
    // copies up to n bytes of the text from offset and gives how many it copied.
    template <typename Read>
    static std::vector<std::size_t> lineStarts(std::size_t bytes, std::size_t parts, Read read);
    static std::vector<std::size_t> lineStarts(std::string_view text, std::size_t parts);
    static std::vector<std::size_t> lineStarts(const platform::MappedFile& file, std::size_t parts);

    // The next block: whole lines, each ended by its '\n', but for the text's last line, which may
    // have none. A UTF-8 byte order mark before the text's first line is left out. A line longer
    // than a block comes whole in a block of its own. False at the end of the text, or where the
    // file can no longer be read. The buffer is allocated on the first call, so that a reader's
    // own error handling sees std::bad_alloc.
    bool next(std::string_view& block);

    // Back to the first block.
    void rewind() { m_offset = m_start; }

private:
    const platform::MappedFile* m_file = nullptr;
    std::string_view m_text;
    std::size_t m_start = 0;
    std::size_t m_size = 0;  // where the text ends
    std::size_t m_offset = 0;
    std::size_t m_blockBytes = kBlockBytes;
    bool m_textStart = false;  // m_text begins where the whole text does
    std::vector<char> m_buffer;
};

template <typename Read>
std::vector<std::size_t> TextBlocks::lineStarts(std::size_t bytes, std::size_t parts, Read read)
{
    parts = std::max<std::size_t>(parts, 1);
    std::vector<std::size_t> starts(parts + 1, bytes);
    starts[0] = 0;
    char window[4096];
    for (std::size_t k = 1; k < parts; ++k) {
        const std::size_t nominal = bytes / parts * k + (bytes % parts) * k / parts;
        const std::size_t at = std::max(starts[k - 1], nominal);
        if (at == 0) {
            starts[k] = 0;
            continue;
        }
        // The first line to start at or after `at`: the one after the first '\n' from at - 1 on.
        std::size_t start = bytes;
        for (std::size_t from = at - 1; from < bytes;) {
            const std::size_t got = read(from, window, sizeof window);
            if (got == 0)
                break;
            const std::size_t newline = std::string_view(window, got).find('\n');
            if (newline != std::string_view::npos) {
                start = from + newline + 1;
                break;
            }
            from += got;
        }
        starts[k] = start;
    }
    return starts;
}
