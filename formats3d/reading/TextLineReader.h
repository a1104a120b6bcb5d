#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The lines of a whole text file held in memory. Lines split at '\n' only; a carriage return
// that ends a line is kept, so each reader decides what it means. Reading the file in one go is
// what keeps large OBJ and STL files fast; a file too large for memory throws std::bad_alloc,
// which the readers turn into their out-of-memory result.
class TextLineReader {
public:
    // False when the file cannot be opened or read.
    bool open(const std::string& path);
    // For readers that already hold the bytes (and for fuzzing).
    void assign(std::string_view bytes);

    // The next line without its '\n'; false at the end of the text.
    bool next(std::string_view& line);
    // Back to the first line.
    void rewind() { m_position = 0; }

    size_t size() const { return m_text.size(); }
    // All bytes read, for readers of binary forms that share the file loading.
    const std::string& text() const { return m_text; }
    size_t position() const { return m_position; }

private:
    std::string m_text;
    size_t m_position = 0;
};

// The line without one trailing carriage return: names and file names of CR-LF files.
std::string_view withoutCarriageReturn(std::string_view line);
