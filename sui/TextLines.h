#pragma once

#include <string>
#include <vector>

// The few string helpers the translation table and the property reader need, with the exact
// splitting rules the translation file depends on.
namespace sui::textlines {

// Lines of a file split at LF (a CR before it is kept); the last line counts without a final LF.
// A file that cannot be opened gives no lines.
std::vector<std::string> loadLines(const std::string& path);

// Cells of one tab-separated line: none without a TAB; zero-length pieces are dropped except the
// piece after the last TAB, which is always a cell, its trailing CR removed.
std::vector<std::string> splitCells(const std::string& line);

// Replaces the first occurrence of what; false (text unchanged) when there is none.
bool replaceFirst(std::string& text, const std::string& what, const std::string& with);

// Reads one decimal number from the start as a stream does (leading blanks skipped, the rest
// ignored); stores 0 and answers false when no number can be read.
bool readFloat(float& value, const std::string& text);

}  // namespace sui::textlines
