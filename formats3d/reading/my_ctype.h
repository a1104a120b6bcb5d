#pragma once

#include <cstddef>
#include <locale>

// The classic character table with '/' classed as white space, so that the corner references of
// an OBJ face ("1/2/3", "1//3") read as plain numbers from a number stream.
class my_ctype : public std::ctype<char> {
public:
    explicit my_ctype(std::size_t refs = 0) : std::ctype<char>(get_table(), false, refs) {}

    // Built once on first use and shared by every reader; afterwards it is only read.
    static const mask* get_table();

    static bool isSeparator(char c) { return get_table()[static_cast<unsigned char>(c)] & space; }
};
