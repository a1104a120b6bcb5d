#pragma once

#include <string>

namespace sui {

// FTGL decodes UTF-8 by trusting each lead byte, so a truncated or malformed sequence (a file name
// from disk, a name from a server) makes it read past the end of the text. Text bound for FTGL
// goes through this first: every byte that does not start a well-formed sequence (no overlong
// forms, no surrogates, nothing above U+10FFFF) becomes U+FFFD. Returns whether it changed text.
bool repairUtf8(std::string& text);

}  // namespace sui
