/*
 * Serves lines as views into one text, either the mapped file or the reader's own copy, so a line
 * must not be used after the next open or assign.
 */
#include "formats3d/reading/TextLineReader.h"

bool TextLineReader::open(const std::string& path)
{
    m_copy.clear();
    m_text = {};
    m_position = 0;
    if (!m_file.open(path))
        return false;
    m_text = m_file.bytes();
    return true;
}

void TextLineReader::assign(std::string_view bytes)
{
    m_file.close();
    m_copy.assign(bytes);
    m_text = m_copy;
    m_position = 0;
}

bool TextLineReader::next(std::string_view& line)
{
    // Done at position 0 rather than in open, so that a rewind skips the mark again.
    if (m_position == 0)
        m_position = m_text.size() - withoutByteOrderMark(m_text).size();
    if (m_position >= m_text.size())
        return false;
    const size_t end = m_text.find('\n', m_position);
    const size_t stop = end == std::string_view::npos ? m_text.size() : end;
    line = m_text.substr(m_position, stop - m_position);
    // A final '\n' opens no extra empty line: "a\n" moves to 2, the size, and the next call gives
    // false.
    m_position = end == std::string_view::npos ? m_text.size() : end + 1;
    return true;
}

std::string_view withoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}
