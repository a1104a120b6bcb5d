/*
 * Checks the guard in front of the JSON parser: nesting is counted first, so text deeper than
 * kMaxDepth is refused before recursion can exhaust the stack. Accepted text fills the document,
 * and a failure returns false with a message.
 */
#include "core/OutsideJson.h"

#include <gtest/gtest.h>

namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(core_outside_json, nestingIsCountedOutsideStringsOnly)
{
    struct Case {
        const char* text;
        std::size_t depth;
    };
    // In the second case {, [, { and [ are open at once, giving 4. An escaped quote does not end a
    // string, while an escaped backslash leaves the next quote to end it. Surplus closers do not
    // take the count below zero, so the last case gives 2.
    const Case cases[] = {
        { "{}", 1 },
        { R"({"a":[1,{"b":[]}]})", 4 },
        { R"(["[[[[", "\"[[[", "\\"])", 1 },
        { R"("{{{{")", 0 },
        { "]]][[", 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(outsidejson::nestingDepth(c.text), c.depth) << c.text;
}

TEST(core_outside_json, refusesDeepNestingAndParsesUpToTheLimit)
{
    rapidjson::Document document;
    std::string error;
    EXPECT_TRUE(outsidejson::parse(document, nested(outsidejson::kMaxDepth), &error)) << error;
    EXPECT_TRUE(document.IsArray());

    EXPECT_FALSE(outsidejson::parse(document, nested(outsidejson::kMaxDepth + 1), &error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    // The array from the earlier parse must not survive the refusal.
    EXPECT_TRUE(document.IsNull());

    // What overflowed the stack of the recursive parser: refused in no time.
    EXPECT_FALSE(outsidejson::parse(document, std::string(200000, '['), &error));
    EXPECT_FALSE(outsidejson::parse(document, std::string(150 * 1024, '{'), &error));
}

TEST(core_outside_json, reportsWhereTextIsNotJson)
{
    rapidjson::Document document;
    std::string error;
    EXPECT_FALSE(outsidejson::parse(document, R"({"a":})", &error));
    // Counting from 0, the closing brace that stands where a value is due is byte 5.
    EXPECT_NE(error.find("offset 5"), std::string::npos) << error;
    EXPECT_FALSE(outsidejson::parse(document, "", &error));
    // The text need not end in a NUL: only its own bytes are read.
    std::string padded = R"({"k":1}garbage)";
    // The first 7 bytes are exactly {"k":1}.
    EXPECT_TRUE(outsidejson::parse(document, std::string_view(padded).substr(0, 7), &error)) << error;
    EXPECT_EQ(document["k"].GetInt(), 1);
}
