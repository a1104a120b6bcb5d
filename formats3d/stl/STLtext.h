#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/CIwFVec3.h"

// The text form of STL, read by its keywords: "solid" name, then facets of "facet normal" with
// three numbers, "outer loop", three "vertex" lines of three numbers, "endloop" and "endfacet",
// and "endsolid" name; keywords in any letter case, any blanks between tokens, any number of
// solids. A last solid may end with the file instead of "endsolid".
namespace stltext {

// Where the text stopped being STL: the byte offset and what was wrong there.
struct Fault {
    size_t offset = 0;
    const char* what = nullptr;
};

// True when the bytes begin with the keyword "solid" (after blanks) and hold no zero byte in
// the place of a binary file's head and count; a binary head may begin with "solid" too, but
// its count is followed by zeros.
bool looksLikeText(std::string_view bytes);

// The corners of every facet in file order, three per triangle, each file point (x, y, z)
// stored as (x, z, -y). Large texts are read in blocks on worker threads. False, with `fault`
// set and `corners` empty, when the text is not STL.
bool readCorners(std::string_view text, std::vector<CIwFVec3>& corners, Fault& fault);

// The 1-based line number of a byte offset, for messages.
size_t lineOf(std::string_view text, size_t offset);

}  // namespace stltext
