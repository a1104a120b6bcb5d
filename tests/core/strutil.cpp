/*
 * Pins down what the string helpers do with ordinary, empty and malformed text, largely through
 * tables run in a loop. The helpers differ in how they deliver: some return a new value, some edit
 * the string in place, and some append to what the output already holds, which is why several
 * tests start from a non-empty output. The UTF-8 functions convert between byte offsets and
 * character numbers, and the tests keep the two apart.
 */
#include "core/strutil.h"

#include "tests/support/TempDir.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>

using StrutilStrings = std::vector<std::string>;

TEST(core_strutil, formatsNumbers)
{
    // The values with zeros inside, such as 1005 and 20304, catch a conversion that drops them
    // within digit groups. INT_MIN has no positive counterpart in int, so it cannot simply be
    // negated.
    const std::pair<int, const char*> ints[] = {
        { 0, "0" }, { 7, "7" }, { -5, "-5" }, { 999, "999" }, { 1000, "1000" }, { 1005, "1005" },
        { 1000000, "1000000" }, { 20304, "20304" }, { INT_MAX, "2147483647" }, { INT_MIN, "-2147483648" },
    };
    for (auto [value, text] : ints)
        EXPECT_EQ(strutil::intToStr(value), text);
    EXPECT_EQ(strutil::numToStr(1.5f), "1.5");
    EXPECT_EQ(strutil::numToStr(2.0f), "2");
    // Six significant digits are kept, so a larger number is rounded and takes an exponent.
    EXPECT_EQ(strutil::numToStr(1234567.0f), "1.23457e+06");
}

