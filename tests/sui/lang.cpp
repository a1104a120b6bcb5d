#include <gtest/gtest.h>

#include "sui/Lang.h"
#include "tests/support/TempDir.h"

namespace {

Lang loaded(const std::string& bytes, const char* language)
{
    t3dtest::TempDir dir;
    Lang lang(dir.write("langfile.txt", bytes), language);
    return lang;
}

TEST(sui_lang, tildeTakesTheFirstLanguage)
{
    Lang lang = loaded("key\ten\tde\nOK\tOkay\t~\n", "de");
    EXPECT_EQ(lang.key("OK"), "Okay");
}

TEST(sui_lang, missingKeyShowsItself)
{
    Lang lang = loaded("key\ten\nA\tx\n", "en");
    EXPECT_EQ(lang.key("nope"), "nope");
    std::string out;
    EXPECT_FALSE(lang.key(out, "nope"));
    EXPECT_EQ(out, "nope");
    EXPECT_TRUE(lang.key(out, "A"));
    EXPECT_EQ(out, "x");
    EXPECT_EQ(lang.key(""), "");
    EXPECT_STREQ(lang.c_key("nope"), "nope");
}

TEST(sui_lang, adjacentTabsCollapseAndShiftCellsLeft)
{
    Lang lang = loaded("key\ten\tde\nA\tx\t\ty\n", "de");
    EXPECT_EQ(lang.key("A"), "y");
    lang.setLanguageUnicode("en");
    EXPECT_EQ(lang.key("A"), "x");
}

TEST(sui_lang, firstOccurrenceWins)
{
    Lang lang = loaded("key\ten\nA\tfirst\nA\tsecond\n", "en");
    EXPECT_EQ(lang.key("A"), "first");
}

TEST(sui_lang, headerStartingWithTabLosesItsFirstLanguage)
{
    // The empty title piece is dropped: "en" becomes the key column and is never loaded.
    Lang lang = loaded("\ten\tde\nA\tx\ty\n", "en");
    EXPECT_EQ(lang.key("A"), "A");
    lang.setLanguageUnicode("de");
    EXPECT_EQ(lang.key("A"), "x");
}

TEST(sui_lang, shortRowsStoreOnlyTheCellsTheyHave)
{
    Lang lang = loaded("key\ten\tde\tfr\nA\tx\nno tab here\n\nB\tb1\tb2\r\n", "fr");
    EXPECT_FALSE(lang.hasText("fr", "A"));
    EXPECT_EQ(lang.key("A"), "x") << "a missing text shows the English one";
    lang.setLanguageUnicode("de");
    EXPECT_FALSE(lang.hasText("de", "A"));
    EXPECT_EQ(lang.key("A"), "x");
    EXPECT_EQ(lang.key("B"), "b2");  // the CR before the LF is not part of the text
    lang.setLanguageUnicode("en");
    EXPECT_EQ(lang.key("A"), "x");
}

TEST(sui_lang, formatReplacesOnlyTheFirstPlaceholders)
{
    Lang lang = loaded("key\ten\nmsg\t%1 of %2, %1 again\n", "en");
    EXPECT_EQ(lang.format("msg", "3"), "3 of %2, %1 again");
    EXPECT_EQ(lang.format("msg", "3", "7"), "3 of 7, %1 again");
    EXPECT_EQ(lang.format("", "3"), "");
}

TEST(sui_lang, noLanguageOrNoFileShowsKeys)
{
    Lang lang = loaded("key\ten\nA\tx\n", "");
    EXPECT_EQ(lang.key("A"), "A");
    Lang missing("/nonexistent/langfile.txt", "en");
    EXPECT_EQ(missing.key("A"), "A");
}

TEST(sui_lang, languageCodeAndKeyDoNotRunTogether)
{
    Lang lang = loaded("key\ten\te\nnA\tfrom en\tfrom e\n", "e");
    // "e" + "nA" and "en" + "A" are different entries only because keys are looked up per column.
    EXPECT_EQ(lang.key("nA"), "from e");
}

// A key without a text in the chosen language shows its English text in every form of lookup;
// only a key that has no text at all shows as itself.
TEST(sui_lang, missingTextsFallBackToEnglishNeverToTheKey)
{
    Lang lang = loaded("key\ten\tde\nOnlyEn\tEnglish\nBoth\tBoth en\tBeide\nFmt\tSaved %1\n", "de");
    struct Case {
        const char* key;
        const char* shown;
        bool found;
    };
    const Case cases[] = {
        { "Both", "Beide", true },
        { "OnlyEn", "English", true },
        { "Nowhere", "Nowhere", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(lang.key(c.key), c.shown);
        EXPECT_STREQ(lang.c_key(c.key), c.shown);
        std::string out;
        EXPECT_EQ(lang.key(out, c.key), c.found);
        EXPECT_EQ(out, c.shown);
    }
    EXPECT_EQ(lang.format("Fmt", "box"), "Saved box");
}

TEST(sui_lang, languagesAreTheHeaderColumns)
{
    Lang lang = loaded("key\ten\tde\nA\tx\ty\n", "en");
    EXPECT_EQ(lang.getLanguages(), (std::vector<std::string> { "en", "de" }));
    EXPECT_TRUE(lang.hasLanguage("de"));
    EXPECT_FALSE(lang.hasLanguage("fr"));
    EXPECT_FALSE(lang.hasLanguage(""));
    Lang missing("/nonexistent/langfile.txt", "en");
    EXPECT_TRUE(missing.getLanguages().empty());
}

}  // namespace
