#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

// JSON that comes from outside the process (agent replies, profiles, the printer store, UI
// description files) is parsed here. RapidJSON's default parser recurses once per nesting
// level, so 150 KB of "[" overflow the stack; the iterative parser keeps its stack on the heap,
// and a nesting limit keeps the readers that walk the document recursively safe as well.
namespace outsidejson {

// Deeper than any file or reply the system writes, far below what a recursive walk can bear.
inline constexpr std::size_t kMaxDepth = 256;

// Parses text into document. False when the text is not JSON or nests deeper than
// kMaxDepth; the reason then goes to error (when given) and the document holds no value
// worth reading.
bool parse(rapidjson::Document& document, std::string_view text, std::string* error = nullptr);

// The deepest nesting of arrays and objects in text, counting only brackets outside strings;
// stops counting once it passes limit.
std::size_t nestingDepth(std::string_view text, std::size_t limit = kMaxDepth);

}  // namespace outsidejson
