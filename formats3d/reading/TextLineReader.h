#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/MappedFile.h"

// The lines of a whole file. Lines split at '\n' only; a carriage return that ends a line is
// kept, so each reader decides what it means. The file is mapped rather than copied, which keeps
// large OBJ and STL files fast; a file that has to be read into memory and does not fit throws
// std::bad_alloc, which the readers turn into their out-of-memory result.
class TextLineReader {
public:
    // False when the file cannot be opened or read.
    bool open(const std::string& path);
    // For readers that already hold the bytes (and for fuzzing); the bytes are copied.
    void assign(std::string_view bytes);

    // The next line without its '\n'; false at the end of the text.
    bool next(std::string_view& line);
    // Back to the first line.
    void rewind() { m_position = 0; }

    size_t size() const { return m_text.size(); }
    // All bytes, for readers of binary forms and readers that split the text themselves.
    std::string_view text() const { return m_text; }
    size_t position() const { return m_position; }

private:
    platform::MappedFile m_file;
    std::string m_copy;
    std::string_view m_text;
    size_t m_position = 0;
};

// The line without one trailing carriage return: names and file names of CR-LF files.
std::string_view withoutCarriageReturn(std::string_view line);

// The text without the UTF-8 byte order mark some editors put before a text file's first line.
inline std::string_view withoutByteOrderMark(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}
