// The bed sizes of the custom-printer form, language by language: a size is the number at the
// start of its field, read with the language's decimal mark (a point everywhere, a comma where
// the language writes one) and written back in that form; a unit after it is left out, and a
// number whose marks could mean two things is no size.
#include <gtest/gtest.h>

#include "panels/CustomPrinterForm.h"

TEST(panels_customprinterform, aBedSizeIsReadAndWrittenInTheLanguagesForm)
{
    struct Case {
        const char* code;
        const char* text;
        float size;  // 0: not a size
    };
    const Case cases[] = {
        { "en", "200", 200 }, { "en", "235.5", 235.5f }, { "en", " 180 ", 180 },
        { "de", "235,5", 235.5f }, { "pt", "235.5", 235.5f }, { "es", "0,5", 0.5f }, { "fr", "-5", -5 }, { "ru", "120,25", 120.25f },
        // A comma in a language that writes a point, text after the number, two marks, grouping.
        { "en", "235,5", 0 }, { "ko", "235,5", 0 }, { "jp", "235,5", 0 },
        { "en", "1,5", 0 }, { "fr", "0,790,4", 0 }, { "en", "0.790.4", 0 }, { "es", "1.234,5", 0 }, { "de", "1,234.5", 0 },
        { "en", "200mm", 200 }, { "de", "200,5 mm", 200.5f }, { "ru", "120,5мм", 120.5f },
        { "en", "", 0 }, { "de", "abc", 0 }, { "ru", "nan", 0 }, { "pt", "inf", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomPrinterForm::sizeOf(c.text, c.code), c.size) << c.code << " \"" << c.text << "\"";
    // What the form refuses: no size is no bed.
    EXPECT_EQ(CustomPrinterForm::problemOf("P", { "200", "150", "180" }), nullptr);
    EXPECT_EQ(CustomPrinterForm::problemOf("P", { "200", "150mm", "180" }), nullptr);
    EXPECT_STREQ(CustomPrinterForm::problemOf("P", { "200", "1,5", "180" }), CustomPrinterForm::kInvalidSize);

    const std::pair<const char*, const char*> written[] = { { "en", "235.5" }, { "de", "235,5" }, { "fr", "235,5" }, { "jp", "235.5" } };
    for (const auto& [code, text] : written) {
        EXPECT_EQ(CustomPrinterForm::sizeText(235.5f, code), text) << code;
        EXPECT_EQ(CustomPrinterForm::sizeOf(CustomPrinterForm::sizeText(235.5f, code), code), 235.5f) << code;
    }
    EXPECT_EQ(CustomPrinterForm::sizeText(200.0f, "de"), "200");
    EXPECT_EQ(CustomPrinterForm::sizeText(0.1f, "ru"), "0,1");
}