TEST(core_strutil, intToStrIsSafeOnManyThreads)
{
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed, and the counts are read after
    // the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 20000; ++i) {
                // The threads work on different numbers at the same time, so a buffer shared
                // between calls would give one thread another's text. The largest value is
                // 3140002, well within int.
                int value = t * 1000003 + i * 7;
                if (strutil::intToStr(value) != std::to_string(value))
                    ++wrong[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(core_strutil, parsesAndClassifies)
{
    float f = 9;
    // Leading blanks are skipped and reading stops at the first character that does not fit.
    EXPECT_TRUE(strutil::convertFromString(f, " 1.5abc"));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_FALSE(strutil::convertFromString(f, "abc"));
    // A failed read sets the value to 0 instead of leaving the old 1.5.
    EXPECT_EQ(f, 0.0f);
    long long big = 0;
    // The number does not fit in 32 bits.
    EXPECT_TRUE(strutil::convertFromString(big, "9000000000"));
    EXPECT_EQ(big, 9000000000LL);

    // A whole-text read refuses what a prefix read would take the start of.
    const std::tuple<const char*, bool, float> whole[] = {
        { "0.4", true, 0.4f }, { " 12.5 ", true, 12.5f }, { "-3", true, -3.0f }, { "1e2", true, 100.0f },
        { "0.790.4", false, 0.0f }, { "12mm", false, 0.0f }, { "1.5abc", false, 0.0f }, { "", false, 0.0f },
        { "  ", false, 0.0f }, { ".", false, 0.0f }, { "1e60", false, 0.0f },
    };
    for (auto [text, ok, expected] : whole) {
        // Starting from 9 shows that a refused text sets the value to 0 here as well. That
        // includes 1e60, which is beyond the range of float.
        f = 9;
        EXPECT_EQ(strutil::convertWholeString(f, text), ok) << text;
        EXPECT_FLOAT_EQ(f, expected) << text;
    }

    // isAFloat looks at the characters alone: digits and at most one dot, with no sign, exponent
    // or blank. So "." passes here although convertWholeString refuses it.
    const std::pair<const char*, bool> floats[] = {
        { ".", true }, { "1.25", true }, { "12", true }, { "1.2.3", false }, { "", false },
        { "-1", false }, { "1e3", false }, { " 1", false },
    };
    for (auto [text, expected] : floats)
        EXPECT_EQ(strutil::isAFloat(text), expected) << text;
    EXPECT_TRUE(strutil::isBlank(""));
    EXPECT_TRUE(strutil::isBlank(" \t\r\n\v\f"));
    EXPECT_FALSE(strutil::isBlank(" x "));
    // 0xA0 is the no-break space in Latin-1, but it does not count as blank.
    EXPECT_FALSE(strutil::isBlank("\xA0"));
}

TEST(core_strutil, splitsTextIntoTokensAndFields)
{
    // The tokens are added after what the vector holds, and runs of separators give no empty
    // tokens.
    StrutilStrings tokens { "kept" };
    strutil::splitString3("//a///b/", tokens, "/");
    EXPECT_EQ(tokens, (StrutilStrings { "kept", "a", "b" }));
    tokens.clear();
    // Without a separator the whole text is one token.
    strutil::splitString("a b,c", tokens, "");
    EXPECT_EQ(tokens, (StrutilStrings { "a b,c" }));

    // This variant keeps empty fields, so two commas give three fields, and it treats a separator
    // of several characters as a unit.
    EXPECT_EQ(strutil::splitString2("a,b,", ","), (StrutilStrings { "a", "b", "" }));
    EXPECT_EQ(strutil::splitString2(",,", ","), (StrutilStrings { "", "", "" }));
    EXPECT_EQ(strutil::splitString2("a--b", "--"), (StrutilStrings { "a", "b" }));

    // The search starts at the given position and returns the word after the next space: from 5,
    // on the x, that space is at 6 and the word is "10". If no space follows, the first word comes
    // back.
    EXPECT_EQ(strutil::nextString("move x 10", 0), "x");
    EXPECT_EQ(strutil::nextString("move x 10", 5), "10");
    EXPECT_EQ(strutil::nextString("single", 0), "single");
    EXPECT_EQ(strutil::nextString("a b", 99), "a");

    EXPECT_EQ(strutil::readCSVline("\"x\",y,\"z\""), (StrutilStrings { "x", "y", "z" }));
    // An empty line has one empty field, not none.
    EXPECT_EQ(strutil::readCSVline(""), (StrutilStrings { "" }));
}

TEST(core_strutil, readsTabSeparatedTranslationLines)
{
    // A line without a tab gives no fields at all. Empty fields are dropped except at the end, so
    // "key" with a missing translation still gives two fields. A closing carriage return is
    // removed first.
    const std::pair<const char*, StrutilStrings> cases[] = {
        { "key\tvalue\r", { "key", "value" } },
        { "\tvalue", { "value" } },
        { "key\t", { "key", "" } },
        { "a\t\tb\tc", { "a", "b", "c" } },
        { "no tab here\r", {} },
        { "", {} },
        { "key\t\r", { "key", "" } },
    };
    for (const auto& [line, fields] : cases)
        EXPECT_EQ(strutil::readUnicodeline(line), fields) << line;

    t3dtest::TempDir dir;
    std::string file = dir.write("lang.txt", "\xEF\xBB\xBFkey\ten\r\nsecond\n\nlast");
    // Lines are cut at the newline alone: the byte order mark and the carriage return stay in the
    // text, an empty line keeps its place, and the last line needs no newline.
    EXPECT_EQ(strutil::loadUnicodeStrings(file.c_str()),
        (StrutilStrings { "\xEF\xBB\xBFkey\ten\r", "second", "", "last" }));
    EXPECT_TRUE(strutil::loadUnicodeStrings((dir.path() + "/missing").c_str()).empty());
}

TEST(core_strutil, replacesAndErases)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;  // nullptr: eraseAll
        const char* result;
    };
    // Inserted text is not searched again, or the first row would never end. Erasing is a single
    // pass too: taking "ab" out of "aabb" joins a new "ab", which stays. An empty pattern changes
    // nothing.
    const Case cases[] = {
        { "aa", "a", "aa", "aaaa" },
        { "x.y.z", ".", "::", "x::y::z" },
        { "abc", "", "Z", "abc" },
        { "aabb", "ab", nullptr, "ab" },
        { "abab", "ab", nullptr, "" },
        { "abc", "", nullptr, "abc" },
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        if (c.replacement)
            strutil::replaceAll(text, c.pattern, c.replacement);
        else
            strutil::eraseAll(text, c.pattern);
        EXPECT_EQ(text, c.result) << c.text << " / " << c.pattern;
    }
    std::string text = "one two two";
    // Just the first match is replaced.
    EXPECT_TRUE(strutil::replace(text, "two", "2"));
    EXPECT_EQ(text, "one 2 two");
    EXPECT_FALSE(strutil::replace(text, "three", "3"));
    // Unlike in replaceAll, an empty pattern matches at index 0, so the replacement is put in
    // front.
    EXPECT_TRUE(strutil::replace(text, "", ">"));
    EXPECT_EQ(text, ">one 2 two");

    // A tag runs from a "<" to the next ">", and either sign alone stays. In "<<a>>" the first "<"
    // pairs with the first ">", which leaves the last one.
    const std::pair<const char*, const char*> tags[] = {
        { "a<b>c</b>d", "acd" }, { "x<y", "x<y" }, { "1 > 0 <i>k</i>", "1 > 0 k" }, { "<<a>>", ">" },
    };
    for (auto [before, after] : tags) {
        std::string t = before;
        strutil::removeHTMLTags(t);
        EXPECT_EQ(t, after) << before;
    }
}

