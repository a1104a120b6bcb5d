#include <filesystem>

#include <gtest/gtest.h>

#include <FTGL/ftgl.h>

#include <algorithm>
#include <cmath>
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
#include "sui/GlyphAtlasFont.h"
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

// ---- glyph textures ----

const std::string japaneseFace = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

std::string utf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The texture names alive in GL now, up to a bound past every name handed out so far.
std::vector<GLuint> liveTextures()
{
    GLuint probe = 0;
    glGenTextures(1, &probe);
    glDeleteTextures(1, &probe);
    std::vector<GLuint> names;
    for (GLuint name = 1; name < probe + 4096; ++name)
        if (glIsTexture(name))
            names.push_back(name);
    return names;
}

struct TextureSize {
    GLint width { 0 }, height { 0 };
};

TextureSize sizeOf(GLuint name)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, name);
    TextureSize size;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size.height);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return size;
}

// A text of a few glyphs takes textures of kilobytes, whatever the face's number of glyphs: FTGL's
// texture font sized one texture for every glyph of the face, 16384 texels wide, and for the
// Japanese face 8192 high as well.
TEST_F(sui_fonts, aFewGlyphsTakeSmallTextures)
{
    ASSERT_TRUE(std::filesystem::exists(japaneseFace)) << "the Japanese face (fonts-noto-cjk) is missing";
    struct Case {
        std::string face;
        std::string text;
        short size;
    } cases[] = { { notoSans(), "Sign in", 12 }, { notoSans(), "Sign in", 40 },
        { japaneseFace, "\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB", 12 },
        { japaneseFace, "\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB", 40 } };
    for (const Case& c : cases) {
        const std::vector<GLuint> before = liveTextures();
        FtglFont face { c.face.c_str() };
        std::string text = c.text;
        std::shared_ptr<Texture> cache;
        const CIwColour ink { 0, 0, 0, 255 };
        clearWhite();
        face.draw(text, c.size, CIwFVec2(4, 4), CIwFVec2(190, 100), ink, AlignLeft, AlignTop, cache, true, -1, ink, -1,
            ink, nullptr);
        Pixels px;
        px.read();
        EXPECT_GT(px.count(0, 0, 200, 120, isDark), 20) << c.text << " at " << c.size;
        size_t made = 0, bytes = 0;
        for (GLuint name : liveTextures()) {
            if (std::find(before.begin(), before.end(), name) != before.end())
                continue;
            const TextureSize size = sizeOf(name);
            ++made;
            bytes += static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
            EXPECT_LE(size.width, GlyphAtlasFont::maxPageSide) << c.text << " at " << c.size;
            EXPECT_LE(size.height, GlyphAtlasFont::maxPageSide) << c.text << " at " << c.size;
        }
        EXPECT_GE(made, 1u) << "no glyph texture was seen";
        EXPECT_LE(bytes, 256u * 1024u) << c.text << " at " << c.size;
    }
}

// Lines of text drawn by an FTGL font as the toolkit's font draws them (y up, the first baseline at
// (x, y), the next lines `step` lower), on white; the window's pixels.
Pixels drawLines(FTFont& f, const std::vector<std::string>& lines, float x, float y, float step)
{
    clearWhite();
    glColor4ub(0x1F, 0x23, 0x28, 255);
    for (size_t i = 0; i < lines.size(); ++i) {
        glPushMatrix();
        glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
        glTranslatef(x, -(y + static_cast<float>(i) * step), 0.0f);
        f.Render(lines[i].c_str());
        glPopMatrix();
    }
    Pixels px;
    px.read();
    return px;
}

// Sixty kanji in five lines, a line of glyphs from the first and fifth lines, and one of kana and
// Latin letters.
std::vector<std::string> manyKanji()
{
    std::vector<std::string> lines(7);
    for (uint32_t i = 0; i < 60; ++i)
        lines[i / 12] += utf8(0x4E00 + 7 * i);
    for (uint32_t i = 0; i < 6; ++i)
        lines[5] += utf8(0x4E00 + 7 * i) + utf8(0x4E00 + 7 * (48 + i));
    lines[6] = "\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF\xE3\x83\xBC\xE3\x83\x89 Print";
    return lines;
}

// The largest difference of a colour channel between two pictures.
int largestDifference(const Pixels& a, const Pixels& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.data.size(); ++i)
        largest = std::max(largest, std::abs(int(a.data[i]) - int(b.data[i])));
    return largest;
}

