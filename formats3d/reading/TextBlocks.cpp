#include "formats3d/reading/TextBlocks.h"

bool TextBlocks::next(std::string_view& block)
{
    if (m_offset >= m_size)
        return false;
    if (!m_file) {
        block = m_text;
        m_offset = m_size;
        return true;
    }
    if (m_buffer.empty())
        m_buffer.resize(m_blockBytes);
    for (;;) {
        const std::size_t got = m_file->readAt(m_offset, m_buffer.data(), m_buffer.size());
        if (got == 0) {
            m_offset = m_size;
            return false;
        }
        const std::string_view bytes(m_buffer.data(), got);
        // A short read ends the text where the file stopped giving bytes.
        const bool last = got < m_buffer.size() || m_offset + got >= m_size;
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
        m_offset += end;
        return true;
    }
}
