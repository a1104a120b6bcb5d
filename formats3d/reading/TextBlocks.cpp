#include "formats3d/reading/TextBlocks.h"

#include <algorithm>

#include "formats3d/reading/TextLineReader.h"

bool TextBlocks::next(std::string_view& block)
{
    if (m_offset >= m_size)
        return false;
    if (!m_file) {
        block = m_textStart ? withoutByteOrderMark(m_text) : m_text;
        m_offset = m_size;
        return !block.empty();
    }
    // No larger than the text it reads: a reader that splits a file between threads opens a
    // block of lines at a time, many of them far smaller than a buffer's full size, and the
    // allocation and clearing of the full size would cost more than reading the lines.
    if (m_buffer.empty())
        m_buffer.resize(std::max<std::size_t>(std::min(m_blockBytes, m_size - m_offset), 1));
    for (;;) {
        const std::size_t wanted = std::min(m_buffer.size(), m_size - m_offset);
        const std::size_t got = m_file->readAt(m_offset, m_buffer.data(), wanted);
        if (got == 0) {
            m_offset = m_size;
            return false;
        }
        const std::string_view bytes(m_buffer.data(), got);
        // A short read ends the text where the file stopped giving bytes.
        const bool last = got < wanted || m_offset + got >= m_size;
        std::size_t end = got;
        if (!last) {
            const std::size_t newline = bytes.rfind('\n');
            // A line longer than the buffer: read it again into one twice as large.
            if (newline == std::string_view::npos) {
                m_buffer.resize(2 * m_buffer.size());
                continue;
            }
            end = newline + 1;
        }
        block = bytes.substr(0, end);
        // The mark lies within the first line, which comes whole in the first block; a text that is
        // the mark alone has no block.
        if (m_offset == 0)
            block = withoutByteOrderMark(block);
        m_offset += end;
        return !block.empty();
    }
}

std::vector<std::size_t> TextBlocks::lineStarts(std::string_view text, std::size_t parts)
{
    return lineStarts(text.size(), parts, [text](std::size_t offset, char* buffer, std::size_t bytes) {
        const std::string_view part = text.substr(std::min(offset, text.size()), bytes);
        std::copy(part.begin(), part.end(), buffer);
        return part.size();
    });
}

std::vector<std::size_t> TextBlocks::lineStarts(const platform::MappedFile& file, std::size_t parts)
{
    return lineStarts(file.bytes().size(), parts, [&file](std::size_t offset, char* buffer, std::size_t bytes) {
        return file.readAt(offset, buffer, bytes);
    });
}
