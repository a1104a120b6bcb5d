/*
 * Parses JSON in two passes: a flat scan measures the bracket depth without recursion, and only
 * text within the limit reaches RapidJSON. The scan does not validate, so mismatched brackets are
 * left for the parser to report.
 */
#include "core/OutsideJson.h"

#include <rapidjson/error/en.h>

namespace outsidejson {

std::size_t nestingDepth(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and expose its brackets to the count.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            break;
        case ']':
        case '}':
            // Stray closing brackets must not wrap the unsigned depth.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

bool parse(rapidjson::Document& document, std::string_view text, std::string* error)
{
    // Exactly 256 levels pass; the scan stops at the 257th.
    if (nestingDepth(text) > kMaxDepth) {
        // An empty document, so a caller that reads it anyway finds nothing.
        document.SetNull();
        if (error)
            *error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    // The length is passed because a string_view need not end in a null byte.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        if (error)
            *error = std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at offset "
                + std::to_string(document.GetErrorOffset());
        return false;
    }
    return true;
}

}  // namespace outsidejson
