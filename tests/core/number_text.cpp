/*
 * Checks how numbers are written for and read from a user in a given language. The code passed
 * with each call chooses a comma or a point, and the process locale must have no say in it.
 * Writing rounds to a number of places; reading either yields a value or refuses the text and
 * leaves the caller's variable alone.
 */
#include "core/NumberText.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {

TEST(core_number_text, writesTheDecimalMarkOfEachLanguage)
{
    struct Case {
        double value;
        int places;
        const char* code;
        const char* text;
    };
    // -0.001 rounds to zero and must lose its minus sign. 0.125 and 2.5 are exact in binary, so
    // they are true ties, which rounding half to even would turn into 0.12 and 2.
    const Case cases[] = {
        { 1.75, 2, "de", "1,75" }, { 1.75, 2, "en", "1.75" }, { 0.2, 2, "pt", "0,20" }, { 0.2, 2, "es", "0,20" },
        { 5, 2, "fr", "5,00" }, { 0.35, 2, "ru", "0,35" }, { 0.35, 2, "ko", "0.35" }, { 0.35, 2, "jp", "0.35" },
        { 210, 0, "de", "210" }, { -12.345, 1, "fr", "-12,3" }, { -0.001, 2, "de", "0,00" },
        // Half away from zero, as a person rounds.
        { 0.125, 2, "en", "0.13" }, { 2.5, 0, "en", "3" }, { -2.5, 0, "ru", "-3" },
        // An unknown or empty language writes a point.
        { 1.5, 1, "", "1.5" }, { 1.5, 1, "xx", "1.5" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(numtext::fixed(c.value, c.places, c.code), c.text) << c.value << " " << c.code;

    // The places are an upper limit here: trailing zeros go, and the mark goes with them when no
    // decimals remain. Zeros of the whole part stay, so 120 does not become 12.
    EXPECT_EQ(numtext::shortest(1.5, 3, "de"), "1,5");
    EXPECT_EQ(numtext::shortest(2.0, 3, "de"), "2");
    EXPECT_EQ(numtext::shortest(0.0004, 3, "en"), "0");
    EXPECT_EQ(numtext::shortest(-0.0004, 3, "en"), "0");
    EXPECT_EQ(numtext::shortest(120, 2, "en"), "120");
    // C2 A0 is the UTF-8 no-break space, which keeps number and unit on one line; an empty unit
    // adds no space.
    EXPECT_EQ(numtext::withUnit("0,35", "m"), "0,35\xC2\xA0m");
    EXPECT_EQ(numtext::withUnit("7", ""), "7");
}

TEST(core_number_text, readsTypedNumbersInTheLanguagesForm)
{
    struct Case {
        const char* text;
        const char* code;
        bool read;
        double value;
    };
    // Languages that write a comma accept a point as well, and blanks around the number, the
    // no-break space included, are skipped.
    const Case cases[] = {
        { "1,75", "de", true, 1.75 }, { "1.75", "de", true, 1.75 }, { " 0,2 ", "fr", true, 0.2 },
        { "-3,5", "ru", true, -3.5 }, { "+4", "es", true, 4 }, { ",5", "pt", true, 0.5 }, { "5,", "pt", true, 5 },
        { "1.75", "en", true, 1.75 }, { "1.75", "jp", true, 1.75 },
        { "12\xC2\xA0", "de", true, 12 },
        // A comma is no decimal mark where the language writes a point: "1,000" is not one.
        { "1,5", "en", false, 0 }, { "1,5", "ko", false, 0 },
        // Two marks, grouping, exponents, words and trailing text are refused.
        { "1,5.2", "de", false, 0 }, { "1.000,5", "de", false, 0 }, { "1e3", "en", false, 0 },
        { "inf", "en", false, 0 }, { "nan", "en", false, 0 }, { "12 mm", "en", false, 0 }, { "", "en", false, 0 },
        { "  ", "de", false, 0 }, { "-", "de", false, 0 }, { ",", "de", false, 0 }, { "1-2", "en", false, 0 },
        { "--1", "en", false, 0 },
    };
    for (const Case& c : cases) {
        // 99 marks the variable as untouched: a refused text must leave it so.
        double value = 99;
        EXPECT_EQ(numtext::parse(c.text, c.code, value), c.read) << c.text << " " << c.code;
        EXPECT_DOUBLE_EQ(value, c.read ? c.value : 99) << c.text << " " << c.code;
    }
    float f = 1;
    // 1e40 has an exponent, which is refused anyway; the row of nines is plain digits but exceeds
    // the float maximum of about 3.4e38.
    EXPECT_FALSE(numtext::parse("1e40", "en", f));
    EXPECT_FALSE(numtext::parse("9999999999999999999999999999999999999999", "en", f));
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(numtext::parse("0,4", "de", f));
    EXPECT_FLOAT_EQ(f, 0.4f);
}

TEST(core_number_text, theProcessLocaleChangesNothing)
{
    // A library may set the numeric locale from the environment; numbers keep their form.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // setlocale returns null for a locale that is not installed. If both are absent, the checks
    // still run under the current one.
    if (!german)
        german = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(numtext::fixed(1.5, 1, "en"), "1.5");
    EXPECT_EQ(numtext::fixed(1.5, 1, "de"), "1,5");
    double v = 0;
    EXPECT_TRUE(numtext::parse("2.25", "en", v));
    EXPECT_DOUBLE_EQ(v, 2.25);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
