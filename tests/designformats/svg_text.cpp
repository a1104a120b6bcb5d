// The number grammar and the tag scanner under the SVG reader.
#include <gtest/gtest.h>

#include "designformats/svg/SVGNumbers.h"
#include "designformats/svg/SVGTagScanner.h"

using svgnumbers::numberList;

TEST(designformats_svg_text, numberListsFollowTheSvgGrammar)
{
    struct Case {
        const char* text;
        std::vector<float> numbers;
    };
    // The longest row splits as -.5, then .5e1 = 5 at the second point, then +2 at the sign. A
    // number that is too large ends the list, so the 5 after 1e60 is not read either, whereas
    // 1e-60 underflows to 0 and is kept.
    const Case cases[] = {
        { "10, 20", { 10, 20 } },                     // comma and blank are one separator
        { "0, 0, 100, 100", { 0, 0, 100, 100 } },
        { " ,10 ,, 20,", { 10, 20 } },
        { "1.5.5", { 1.5f, 0.5f } },                  // a second point starts a new number
        { "3e-2", { 0.03f } },
        { "1e+5", { 100000.0f } },                    // a signed exponent is one number
        { "3-2", { 3, -2 } },
        { "-.5.5e1+2", { -0.5f, 5, 2 } },
        { "1E2 2e", { 100, 2 } },                     // an exponent without digits is not ours
        { "10 20 abc 30", { 10, 20 } },               // reading stops at the first non-number
        { "\r\n\t7\r\n8", { 7, 8 } },
        { "1e60 5", {} },                             // beyond the float range: refused
        { "1e-60", { 0 } },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberList(c.text), c.numbers) << c.text;
}

TEST(designformats_svg_text, leadingNumberIgnoresUnits)
{
    float value = -1;
    EXPECT_TRUE(svgnumbers::leadingNumber("  12.5px", value));
    EXPECT_FLOAT_EQ(value, 12.5f);
    // A failed read leaves value as it was, which the next line checks; leadingNumberOr0 gives 0
    // instead.
    EXPECT_FALSE(svgnumbers::leadingNumber("px12", value));
    EXPECT_FLOAT_EQ(value, 12.5f);
    EXPECT_FLOAT_EQ(svgnumbers::leadingNumberOr0("abc"), 0.0f);
}

namespace {

// Collects tags until next returns nothing. The truncated flag is read only after that loop, when
// the scanner has gone through the whole text.
std::vector<SVGTag> allTags(const std::string& text, bool* truncated = nullptr)
{
    SVGTagScanner scanner(text);
    std::vector<SVGTag> tags;
    while (auto tag = scanner.next())
        tags.push_back(*tag);
    if (truncated)
        *truncated = scanner.truncated();
    return tags;
}

}  // namespace

TEST(designformats_svg_text, keepsFullAttributeNames)
{
    // stroke-width stands before width, and fill-opacity has no plain opacity beside it, so
    // matching only the end of a name would return 2 for width or find an opacity. The text also
    // mixes both kinds of quotes and puts blanks around an equals sign.
    const auto tags = allTags(R"(<rect stroke-width="2" width="50" xlink:href='#a' fill-opacity="0.5" x = "3"/>)");
    ASSERT_EQ(tags.size(), 1u);
    const SVGAttributes& a = tags[0].attributes;
    EXPECT_EQ(tags[0].name, "rect");
    EXPECT_TRUE(tags[0].selfClosing);
    EXPECT_EQ(a.at("width"), "50");
    EXPECT_EQ(a.at("stroke-width"), "2");
    EXPECT_EQ(a.at("xlink:href"), "#a");
    EXPECT_EQ(a.at("fill-opacity"), "0.5");
    EXPECT_EQ(a.count("opacity"), 0u);
    EXPECT_EQ(a.at("x"), "3");
}

TEST(designformats_svg_text, lineEndsAfterTagNamesAndInsideValues)
{
    // A line end closes a tag name just as a blank does, but inside a quoted value it is kept
    // unchanged. A closing tag arrives as a tag of its own, with the slash in its name.
    const auto tags = allTags("<path\r\n d=\"M0 0\r\nL1 1\"\r\n/><g\r\n>\n</g\r\n>");
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].name, "path");
    EXPECT_EQ(tags[0].attributes.at("d"), "M0 0\r\nL1 1");
    EXPECT_EQ(tags[1].name, "g");
    EXPECT_FALSE(tags[1].selfClosing);
    EXPECT_EQ(tags[2].name, "/g");
}

TEST(designformats_svg_text, skipsCommentsCdataAndDeclarations)
{
    // The circle in the comment and the rect in the CDATA section must not appear as tags, and the
    // > inside the quoted d value must not end the path tag.
    const auto tags = allTags(
        "<?xml version=\"1.0\"?><!DOCTYPE svg><!-- <circle r=\"1\"/> -->"
        "<style><![CDATA[ a > b { } <rect/> ]]></style><text x=\"1\">a &gt; b</text>"
        "<path d=\"M 1>2\"/>");
    std::vector<std::string> names;
    for (const SVGTag& t : tags)
        names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string> { "style", "/style", "text", "/text", "path" }));
    EXPECT_EQ(tags.back().attributes.at("d"), "M 1>2");
}

TEST(designformats_svg_text, reportsTextThatEndsInsideMarkup)
{
    // The texts break off inside a quoted value, inside a comment and inside a tag name.
    const char* texts[] = { "<svg><path d=\"M0 0", "<svg><!-- never closed", "<svg><g" };
    for (const char* text : texts) {
        bool truncated = false;
        allTags(text, &truncated);
        EXPECT_TRUE(truncated) << text;
    }
    // Starts as true so that the check passes only if allTags really writes false; text after the
    // last tag is not a broken tag.
    bool truncated = true;
    allTags("<svg><g/></svg> trailing text", &truncated);
    EXPECT_FALSE(truncated);
}