TEST(core_strutil, comparesPrefixesSuffixesAndCase)
{
    EXPECT_TRUE(strutil::stringStartsWith("model.stl", "model"));
    EXPECT_FALSE(strutil::stringStartsWith("mo", "model"));
    EXPECT_TRUE(strutil::stringStartsWithCI("Model.STL", "mODEL"));
    EXPECT_FALSE(strutil::stringStartsWithCI("M", "Model"));
    EXPECT_TRUE(strutil::stringEndsWith("a.stl", ".stl"));
    EXPECT_FALSE(strutil::stringEndsWith("a.STL", ".stl"));
    EXPECT_FALSE(strutil::stringEndsWith("l", ".stl"));
    EXPECT_TRUE(strutil::stringEndsWithCI("a.STL", ".stl"));

    std::string text = "Photo.PNG";
    EXPECT_TRUE(strutil::stringTrimEndCI(text, ".png"));
    EXPECT_EQ(text, "Photo");
    std::string shortText = "png";
    // Without the suffix the text stays as it was and the result is false.
    EXPECT_FALSE(strutil::stringTrimEndCI(shortText, ".png"));
    EXPECT_EQ(shortText, "png");

    // Only ASCII letters change case. The two bytes of the accented letter are left alone, so the
    // text remains valid UTF-8.
    std::string mixed = "AbC\xC3\x89z";
    strutil::tolower(mixed);
    EXPECT_EQ(mixed, "abc\xC3\x89z");
    strutil::toupper(mixed);
    EXPECT_EQ(mixed, "ABC\xC3\x89Z");
}

