// The readers' inline number reading must give exactly what the exact reader gives: the same
// float bit for bit, the same success and the same place to go on from, for plain decimals and
// for every form the inline path hands over.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats3d/reading/NumberText.h"

namespace {

struct Reading {
    bool ok = false;
    uint32_t bits = 0;
    size_t left = 0;
};

// One reading by either reader: whether it took a number, the float's bits and what is left.
Reading readWith(bool (*parse)(std::string_view&, float&), std::string_view text)
{
    float value = 12345.0f;
    Reading r;
    r.ok = parse(text, value);
    r.bits = std::bit_cast<uint32_t>(value);
    r.left = text.size();
    return r;
}

Reading readInline(std::string_view text) { return readWith(&numtext::parseFloat, text); }
Reading readExact(std::string_view text) { return readWith(&numtext::parseFloatExact, text); }

void expectSameAsExact(const std::string& text)
{
    const Reading got = readInline(text);
    const Reading expected = readExact(text);
    EXPECT_EQ(got.ok, expected.ok) << '"' << text << '"';
    EXPECT_EQ(got.bits, expected.bits) << '"' << text << '"';
    EXPECT_EQ(got.left, expected.left) << '"' << text << '"';
}

}  // namespace

TEST(formats3d_number_text, plainDecimalsAndOtherFormsReadAsTheExactReaderReadsThem)
{
    const char* const cases[] = {
        // Plain decimals as exporters write them.
        "0", "1", "-1", "+1", "0.5", "-0.5", "12.345678", "-7.000000", "0.100000", "99.999999", "1.0000001",
        "3.14159265358979", "0.333333343", "-0", "-0.0", "+0.000", "000000.1",
        // Leading and trailing points.
        ".5", "-.5", "+.25", "5.", "-5.", ".", "-.", "+.",
        // Exponents, complete or not.
        "1e3", "1E3", "1.5e-3", "-2.5E+2", "1e", "1e+", "1.5e-", "1e40", "1e-50", "-1e39", "1e-46",
        // Many digits: past 19 digits, past 2^53, past 22 decimals.
        "1234567890123456789", "12345678901234567890", "9007199254740992", "9007199254740993",
        "0.0000000000000000000001", "0.00000000000000000000001", "123456789012.3456789",
        "0.12345678901234567890123", "340282346638528859811704183484516925440", "3402823466385288598117041834845169254400",
        // Exactly halfway between two floats, and just beside.
        "16777217", "16777219", "16777217.000001", "16777216.999999", "0.100000001490116119384765625",
        "33554435", "1.00000005960464477539062", "1.0000000596046448",
        // Decimals whose nearest double lies exactly halfway between two floats, though they do
        // not: rounding that double again would go the wrong way for some.
        "68.56355667114258", "12.31671953201294", "22.74272632598877", "43.28024101257324", "-60.21767616271973",
        "-44.42282295227051", "37.50062370300293", "-473.3538360595703",
        // Signs and words.
        "-", "+", "", "--1", "+-1", "-+1", "inf", "-inf", "infinity", "INF", "nan", "-nan", "NaN", "nan(1)", "x1",
        // What follows the number stays unread.
        "1.5 2", "1.5/2", "1.5.2", "7x", "-3.25\r", "0x1p3", "1,5", "2.5e3e4",
    };
    for (const char* text : cases)
        expectSameAsExact(text);
}

TEST(formats3d_number_text, randomDecimalsReadAsTheExactReaderReadsThem)
{
    // Printed at every precision an exporter uses, over the range model files hold and beyond.
    std::mt19937 random(79);
    std::uniform_real_distribution<double> exponent(-12.0, 17.0);
    std::uniform_int_distribution<int> precision(0, 20);
    std::uniform_int_distribution<int> sign(0, 1);
    for (int i = 0; i < 200000; ++i) {
        const double value = std::pow(10.0, exponent(random)) * (sign(random) ? -1.0 : 1.0);
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", precision(random), value);
        expectSameAsExact(text);
        if (HasFailure())
            return;
    }
}

TEST(formats3d_number_text, integersReadToTheirLimit)
{
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
        size_t left;
    };
    const Case cases[] = {
        { "0", true, 0, 0 },
        { "42/7", true, 42, 2 },
        { "-3 ", true, -3, 1 },
        { "+8", true, 8, 0 },
        { "999999999999999999", true, 999999999999999999, 0 },
        { "9223372036854775807", true, INT64_MAX, 0 },
        { "-9223372036854775807", true, -INT64_MAX, 0 },
        { "9223372036854775808", false, 0, 0 },
        { "18446744073709551617", false, 0, 0 },
        { "000000000000000000000000042", true, 42, 0 },
        { "-", false, 0, 0 },
        { "", false, 0, 0 },
        { "/1", false, 0, 0 },
    };
    for (const Case& c : cases) {
        std::string_view text = c.text;
        int64_t value = 0;
        EXPECT_EQ(numtext::parseInteger(text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(text.size(), c.left) << c.text;
        }
    }
}
