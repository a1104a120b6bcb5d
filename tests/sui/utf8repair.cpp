/*
 * Runs sui::repairUtf8 over a table of byte strings and checks both the text it leaves in place
 * and the flag it returns. Well-formed text must stay as it is; otherwise one replacement
 * character stands for each bad byte, not for each bad sequence.
 */
#include <gtest/gtest.h>

#include <string>

#include "sui/Utf8Repair.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(sui_utf8repair, keepsWellFormedTextAndReplacesEachBadByte)
{
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    const std::string euro = "\xE2\x82\xAC";
    const std::string hangul = "\xED\x95\x9C";
    const std::string emoji = "\xF0\x9F\x98\x80";
    // "a\x80" "b" is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    const Case cases[] = {
        { "plain", "Box 1", "Box 1" },
        { "multi-byte", "5 " + euro + " " + hangul + emoji, "5 " + euro + " " + hangul + emoji },
        { "empty", "", "" },
        { "truncated at the end", "ab\xE2\x82", "ab" + kReplacement + kReplacement },
        { "lone lead byte at the end", "ab\xF0", "ab" + kReplacement },
        { "stray continuation", "a\x80" "b", "a" + kReplacement + "b" },
        { "overlong slash", "\xC0\xAF", kReplacement + kReplacement },
        { "overlong three-byte", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement },
        { "surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement },
        { "above U+10FFFF", "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement },
        { "Latin-1 file name", "caf\xE9.stl", "caf" + kReplacement + ".stl" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.in;
        // The flag must be true exactly when the text changed.
        EXPECT_EQ(sui::repairUtf8(text), c.in != c.out);
        EXPECT_EQ(text, c.out);
    }
}

}  // namespace
