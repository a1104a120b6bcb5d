// Whether a font's own glyphs spell a text (its name, in the font list) or put symbols in its
// place, and the sample of its characters shown beside a name it cannot spell: text faces,
// dingbats and symbol faces told by their own tables, by the letters they lack and by a symbol
// character map, script faces without Latin letters, and files that are no font.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/strutil.h"
#include "sui/platform/FontSample.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kFonts = "/usr/share/fonts/";

std::vector<uint32_t> codepointsOf(const std::string& text)
{
    std::vector<uint32_t> out;
    int i = 0;
    while (uint32_t c = strutil::u8_nextchar(text.c_str(), &i))
        out.push_back(c);
    return out;
}

uint16_t read16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}

uint32_t read32(const std::string& b, size_t at) { return (uint32_t(read16(b, at)) << 16) | read16(b, at + 2); }

// A copy of a TrueType font whose Unicode character maps are all relabelled as the Microsoft
// symbol map, as the symbol fonts of old word processors carry it; empty when the file has no
// character map table.
std::string withSymbolMapOnly(const std::string& font)
{
    std::string b = t3dtest::TempDir::read(font);
    if (b.size() < 12)
        return {};
    const uint16_t tables = read16(b, 4);
    for (size_t t = 0; t < tables && 12 + 16 * (t + 1) <= b.size(); ++t) {
        const size_t record = 12 + 16 * t;
        if (b.compare(record, 4, "cmap") != 0)
            continue;
        const size_t cmap = read32(b, record + 8);
        if (cmap + 4 > b.size())
            return {};
        const uint16_t maps = read16(b, cmap + 2);
        for (size_t m = 0; m < maps && cmap + 4 + 8 * (m + 1) <= b.size(); ++m) {
            const size_t map = cmap + 4 + 8 * m;
            const uint16_t platform = read16(b, map), encoding = read16(b, map + 2);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
                b[map] = 0;
                b[map + 1] = 3;
                b[map + 2] = 0;
                b[map + 3] = 0;
            }
        }
        return b;
    }
    return {};
}

TEST(sui_fontsample, symbolFacesAreToldFromTextFacesAndShowASample)
{
    t3dtest::TempDir dir;
    const std::string symbolMap = withSymbolMapOnly(kFonts + "truetype/liberation/LiberationSans-Regular.ttf");
    ASSERT_FALSE(symbolMap.empty()) << "fonts-liberation is installed";
    const std::string oldSymbolFont = dir.write("OldSymbols.ttf", symbolMap);
    const std::string notAFont = dir.write("notes.ttf", "not a font");

    struct Case {
        const char* what;
        std::string file;
        std::string name;
        bool spells;
        uint32_t low, high;  // where the sample's characters lie; 0, 0: no sample
    };
    const Case cases[] = {
        { "a text face", kFonts + "truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans Bold", true, 0, 0 },
        { "a text face", kFonts + "truetype/liberation/LiberationSans-Regular.ttf", "Liberation Sans", true, 0, 0 },
        // Dingbats on the letters' codes, which the face's tables call symbolic: the pictures of
        // "ABCDE".
        { "dingbats on letter codes", kFonts + "opentype/urw-base35/D050000L.otf", "D050000L", false, 'A', 'E' },
        { "Greek on letter codes", kFonts + "opentype/urw-base35/StandardSymbolsPS.otf", "Standard Symbols PS", false,
          'A', 'E' },
        // The same dingbats named by their own characters: the face lacks the letters.
        { "dingbats in their block", kFonts + "type1/urw-base35/D050000L.t1", "D050000L", false, 0x2701, 0x27BF },
        { "a symbol character map", oldSymbolFont, "Liberation Sans", false, 0x100, 0x17F },
        { "a script without Latin", kFonts + "truetype/noto/NotoSansHebrew-Regular.ttf", "Noto Sans Hebrew", false,
          0x5D0, 0x5EA },
        { "an Arabic face", kFonts + "truetype/noto/NotoSansArabic-Regular.ttf", "Noto Sans Arabic", false, 0x621,
          0x64A },
        { "music", kFonts + "truetype/noto/NotoMusic-Regular.ttf", "Noto Music", false, 0x1D000, 0x1D0FF },
        { "a text face without a letter of the text", kFonts + "truetype/dejavu/DejaVuSans.ttf", "DejaVu \xED\x95\x9C",
          false, 0x100, 0x17F },
        { "no font", notAFont, "Notes", true, 0, 0 },
        { "no file", dir.file("missing.ttf"), "Missing", true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.file);
        ASSERT_TRUE(c.file.rfind(dir.path(), 0) == 0 || std::filesystem::exists(c.file)) << "the font is installed";
        const sui::FontSample sample = sui::sampleFont(c.file, 0, c.name);
        EXPECT_EQ(sample.spellsText, c.spells);
        const std::vector<uint32_t> glyphs = codepointsOf(sample.glyphs);
        if (c.low == 0) {
            EXPECT_TRUE(glyphs.empty()) << sample.glyphs;
            continue;
        }
        // Five characters in a row of the face's own.
        ASSERT_EQ(glyphs.size(), 5u) << sample.glyphs;
        for (size_t k = 0; k < glyphs.size(); ++k) {
            EXPECT_TRUE(glyphs[k] >= c.low && glyphs[k] <= c.high) << sample.glyphs;
            EXPECT_EQ(glyphs[k], glyphs[0] + k) << sample.glyphs;
        }
    }
}

}  // namespace