// Text drawn from the toolkit's glyph textures has FTGL's texture font's metrics and pixels: the
// same glyph shapes, kerning, baseline and advance, also when its glyphs are spread over several
// textures and a line goes back and forth between them. Drawn on whole pixels the pixels are the
// same; between pixels they may differ by a level or two of 255, as FTGL's far larger texture leaves
// less precision to its texture coordinates.
TEST_F(sui_fonts, glyphTexturesDrawAsFtglsTextureFont)
{
    ASSERT_TRUE(std::filesystem::exists(japaneseFace)) << "the Japanese face (fonts-noto-cjk) is missing";
    struct Case {
        std::string face;
        std::vector<std::string> lines;
        unsigned size;
        size_t pages;  // the textures the text needs at least
    } cases[] = {
        { notoSans(), { "AVATAR Wave, To fi ffl 0123 jqy" }, 11, 1 },
        { notoSans(), { "AVATAR Wave, To fi ffl 0123 jqy", "Yes! (gjpq) T.V." }, 16, 1 },
        { notoSans(), { "AWAY Type", "jolly" }, 29, 1 },
        { japaneseFace, { "\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF\xE3\x83\xBC\xE3\x83\x89\xE3\x82\x92\xE3\x81\x8A"
                          "\xE5\xBF\x98\xE3\x82\x8C" }, 12, 1 },
        { japaneseFace, manyKanji(), 15, 2 },
    };
    for (const Case& c : cases) {
        const std::string what = c.lines.front() + " at " + std::to_string(c.size);
        FTTextureFont ftgl(c.face.c_str());
        ftgl.FaceSize(c.size, 72);
        GlyphAtlasFont ours(c.face.c_str());
        ours.FaceSize(c.size, 72);
        EXPECT_EQ(ours.Ascender(), ftgl.Ascender()) << what;
        EXPECT_EQ(ours.Descender(), ftgl.Descender()) << what;
        EXPECT_EQ(ours.LineHeight(), ftgl.LineHeight()) << what;
        for (const std::string& line : c.lines) {
            EXPECT_EQ(ours.Advance(line.c_str()), ftgl.Advance(line.c_str())) << line;
            const FTBBox a = ours.BBox(line.c_str()), b = ftgl.BBox(line.c_str());
            EXPECT_EQ(a.Lower(), b.Lower()) << line;
            EXPECT_EQ(a.Upper(), b.Upper()) << line;
        }
        const float y = 4.0f + static_cast<float>(c.size);
        const float step = std::round(static_cast<float>(c.size) * 1.1f);
        const Pixels expected = drawLines(ftgl, c.lines, 3.0f, y, step);
        EXPECT_GT(expected.count(0, 0, 200, 120, isDark), 20) << what;
        EXPECT_EQ(largestDifference(drawLines(ours, c.lines, 3.0f, y, step), expected), 0) << what;
        EXPECT_GE(ours.pages().size(), c.pages) << what;
        // Drawn again from the glyphs made, and between pixels.
        EXPECT_EQ(largestDifference(drawLines(ours, c.lines, 3.0f, y, step), expected), 0) << what;
        const Pixels between = drawLines(ftgl, c.lines, 3.3f, y + 0.45f, step);
        EXPECT_LE(largestDifference(drawLines(ours, c.lines, 3.3f, y + 0.45f, step), between), 2) << what;
    }
}

// FTGL's texture glyphs skip binding their texture when a texture glyph bound it last; text drawn
// after an image (another texture bound) still shows its own glyphs, not the image.
TEST_F(sui_fonts, textDrawnAfterAnImageKeepsItsGlyphs)
{
    GlyphAtlasFont ours(notoSans().c_str());
    ours.FaceSize(18, 72);
    const std::vector<std::string> lines { "Glyphs after an image" };
    const Pixels first = drawLines(ours, lines, 3.0f, 30.0f, 0.0f);
    ASSERT_GT(first.count(0, 0, 200, 120, isDark), 20);
    // An opaque image bound as the last texture, as a picture drawn between two texts leaves it.
    const std::vector<unsigned char> opaque(64 * 64, 255);
    GLuint image = 0;
    glGenTextures(1, &image);
    glBindTexture(GL_TEXTURE_2D, image);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 64, 64, 0, GL_ALPHA, GL_UNSIGNED_BYTE, opaque.data());
    const Pixels after = drawLines(ours, lines, 3.0f, 30.0f, 0.0f);
    glDeleteTextures(1, &image);
    EXPECT_TRUE(after.data == first.data);
    EXPECT_EQ(after.count(0, 0, 200, 120, isDark), first.count(0, 0, 200, 120, isDark));
}

// A new size frees the glyph textures of the old one and draws as FTGL's texture font of the new
// size, and so does the same size set again; the font's end frees its textures.
TEST_F(sui_fonts, aNewSizeAndTheFontsEndFreeTheGlyphTextures)
{
    auto ours = std::make_unique<GlyphAtlasFont>(notoSans().c_str());
    ours->FaceSize(14, 72);
    const std::vector<std::string> lines { "Resize me" };
    drawLines(*ours, lines, 3.0f, 30.0f, 0.0f);
    std::vector<GlyphAtlasFont::Page> old = ours->pages();
    ASSERT_FALSE(old.empty());
    ours->FaceSize(30, 72);
    for (const GlyphAtlasFont::Page& page : old)
        EXPECT_FALSE(glIsTexture(page.texture)) << page.texture;
    auto ref = reference(30);
    const Pixels expected = drawLines(*ref, lines, 3.0f, 40.0f, 0.0f);
    EXPECT_EQ(largestDifference(drawLines(*ours, lines, 3.0f, 40.0f, 0.0f), expected), 0);
    // The same size set again draws the same.
    ours->FaceSize(30, 72);
    EXPECT_EQ(largestDifference(drawLines(*ours, lines, 3.0f, 40.0f, 0.0f), expected), 0);
    old = ours->pages();
    ASSERT_FALSE(old.empty());
    ours.reset();
    for (const GlyphAtlasFont::Page& page : old)
        EXPECT_FALSE(glIsTexture(page.texture)) << page.texture;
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
