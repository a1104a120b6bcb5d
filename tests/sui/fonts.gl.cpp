#include <filesystem>

#include <gtest/gtest.h>

#include <FTGL/ftgl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <memory>
#include <string>

#include "core/strutil.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "sui/CocoaFont.h"
#include "sui/Engine.h"
#include "sui/FtglBufferFont.h"
#include "sui/FtglFont.h"
#include "sui/Screen.h"
#include "sui/TextLayout.h"
#include "sui/Texture.h"
#include "sui/platform/SystemText.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

std::string fontsDir()
{
    const char* bin = std::getenv("T3D_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/resources/fonts";
}

std::string notoSans() { return fontsDir() + "/NotoSans-Regular.ttf"; }

bool endsWithDots(const std::string& s) { return s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0; }

class sui_fonts : public ::testing::Test {
protected:
    sui_fonts() : fixture(t3dtest::fixture("sui/text"))
    {
        engine().setBaseFontDir(fontsDir());
        screen = std::make_shared<Screen>();
        screen->setWindowWidth(200, Unit::Px);
        screen->setWindowHeight(120, Unit::Px);
        screen->open();
        engine().addScreen(screen);
        engine().setCurrentScreen(screen);
    }

    // The same FTGL font the toolkit font opens for a size, for its metrics.
    std::unique_ptr<FTTextureFont> reference(unsigned size)
    {
        auto f = std::make_unique<FTTextureFont>(notoSans().c_str());
        f->FaceSize(size, 72);
        return f;
    }

    EngineFixture fixture;
    std::shared_ptr<Screen> screen;
    FtglFont font { notoSans().c_str() };
};

TEST_F(sui_fonts, sizeAdjustmentAppliesToPositiveSizesOnly)
{
    struct Case {
        short size;
        int16_t adjustment;
        unsigned effective;
    } cases[] = { { 12, 2, 14 }, { -12, 2, 12 }, { 10, 0, 10 } };
    for (const Case& c : cases) {
        engine().setFontSizeAdj(c.adjustment);
        std::string text = "Hello";
        CIwFVec2 size = font.calculateSize(text, c.size, CIwFVec2(1000, 100), 0);
        auto ref = reference(c.effective);
        FTBBox box = ref->BBox("Hello");
        EXPECT_FLOAT_EQ(size.x, static_cast<float>(c.effective) * 0.2f + (box.Upper().Xf() - box.Lower().Xf())) << c.size;
        EXPECT_FLOAT_EQ(size.y, ref->LineHeight()) << c.size;
    }
    engine().setFontSizeAdj(0);
}

TEST_F(sui_fonts, truncatesToTheLineLimitWithDots)
{
    std::string text = "one two three four five six seven eight nine ten eleven twelve";
    auto ref = reference(12);
    const float width = ref->Advance("one two three") + 2;
    std::string probe = text;
    CIwFVec2 full = font.calculateSize(probe, 12, CIwFVec2(width, 100), 0);
    ASSERT_GT(full.y, 2 * ref->LineHeight());
    CIwFVec2 cut = font.calculateSize(text, 12, CIwFVec2(width, 100), 2);
    EXPECT_TRUE(endsWithDots(text)) << text;
    EXPECT_LE(cut.y, 2 * ref->LineHeight() + 0.01f);
    char before = text[text.size() - 4];
    EXPECT_NE(before, ' ');
    EXPECT_NE(before, '\t');
}

TEST_F(sui_fonts, noRoomGivesNothing)
{
    std::string text = "abc";
    EXPECT_EQ(font.calculateSize(text, 12, CIwFVec2(0, 20), 0), CIwFVec2(0, 0));
    EXPECT_EQ(text, "abc");
}

TEST_F(sui_fonts, middleAlignmentMovesTheFirstBaseline)
{
    auto ref = reference(15);
    textlayout::FTSimpleLayout layout;
    std::string text = "Hi\nthere";
    CIwFVec2 pos(0, 0);
    CIwFVec2 size = font.prepare(layout, text, pos, 15, CIwFVec2(300, 80), AlignLeft, AlignMiddle, 0);
    EXPECT_FLOAT_EQ(size.y, 2 * ref->LineHeight());
    EXPECT_FLOAT_EQ(pos.y, ref->Ascender() + (80 - size.y) * 0.5f);
}

TEST_F(sui_fonts, caretOutIsWrittenOnlyForACaret)
{
    std::string text = "caret";
    std::shared_ptr<Texture> cache;
    const CIwColour black { 0, 0, 0, 255 };
    CIwFVec2 out(-5, -5);
    font.draw(text, 12, CIwFVec2(0, 0), CIwFVec2(200, 40), black, AlignLeft, AlignTop, cache, true, -1, black, -1,
        black, &out);
    EXPECT_EQ(out, CIwFVec2(-5, -5));
    font.draw(text, 12, CIwFVec2(0, 0), CIwFVec2(200, 40), black, AlignLeft, AlignTop, cache, true, 2, black, -1,
        black, &out);
    auto ref = reference(12);
    EXPECT_NEAR(out.x, ref->Advance("ca"), 1e-3);
    EXPECT_NEAR(out.y, -ref->Ascender(), 1.0f);
}

TEST_F(sui_fonts, hitTestAndLineHeights)
{
    std::string text = "abc";
    auto ref = reference(12);
    int index = font.calcuateCaretPos(text, 12, CIwFVec2(0, 0), CIwFVec2(200, 40), AlignLeft, AlignTop,
        CIwFVec2(ref->Advance("a") + ref->Advance("b") * 0.8f, 5));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(font.getHeight(12, 3), static_cast<short>(3 * static_cast<int>(ref->LineHeight())));
}

TEST_F(sui_fonts, changeFontDropsTheOpenSizes)
{
    std::string text = "Hello";
    font.calculateSize(text, 12, CIwFVec2(300, 40), 0);
    font.changeFont((fontsDir() + "/Nanum Gothic.ttf").c_str());
    EXPECT_EQ(font.getFont(), nullptr);
    font.calculateSize(text, 12, CIwFVec2(300, 40), 0);
    ASSERT_NE(font.getFont(), nullptr);
    std::string hangul = "\xEC\x95\x88\xEB\x85\x95";  // two Hangul syllables
    EXPECT_GT(font.calculateSize(hangul, 12, CIwFVec2(300, 40), 0).x, 12 * 0.2f + 10);
}

// A font file that cannot be read (missing, or not a font) shows and measures no text instead of
// crashing in the font library, and the next good file works again.
TEST_F(sui_fonts, anUnreadableFontFileDrawsAndMeasuresNothing)
{
    t3dtest::TempDir dir;
    const std::string files[] = { dir.file("missing.ttf"), dir.write("notafont.ttf", "plain text, not a font") };
    for (const std::string& path : files) {
        font.changeFont(path.c_str());
        std::string text = "Email address";
        EXPECT_EQ(font.calculateSize(text, 12, CIwFVec2(300, 40), 0), CIwFVec2(0, 0)) << path;
        EXPECT_EQ(font.getHeight(12, 2), 0) << path;
        EXPECT_EQ(font.calcuateCaretPos(text, 12, CIwFVec2(0, 0), CIwFVec2(300, 40), AlignLeft, AlignMiddle,
                      CIwFVec2(20, 10)),
            -1)
            << path;
        std::shared_ptr<Texture> cache;
        font.draw(text, 12, CIwFVec2(0, 0), CIwFVec2(300, 40), CIwColour { 0, 0, 0, 255 }, AlignLeft, AlignMiddle,
            cache, false, 3, CIwColour { 0, 0, 0, 255 }, -1, CIwColour { 0, 0, 0, 0 }, nullptr);
        EXPECT_EQ(font.getFont(), nullptr) << path;
    }
    font.changeFont(notoSans().c_str());
    std::string text = "Hello";
    EXPECT_GT(font.calculateSize(text, 12, CIwFVec2(300, 40), 0).x, 0.0f);
}

TEST_F(sui_fonts, bufferFontRendersOnceIntoTheCache)
{
    FtglBufferFont buffered(notoSans().c_str());
    std::string text = "Cached";
    std::shared_ptr<Texture> cache;
    const CIwColour black { 0, 0, 0, 255 };
    buffered.draw(text, 14, CIwFVec2(3, 4), CIwFVec2(80, 24), black, AlignLeft, AlignTop, cache, true, -1, black, -1,
        black, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->width, 80u);
    EXPECT_EQ(cache->height, 24u);
    Texture* first = cache.get();
    buffered.draw(text, 14, CIwFVec2(3, 4), CIwFVec2(80, 24), black, AlignLeft, AlignTop, cache, true, -1, black, -1,
        black, nullptr);
    EXPECT_EQ(cache.get(), first);
}

// Pixels of the window's back buffer, y from the top.
struct Pixels {
    std::vector<uint8_t> data = std::vector<uint8_t>(200 * 120 * 4);
    void read()
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 200, 120, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    }
    const uint8_t* at(int x, int y) const { return &data[(static_cast<size_t>(119 - y) * 200 + static_cast<size_t>(x)) * 4]; }
    int count(int x0, int y0, int x1, int y1, bool (*test)(const uint8_t*)) const
    {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(120, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(200, x1); ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};
bool isDark(const uint8_t* p) { return p[0] < 100 && p[1] < 100 && p[2] < 100; }
bool isRed(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

void clearWhite()
{
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(sui_fonts, drawsTextInsideItsBoxAndSelectionsAcrossLines)
{
    const CIwColour black { 0, 0, 0, 255 }, red { 255, 0, 0, 255 }, none { 0, 0, 0, 0 };
    std::shared_ptr<Texture> cache;
    std::string text = "aaaa bbbb";
    auto ref = reference(16);
    const float width = ref->Advance("aaaa b") - 1;  // "bbbb" goes to the second line
    clearWhite();
    font.draw(text, 16, CIwFVec2(20, 30), CIwFVec2(width, 60), black, AlignLeft, AlignTop, cache, true, 2, none, 7, red,
        nullptr);
    Pixels px;
    px.read();
    const int lh = static_cast<int>(ref->LineHeight());
    const int xLo = 20 + static_cast<int>(ref->Advance("aa"));
    const int xHi = 20 + static_cast<int>(ref->Advance("bb"));
    EXPECT_EQ(px.count(0, 0, 200, 29, isDark) + px.count(0, 0, 200, 29, isRed), 0);  // nothing above the box
    EXPECT_GT(px.count(20, 30, xLo - 1, 30 + lh, isDark), 10);                        // unselected "aa"
    EXPECT_EQ(px.count(20, 30, xLo - 2, 30 + lh, isRed), 0);
    EXPECT_GT(px.count(xLo + 1, 30, 20 + static_cast<int>(width), 30 + lh, isRed), 30);  // rest of line 1
    EXPECT_GT(px.count(20, 30 + lh, xHi - 1, 30 + 2 * lh, isRed), 30);                // line 2 up to the caret
    EXPECT_EQ(px.count(xHi + 2, 31 + lh, 200, 30 + 2 * lh, isRed), 0);  // the line height is not whole
}

// The Japanese face's line height (the span of its tallest glyph) is almost three times its
// letters' height. A one-line text in a field's box is still centred on its letters, and its caret
// keeps to them: placed by the whole line height, the text sat over the box's top edge and the
// caret reached far below the box.
TEST_F(sui_fonts, aFaceOfFarReachingGlyphsCentresItsLettersAndCaretInTheBox)
{
    const std::string japanese = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    ASSERT_TRUE(std::filesystem::exists(japanese)) << "the Japanese face (fonts-noto-cjk) is missing";
    FtglFont face { japanese.c_str() };
    const CIwColour black { 0, 0, 0, 255 }, red { 255, 0, 0, 255 }, none { 0, 0, 0, 0 };
    std::shared_ptr<Texture> cache;
    std::string text = "\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB";  // three katakana
    const int top = 50, height = 16;
    clearWhite();
    face.draw(text, 12, CIwFVec2(20, float(top)), CIwFVec2(160, float(height)), black, AlignLeft, AlignMiddle, cache,
        true, 3, red, -1, none, nullptr);
    ASSERT_NE(face.getFont(), nullptr);
    ASSERT_GT(face.getFont()->LineHeight(), 1.5f * (face.getFont()->Ascender() - face.getFont()->Descender()))
        << "the face no longer shows the fault";
    Pixels px;
    px.read();
    int first = -1, last = -1, caretFirst = -1, caretLast = -1;
    for (int y = 0; y < 120; ++y) {
        if (px.count(0, y, 200, y + 1, isDark) > 0) {
            first = first < 0 ? y : first;
            last = y;
        }
        if (px.count(0, y, 200, y + 1, isRed) > 0) {
            caretFirst = caretFirst < 0 ? y : caretFirst;
            caretLast = y;
        }
    }
    ASSERT_GE(first, 0);
    EXPECT_GE(first, top - 2) << "the letters reach above the box";
    EXPECT_LE(last, top + height + 2) << "the letters reach below the box";
    EXPECT_NEAR((first + last) / 2.0, top + height / 2.0, 3.0);
    ASSERT_GE(caretFirst, 0);
    EXPECT_GE(caretFirst, top - 3);
    EXPECT_LE(caretLast, top + height + 3) << "the caret reaches below the box";
    EXPECT_TRUE(screenshot(*screen, outputDir("sui_fonts") + "/japanese-field.png"));
}

TEST_F(sui_fonts, bufferedTextLooksLikeDirectText)
{
    const CIwColour ink { 0x1F, 0x23, 0x28, 255 };
    std::shared_ptr<Texture> cache;
    std::string text = "Buffered";
    FtglBufferFont buffered(notoSans().c_str());
    Pixels direct, viaTexture;
    clearWhite();
    font.draw(text, 16, CIwFVec2(10, 20), CIwFVec2(150, 30), ink, AlignLeft, AlignTop, cache, true, -1, ink, -1, ink,
        nullptr);
    direct.read();
    clearWhite();
    buffered.draw(text, 16, CIwFVec2(10, 20), CIwFVec2(150, 30), ink, AlignLeft, AlignTop, cache, true, -1, ink, -1,
        ink, nullptr);
    viaTexture.read();
    int a = direct.count(0, 0, 200, 120, isDark);
    int b = viaTexture.count(0, 0, 200, 120, isDark);
    ASSERT_GT(a, 30);
    EXPECT_NEAR(b, a, a * 0.25);
    EXPECT_EQ(viaTexture.count(0, 0, 200, 19, isDark), 0);
}

// ---- system-font text ----

TEST_F(sui_fonts, systemFontSizesFollowTheSystemSize)
{
    CocoaFont system("System Font");
    std::string text = "x";
    struct Case {
        short size;
        int points;
    } cases[] = { { 12, 13 }, { 13, 14 }, { 15, 16 }, { 12, 13 } };  // 13 right after 12 is not left at 13 points
    for (const Case& c : cases) {
        system.calculateSize(text, c.size, CIwFVec2(100, 100), 0);
        EXPECT_EQ(system.platformText().pointSize(), c.points) << c.size;
    }
    EXPECT_EQ(system.calcuateCaretPos(text, 12, {}, CIwFVec2(100, 20), AlignLeft, AlignTop, {}), -1);
    EXPECT_EQ(system.getHeight(12, 3), 0);
    EXPECT_FALSE(system.getFaceName().empty());
}

TEST_F(sui_fonts, systemFontTruncatesToOneLineWithoutWhiteSpaceBeforeTheDots)
{
    CocoaFont system("System Font");
    std::string text = "The quick brown fox jumps over the lazy dog again and again";
    CIwFVec2 size = system.calculateSize(text, 12, CIwFVec2(90, 100), 1);
    const float limit = system.platformText().lineHeight() + 4;
    EXPECT_LE(size.y, limit);
    EXPECT_TRUE(endsWithDots(text)) << text;
    EXPECT_NE(text[text.size() - 4], ' ');
}

// Japanese without spaces is broken between characters where the width runs out, never inside a
// katakana word that fits a line (nor before its prolonged-sound mark): "最近のダウンロード" in a
// box seven characters wide is laid out as "最近の" and "ダウンロード", not "最近のダウンロ" and
// "ード".
TEST_F(sui_fonts, systemFontNeverBeginsALineWithAProlongedSoundMark)
{
    CocoaFont system("System Font");
    std::string em = "\u30C0";
    const float width = system.calculateSize(em, 12, CIwFVec2(1000, 100), 0).x;
    ASSERT_GT(width, 4.0f);
    ASSERT_TRUE(system.platformText().hasGlyph(0x30FC));
    std::string text = "\u6700\u8FD1\u306E\u30C0\u30A6\u30F3\u30ED\u30FC\u30C9";
    const CIwFVec2 size = system.calculateSize(text, 12, CIwFVec2(width * 7.5f, 200), 0);
    EXPECT_GT(size.y, system.platformText().lineHeight() * 1.5f);
    EXPECT_LT(size.x, width * 6.5f) << "the first line keeps six characters";
    EXPECT_GT(size.x, width * 5.5f);
}

// Japanese is drawn with the Japanese face, kana and kanji alike; the Korean face, which has kana
// and kanji too but draws them small inside a full-width cell (gaps after ド, between ツ and ー),
// draws Hangul alone; Latin text stays with the system font.
TEST_F(sui_fonts, systemFontDrawsEachScriptWithItsOwnFace)
{
    CocoaFont system("System Font");
    SystemText& text = system.platformText();
    struct Case {
        const char* text;
        const char* family;
    };
    for (const Case& c : { Case { "パスワードをお忘れですか？", "Noto Sans CJK JP" }, Case { "ベッドより大きいモデル", "Noto Sans CJK JP" },
                           Case { "ツールのヒントを表示", "Noto Sans CJK JP" }, Case { "비밀번호를 잊으셨나요", "NanumGothic" },
                           Case { "Print", "Noto Sans" } }) {
        std::string s = c.text;
        int i = 0;
        while (uint32_t ch = strutil::u8_nextchar(s.c_str(), &i)) {
            if (ch != ' ') {
                EXPECT_EQ(text.familyOf(ch), c.family) << c.text << " U+" << std::hex << ch;
            }
        }
    }
    // The whole of a Japanese word is drawn: one font's glyphs, evenly spaced.
    std::shared_ptr<Texture> cache;
    clearWhite();
    std::string word = "パスワードをお忘れですか？";
    const CIwColour ink { 0, 0, 0, 255 };
    system.draw(word, 24, CIwFVec2(4, 20), CIwFVec2(400, 60), ink, AlignLeft, AlignTop, cache, false, -1, ink, -1, ink,
        nullptr);
    Pixels px;
    px.read();
    EXPECT_GT(px.count(4, 20, 200, 80, isDark), 200);
    EXPECT_TRUE(screenshot(*screen, outputDir("sui_fonts") + "/japanese-label.png"));
}

TEST_F(sui_fonts, systemFontSingleLineModeCapsTheHeight)
{
    CocoaFont system("System Font");
    std::string text = "first line\nsecond line";
    CIwFVec2 wrapped = system.calculateSize(text, 12, CIwFVec2(500, 100), 0);
    CIwFVec2 single = system.calculateSize(text, 12, CIwFVec2(1000000, 100), 0);
    EXPECT_GT(wrapped.y, system.platformText().lineHeight());
    EXPECT_LE(single.y, system.platformText().lineHeight());
}

TEST_F(sui_fonts, systemFontDrawsWhiteCoverageAndNeverAboveTheBox)
{
    CocoaFont system("System Font");
    std::string text = "Tall\ntext\nhere";
    std::shared_ptr<Texture> cache;
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const CIwColour ink { 0x1F, 0x23, 0x28, 255 };
    // A middle-aligned box lower than the text: drawn from the box's top, not above it.
    system.draw(text, 12, CIwFVec2(10, 30), CIwFVec2(100, 10), ink, AlignLeft, AlignMiddle, cache, true, -1, ink, -1,
        ink, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_GT(cache->height, 10u);
    std::vector<uint8_t> pixels(200 * 120 * 4);
    glReadPixels(0, 0, 200, 120, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int inkAbove = 0, inkInside = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(119 - y) * 200 + static_cast<size_t>(x)) * 4];
            bool dark = p[0] < 128;
            if (dark && y < 30)
                ++inkAbove;
            if (dark && y >= 30)
                ++inkInside;
        }
    }
    EXPECT_EQ(inkAbove, 0);
    EXPECT_GT(inkInside, 20);
}

TEST_F(sui_fonts, systemFontShowsHangulThroughTheKoreanFace)
{
    CocoaFont system("System Font");
    std::string hangul = "ìëíì¸ì";
    std::shared_ptr<Texture> cache;
    clearWhite();
    const CIwColour ink { 0, 0, 0, 255 };
    system.draw(hangul, 14, CIwFVec2(10, 10), CIwFVec2(180, 40), ink, AlignLeft, AlignTop, cache, true, -1, ink, -1,
        ink, nullptr);
    Pixels px;
    px.read();
    EXPECT_GT(px.count(10, 10, 190, 50, isDark), 60);
}

}  // namespace