TEST(core_strutil, stepsThroughUtf8)
{
    // a, e-acute (2 bytes), euro sign (3 bytes), grinning face (4 bytes), b
    const char* s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";
    // starts[n] is the byte offset of character n: the lengths 1, 2, 3, 4 and 1 add up to 11, the
    // offset of the NUL.
    const int starts[] = { 0, 1, 3, 6, 10, 11 };
    for (int n = 0; n <= 5; ++n)
        EXPECT_EQ(strutil::u8_offset(s, n), starts[n]) << n;
    EXPECT_EQ(strutil::u8_offset(s, 99), 11) << "stops at the NUL";
    EXPECT_EQ(strutil::u8_offset(s, -1), 0);
    EXPECT_EQ(strutil::u8_charnum(s, 6), 3);
    // The count is of characters that begin before the offset, so an offset inside the four-byte
    // character already includes it.
    EXPECT_EQ(strutil::u8_charnum(s, 7), 4);
    EXPECT_EQ(strutil::u8_charnum(s, 0), 0);
    EXPECT_EQ(strutil::u8_strlen(s), 5);
    EXPECT_EQ(strutil::u8_strlen(""), 0);
    EXPECT_EQ(strutil::u8_seqlen(s + 6), 4);

    // Each step back must land on the first byte of the character before, whatever its length.
    for (int n = 5; n > 0; --n) {
        int i = starts[n];
        strutil::u8_dec(s, &i);
        EXPECT_EQ(i, starts[n - 1]);
    }
    int i = 0;
    strutil::u8_dec(s, &i);
    EXPECT_EQ(i, 0) << "no step before the first byte";
    const char* lone = "\x80\x80";
    i = 1;
    strutil::u8_dec(lone, &i);
    EXPECT_EQ(i, 0) << "continuation bytes at the start stop at index 0";
    i = 1;
    strutil::u8_inc(s, &i);
    EXPECT_EQ(i, 3);

    // The last two are broken sequences. A lone continuation byte gives 0. A lone 0xE2 keeps its
    // low four bits, 2, shifted left by 12, which is 0x2000, as if the missing bytes added
    // nothing.
    const std::pair<const char*, uint32_t> points[] = {
        { "A", 0x41 }, { "\xC3\xA9", 0xE9 }, { "\xE2\x82\xAC", 0x20AC }, { "\xF0\x9F\x98\x80", 0x1F600 },
        { "\x80", 0 }, { "\xE2", 0x2000 },
    };
    for (auto [text, cp] : points)
        EXPECT_EQ(strutil::u8_codepoint(text), cp) << text;
    i = 1;
    // The character at the index is returned, and the index moves on to the next one.
    EXPECT_EQ(strutil::u8_nextchar(s, &i), 0xE9u);
    EXPECT_EQ(i, 3);
}

TEST(core_strutil, encodesUtf8AndLatin1)
{
    // Surrogates, numbers above 0x10FFFF and 0 append nothing. A negative number is appended as
    // its low byte: -0x3F gives 0xC1, while the low byte of -256 is 0 and adds nothing.
    const std::pair<int, const char*> cases[] = {
        { 0x41, "A" }, { 0xE9, "\xC3\xA9" }, { 0x20AC, "\xE2\x82\xAC" }, { 0x1F600, "\xF0\x9F\x98\x80" },
        { 0xD800, "" }, { 0xDFFF, "" }, { 0x110000, "" }, { 0, "" }, { -0x3F, "\xC1" }, { -256, "" },
    };
    for (auto [cp, bytes] : cases) {
        std::string text = "x";
        EXPECT_EQ(strutil::u8_appendToString(text, cp), std::string("x") + bytes) << cp;
    }
    // A Latin-1 byte has the same number as its code point, so 0xE9 becomes the two bytes of
    // U+00E9.
    EXPECT_EQ(strutil::AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
    std::string longLatin(400, '\xE9');
    EXPECT_EQ(strutil::AnsiToUtf8(longLatin.c_str()).size(), 800u) << "no fixed-size result buffer";
}

TEST(core_strutil, base64MatchesRfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
    };
    for (auto [plain, encoded] : vectors) {
        // The ">" has to survive, because the encoder appends to its output.
        std::string out = ">";
        strutil::base64Encode(out, reinterpret_cast<const unsigned char*>(plain), std::strlen(plain));
        EXPECT_EQ(out, std::string(">") + encoded) << plain;
    }
    // The bits 11111011 11111111 split into 62, 63 and 60, the last filled up with two zero bits.
    // That gives "+", "/" and "8", plus one "=" for the missing third byte.
    const unsigned char high[] = { 0xFB, 0xFF };
    std::string out;
    strutil::base64Encode(out, high, 2);
    EXPECT_EQ(out, "+/8=");
}
