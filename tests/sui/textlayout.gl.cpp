#include <gtest/gtest.h>

#include <FTGL/ftgl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/TextLayout.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;
using Layout = sui::textlayout::FTSimpleLayout;

namespace {

std::string bundledFont(const char* file)
{
    const char* bin = std::getenv("T3D_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/resources/fonts/" + file;
}

// The layout against FTGL's own metrics of one real font; glyph textures need a GL context, so
// a small window is open throughout.
class sui_textlayout : public ::testing::Test {
protected:
    sui_textlayout() : fixture(t3dtest::fixture("sui/text"))
    {
        screen = std::make_shared<Screen>();
        screen->setWindowWidth(64, Unit::Px);
        screen->setWindowHeight(64, Unit::Px);
        screen->open();
        font = std::make_unique<FTTextureFont>(bundledFont("NotoSans-Regular.ttf").c_str());
        font->FaceSize(20, 72);
        layout.SetFont(font.get());
    }

    float adv(const char* s) { return font->Advance(s, 1); }
    float glyph(const char* s)
    {
        FTBBox b = font->BBox(s, 1);
        return b.Upper().Xf() - b.Lower().Xf();
    }
    float A() { return font->Ascender(); }
    float H() { return font->LineHeight(); }

    EngineFixture fixture;
    std::shared_ptr<Screen> screen;
    std::unique_ptr<FTTextureFont> font;
    Layout layout;
};

TEST_F(sui_textlayout, fontOpened)
{
    ASSERT_FALSE(font->Error()) << bundledFont("NotoSans-Regular.ttf");
    EXPECT_GT(adv("a"), 0.0f);
}

TEST_F(sui_textlayout, emptyTextHasOneLineAndAnEndCaretAtTheAlignedPen)
{
    layout.SetLineLength(100);
    layout.SetAlignment(FTGL::ALIGN_CENTER);
    layout.SetCaretPos(0);
    layout.BBox("");
    ASSERT_EQ(layout.GetNumLines(), 1u);
    EXPECT_EQ(layout.GetLineStart(0), 0);
    EXPECT_EQ(layout.GetLineEnd(0), -1);
    FTBBox caret = layout.GetCaretBox();
    EXPECT_FLOAT_EQ(caret.Lower().Xf(), 50.0f);
    EXPECT_FLOAT_EQ(caret.Upper().Xf() - caret.Lower().Xf(), 2.0f);
    EXPECT_FLOAT_EQ(caret.Upper().Yf(), A());
}

TEST_F(sui_textlayout, newlineEndsALineAndLeavesAnEmptyOne)
{
    layout.SetLineLength(1000);
    layout.BBox("ab\n");
    ASSERT_EQ(layout.GetNumLines(), 2u);
    EXPECT_EQ(layout.GetLineStart(0), 0);
    EXPECT_EQ(layout.GetLineEnd(0), 1);
    EXPECT_EQ(layout.GetLineStart(1), 3);
    EXPECT_EQ(layout.GetLineEnd(1), 2);
}

TEST_F(sui_textlayout, wordBreakMovesTheSpaceToTheNextLineAndCaretsWithIt)
{
    // The last letter is the first whose right edge passes the line length.
    const float dRight = adv("a") + adv("b") + adv(" ") + adv("c") + glyph("d");
    layout.SetLineLength(dRight - 0.5f);
    const float breakWidth = adv("a") + adv("b") + glyph(" ");
    struct Case {
        int caret;
        float x;
        float top;
    } cases[] = {
        { 2, adv("a") + adv("b"), A() },                                  // stays at the end of line 0
        { 3, adv("a") + adv("b") + adv(" ") - (adv(" ") + breakWidth), A() - H() },
        { 4, adv("a") + adv("b") + adv(" ") + adv("c") - (adv(" ") + breakWidth), A() - H() },
    };
    for (const Case& c : cases) {
        layout.SetCaretPos(c.caret);
        layout.BBox("ab cd");
        ASSERT_EQ(layout.GetNumLines(), 2u);
        EXPECT_EQ(layout.GetLineEnd(0), 1);
        EXPECT_EQ(layout.GetLineStart(1), 2);
        EXPECT_EQ(layout.GetLineEnd(1), 4);
        FTBBox box = layout.GetCaretBox();
        EXPECT_NEAR(box.Lower().Xf(), c.x, 1e-3) << "caret " << c.caret;
        EXPECT_NEAR(box.Upper().Yf(), c.top, 1e-3) << "caret " << c.caret;
    }
}

TEST_F(sui_textlayout, longWordBreaksAtTheOverflowingCharacter)
{
    layout.SetLineLength(adv("a") + adv("b") + glyph("c") - 0.5f);
    layout.BBox("abcd");
    ASSERT_EQ(layout.GetNumLines(), 2u);
    EXPECT_EQ(layout.GetLineEnd(0), 1);
    EXPECT_EQ(layout.GetLineStart(1), 2);
    EXPECT_EQ(layout.GetLineEnd(1), 3);
}

// A text broken where the width runs out never begins a line with a closing mark, a prolonged
// sound mark or a small kana: the character before it goes along to the next line.
TEST_F(sui_textlayout, aCharacterThatMayNotBeginALineTakesTheOneBeforeItAlong)
{
    struct Case {
        const char* text;
        int fits;  // characters that fit on the first line
        int firstEnd;
        int secondStart;
    };
    const Case cases[] = {
        { "abc.", 3, 1, 2 },
        { "abcx", 3, 2, 3 },
        { "a.", 1, 0, 1 },  // nothing to take along: the mark begins the line
        { "\u6700\u8FD1\u306E\u30C0\u30A6\u30F3\u30ED\u30FC\u30C9", 7, 5, 6 },  // 最近のダウンロ|ード
        { "\u3042\u3044\u3002", 2, 0, 1 },  // あい|。
        { "\u30C1\u30E3\u30C8", 1, 0, 1 },  // チ|ャト: nothing before チ to take along
        { "\u30C1\u30E3\u30C3\u30C8", 2, 1, 2 },  // チャ|ット: ャ may not begin a line either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        float length = 0;
        const char* p = text.c_str();
        for (int k = 0; k < c.fits; ++k) {
            const char* next = p + 1;
            while ((*next & 0xC0) == 0x80)
                ++next;
            length += k + 1 == c.fits ? font->BBox(p, 1).Upper().Xf() - font->BBox(p, 1).Lower().Xf() : font->Advance(p, 1);
            p = next;
        }
        layout.SetLineLength(length + 0.5f);
        layout.BBox(text.c_str());
        ASSERT_GE(layout.GetNumLines(), 2u);
        EXPECT_EQ(layout.GetLineEnd(0), c.firstEnd);
        EXPECT_EQ(layout.GetLineStart(1), c.secondStart);
    }
    // A caret on the character taken along moves with it to the start of the next line.
    layout.SetLineLength(adv("a") + adv("b") + glyph("c") + 0.5f);
    layout.SetCaretPos(2);
    layout.BBox("abc.");
    EXPECT_NEAR(layout.GetCaretBox().Lower().Xf(), 0.0f, 1e-3);
    EXPECT_NEAR(layout.GetCaretBox().Upper().Yf(), A() - H() * layout.GetLineSpacing(), 1e-3);
}

TEST_F(sui_textlayout, characterWiderThanTheLineEndsItEmpty)
{
    layout.SetLineLength(glyph("W") - 1.0f);
    layout.BBox("W");
    ASSERT_EQ(layout.GetNumLines(), 2u);
    EXPECT_EQ(layout.GetLineStart(0), 0);
    EXPECT_EQ(layout.GetLineEnd(0), -1);
    EXPECT_EQ(layout.GetLineStart(1), 0);
}

TEST_F(sui_textlayout, runOfSpacesBreaksAfterTheLastSpace)
{
    const float length = adv("a") + adv(" ") + adv(" ") + glyph("b") - 0.5f;
    layout.SetLineLength(length);
    layout.BBox("a  b");
    ASSERT_EQ(layout.GetNumLines(), 2u);
    EXPECT_EQ(layout.GetLineEnd(0), 1);
    EXPECT_EQ(layout.GetLineStart(1), 2);
}

TEST_F(sui_textlayout, justifiedLinesReachTheLineLengthButTheLastDoesNot)
{
    layout.SetAlignment(FTGL::ALIGN_JUSTIFY);
    const float length = adv("a") * 3 + adv(" ") + adv("b") * 4;
    layout.SetLineLength(length);
    layout.BBox("aa bb cc dd");
    ASSERT_GE(layout.GetNumLines(), 2u);
    FTBBox first = layout.GetLineBox(0);
    EXPECT_NEAR(first.Upper().Xf(), length + adv(" "), adv(" ") + 1.0f);
    FTBBox last = layout.GetLineBox(layout.GetNumLines() - 1);
    EXPECT_LT(last.Upper().Xf(), length);
}

TEST_F(sui_textlayout, hitTestPicksLinesAndGlyphMiddles)
{
    layout.SetLineLength(adv("a") * 2 + adv(" ") + glyph("b") - 0.5f);
    const char* text = "aa bb";
    layout.BBox(text);
    ASSERT_EQ(layout.GetNumLines(), 2u);
    const float w = 1000;
    struct Case {
        float x, y;
        int expected;
    } cases[] = {
        { 0.1f, A() + 50, 0 },               // above the first line: line 0, its start
        { adv("a") * 0.6f, A() - 1, 1 },      // past the first glyph's middle
        { 500, A() - 1, 2 },                  // right of every glyph of line 0: its end + 1
        { 0.1f, -10 * H(), 2 },               // below the last line: the last line's start
        { 500, -10 * H(), 5 },                // and its end + 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout.CalcultateCaretPos(text, 5, FTPoint(c.x, c.y, 0), w), c.expected) << c.x << "," << c.y;
}

TEST_F(sui_textlayout, cursorPointFindsTheCaretDuringAPass)
{
    layout.SetLineLength(1000);
    layout.SetCursorPoint(FTPoint(adv("a") + adv("b") * 0.7, A() - 1, 0));
    layout.BBox("abc");
    EXPECT_EQ(layout.GetCaretPos(), 2);
}

TEST_F(sui_textlayout, utf8CountsCharactersNotBytes)
{
    layout.SetLineLength(1000);
    layout.SetCaretPos(2);
    layout.BBox("\xC3\xA9\xC3\xA9x");  // "éé" + x
    EXPECT_EQ(layout.GetLineEnd(0), 2);
    EXPECT_NEAR(layout.GetCaretBox().Lower().Xf(), 2 * font->Advance("\xC3\xA9", 1), 1e-3);
}

}  // namespace
