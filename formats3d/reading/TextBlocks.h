#pragma once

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

    explicit TextBlocks(std::string_view text) : m_text(text), m_size(text.size()) {}
    // The file is read with readAt only: open it without mapping ahead.
    explicit TextBlocks(const platform::MappedFile& file, std::size_t blockBytes = kBlockBytes)
        : m_file(&file), m_size(file.bytes().size()), m_blockBytes(blockBytes > 0 ? blockBytes : 1)
    {
    }

    // The bytes of the whole text.
    std::size_t size() const { return m_size; }

    // The next block: whole lines, each ended by its '\n', but for the text's last line, which may
    // have none. A line longer than a block comes whole in a block of its own. False at the end of
    // the text, or where the file can no longer be read. The buffer is allocated on the first
    // call, so that a reader's own error handling sees std::bad_alloc.
    bool next(std::string_view& block);

    // Back to the first block.
    void rewind() { m_offset = 0; }

private:
    const platform::MappedFile* m_file = nullptr;
    std::string_view m_text;
    std::size_t m_size = 0;
    std::size_t m_offset = 0;
    std::size_t m_blockBytes = kBlockBytes;
    std::vector<char> m_buffer;
};
