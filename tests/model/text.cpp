/*
 * Builds solid text from a TrueType font and checks the letter meshes, their layout and the choice
 * of font file. The fixture points the default font at an installed DejaVu file before a test runs
 * and skips the test when that file is absent, because the expected sizes come from a real face.
 * Layout tests pass through make to SR3Dtext::set and read letters and box; font tests drive
 * FontOutline directly, with a pen that the caller keeps between characters. The decoding test at
 * the end needs no font, so it stands outside the fixture.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "model/DefaultFont.h"
#include "model/FontOutline.h"
#include "model/SR3DsceneModel.h"
#include "model/SR3Dtext.h"

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

class model_text : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so setPath is not reached and the test body does not run;
        // gtest still calls TearDown.
        if (!std::filesystem::exists(kDejaVu))
            GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
        DefaultFont::setPath(kDejaVu);
    }
    void TearDown() override { DefaultFont::setPath(""); }

    static SR3Dtext make(const std::string& s, unsigned lineAlignment, bool centre = true)
    {
        SR3Dtext t;
        // The alignment goes in twice, as a signed fifth argument and an unsigned last one, so the
        // two cannot disagree here.
        t.set(s, "DejaVu Sans", "DejaVuSans.ttf", kDejaVu, int(lineAlignment), 0xff0000ff, centre, lineAlignment);
        return t;
    }
};

float height(const bbox3d& b) { return b.max.y - b.min.y; }

}  // namespace

TEST_F(model_text, abcGivesThreeLettersThreeHighAndCentred)
{
    const SR3Dtext t = make("abc", 0);
    ASSERT_EQ(t.letters.size(), 3u);
    EXPECT_FLOAT_EQ(t.box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(t.box.max.y, 3.0f);
    EXPECT_NEAR(t.box.min.x + t.box.max.x, 0.0f, 1e-4f);
    EXPECT_NEAR(t.box.min.z + t.box.max.z, 0.0f, 1e-4f);
    // Starts far to the left so that the first letter passes the comparison too.
    float previousRight = -1e9f;
    for (const SR3Dmesh& letter : t.letters) {
        EXPECT_FLOAT_EQ(height(letter.box), 3.0f);
        // One index per vertex means that triangles share no vertices; a welded mesh would have
        // more indices than vertices.
        EXPECT_EQ(letter.indices.size(), letter.verts.size());
        EXPECT_EQ(letter.drawCount, letter.verts.size());
        EXPECT_EQ(letter.norms.size(), letter.verts.size());
        EXPECT_GT(letter.box.max.x, previousRight);  // left to right
        previousRight = letter.box.max.x;
    }
    // About 16.7 units per em at 25 points, 96 dpi, in half pixels: "abc" is roughly 30 wide.
    EXPECT_GT(t.box.max.x - t.box.min.x, 20.0f);
    EXPECT_LT(t.box.max.x - t.box.min.x, 40.0f);
}

// Centring is off so that positions from different alignments can be compared directly. If the
// wide line measured 20 and the narrow one 2, alignment 1 would shift the "i" by 9 and alignment 2
// by 18.
TEST_F(model_text, lineAlignmentMovesTheNarrowerLine)
{
    struct Case {
        unsigned alignment;
        float share;  // of the width difference the narrow line moves right
    };
    const SR3Dtext left = make("i\nWWWW", 0, false);
    // The line feed produces no letter: index 0 is the "i" and 1 to 4 are the four Ws.
    ASSERT_EQ(left.letters.size(), 5u);
    const float narrowLeft = left.letters[0].box.min.x;
    const float wide = left.letters[4].box.max.x - left.letters[1].box.min.x;
    const float narrow = left.letters[0].box.max.x - left.letters[0].box.min.x;
    for (const Case c : { Case { 1, 0.5f }, Case { 2, 1.0f } }) {
        const SR3Dtext t = make("i\nWWWW", c.alignment, false);
        ASSERT_EQ(t.letters.size(), 5u);
        EXPECT_NEAR(t.letters[0].box.min.x - narrowLeft, (wide - narrow) * c.share, 0.05f) << c.alignment;
    }
    // The second line lies lower on the page, which is further along +z.
    EXPECT_GT(left.letters[1].box.min.z, left.letters[0].box.max.z - 1.0f);
    EXPECT_GT(left.letters[1].box.min.z, left.letters[0].box.min.z + 10.0f);
}

TEST_F(model_text, emptyAndBlankTextsHaveNoLetters)
{
    for (const char* s : { "", "   ", "\n\n" }) {
        const SR3Dtext t = make(s, 0);
        EXPECT_TRUE(t.letters.empty()) << '"' << s << '"';
        // With no letters the box stays inverted, min above max, so a caller must not take its
        // extent for a size.
        EXPECT_GT(t.box.min.x, t.box.max.x);
    }
}

TEST_F(model_text, missingFontFallsBackToTheDefault)
{
    std::string font = "/nonexistent/font.ttf";
    FontOutline outline;
    // setFont succeeds because the default could be opened, and it overwrites the string passed in
    // with the path really used. A caller learns of the substitution from the string, not from the
    // return value.
    EXPECT_TRUE(outline.setFont(font));
    EXPECT_EQ(font, kDejaVu);

    const SR3Dtext t = make("A", 0);
    SR3Dtext fallback;
    // Font name, file name and colour differ from those in make, yet the vertices must match
    // exactly, since both end up with the same face.
    fallback.set("A", "x", "x.ttf", "/nonexistent/font.ttf", 0, 0, true, 0);
    ASSERT_EQ(fallback.letters.size(), 1u);
    EXPECT_EQ(fallback.letters[0].verts, t.letters[0].verts);
}

TEST_F(model_text, noFaceAtAllGivesNoLettersInsteadOfACrash)
{
    // Replaces the path from SetUp, so neither the requested font nor the default can be opened.
    DefaultFont::setPath("/nonexistent/default.ttf");
    SR3Dtext t;
    t.set("abc", "x", "x.ttf", "/nonexistent/font.ttf", 0, 0, true, 0);
    EXPECT_TRUE(t.letters.empty());
    // This outline never had setFont called on it, and asking it for a character must still return
    // an outline without contours.
    FontOutline outline;
    CIwFVec2 pen;
    bool newLine = false;
    EXPECT_TRUE(outline.GetCharOutline(25, 'a', pen, newLine).contours.empty());
}

TEST_F(model_text, faceIndexSuffixOpensAFaceOfACollection)
{
    if (!std::filesystem::exists(kCollection))
        GTEST_SKIP() << "no font collection installed (fonts-noto-cjk)";
    std::string font = std::string(kCollection) + "?1";
    FontOutline outline;
    ASSERT_TRUE(outline.setFont(font));
    EXPECT_EQ(font, std::string(kCollection) + "?1");  // not replaced by the default
    std::string missingFace = std::string(kCollection) + "?999";
    // A fresh outline, so the face opened above cannot influence the fallback for an index that
    // the collection does not have.
    FontOutline other;
    EXPECT_TRUE(other.setFont(missingFace));
    EXPECT_EQ(missingFace, kDejaVu);
}

TEST_F(model_text, lineFeedMovesThePenToTheNextLine)
{
    std::string font = kDejaVu;
    FontOutline outline;
    ASSERT_TRUE(outline.setFont(font));
    CIwFVec2 pen;
    bool newLine = false;
    outline.GetCharOutline(25, 'a', pen, newLine);
    EXPECT_GT(pen.x, 0.0f);
    EXPECT_FALSE(newLine);
    // The line feed works on the same pen: x returns to exactly 0 while y grows, so y increases
    // down the page in outline coordinates.
    outline.GetCharOutline(25, '\n', pen, newLine);
    EXPECT_TRUE(newLine);
    EXPECT_EQ(pen.x, 0.0f);
    EXPECT_GT(pen.y, 10.0f);
}

TEST_F(model_text, textModelHasAWeldConnectorAtItsBottomCentre)
{
    SR3DsceneModel model;
    ASSERT_TRUE(model.createText("Hi", "DejaVu Sans", "DejaVuSans.ttf", kDejaVu, 1, 0xff00ff00, 7));
    EXPECT_EQ(model.modelType, SR3DsceneModel::TYPE_TEXT);
    EXPECT_EQ(model.tabRef, 7);
    EXPECT_EQ(model.material.ambient, 0xff00ff00u);
    EXPECT_EQ(model.text.font, "DejaVu Sans");
    EXPECT_EQ(model.text.fontFile, "DejaVuSans.ttf");
    EXPECT_EQ(model.text.alignment, 1);
    ASSERT_EQ(model.snapPoints.size(), 1u);
    const snapPoint& p = model.snapPoints[0];
    EXPECT_EQ(p.kind, 2);
    // In hexadecimal this is 0xff0000ff, so the name does not follow the text colour 0xff00ff00
    // passed above.
    EXPECT_EQ(p.name, "4278190335");
    EXPECT_TRUE(p.boxMarker && p.flip);
    EXPECT_TRUE(p.reservedFlags[0] && p.reservedFlags[3]);
    EXPECT_EQ(p.uniqueId.size(), 40u);
    EXPECT_NEAR(p.frame.origin.x, 0.0f, 1e-4f);
    EXPECT_EQ(p.frame.origin.y, 0.0f);
    EXPECT_EQ(p.frame.axis2, CIwFVec3(0, 0, -1));
    EXPECT_EQ(model.box.max.y, 3.0f);
}

// Decodes byte strings one code point at a time. For C3 A9 the lead gives 3 << 6 = 0xC0 and the
// continuation adds 0x29, making 0xE9. A rejected sequence yields U+FFFD: E0 80 AF costs one for
// its three bytes, whereas C0 and FC cannot start a character, so their bytes are replaced one by
// one.
TEST(model_text_decode, boundedUtf8Decoding)
{
    struct Case {
        std::string bytes;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        { "a\xC3\xA9", { 'a', 0xE9 } },
        { "\xE2\x82\xAC", { 0x20AC } },
        { "\xF0\x9F\x98\x80", { 0x1F600 } },
        { "\xE2\x82", { 0xFFFD } },                       // truncated at the end of the text
        { "\xC3" "A", { 0xFFFD, 'A' } },                  // bad continuation starts the next character
        { "\x80", { 0xFFFD } },                           // lone continuation byte
        { "\xC0\xAF", { 0xFFFD, 0xFFFD } },               // overlong lead
        { "\xE0\x80\xAF", { 0xFFFD } },                   // overlong three-byte form
        { "\xED\xA0\x80", { 0xFFFD } },                   // surrogate
        { "\xF4\x90\x80\x80", { 0xFFFD } },               // beyond U+10FFFF
        { "\xFC\x84\x80\x80\x80\x80", { 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD } },  // six-byte form
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        size_t pos = 0;
        // nextCodePoint moves pos forward by reference; the loop ends only because malformed input
        // advances it as well.
        while (pos < c.bytes.size())
            got.push_back(FontOutline::nextCodePoint(c.bytes, pos));
        EXPECT_EQ(got, c.codes) << c.bytes.size() << " bytes";
    }
    EXPECT_EQ(FontOutline::characterSize(50.0f), 25);
}
