#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "sui/CocoaFont.h"
#include "sui/Engine.h"
#include "sui/Font.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

std::string labelsFontsDir()
{
    const char* bin = std::getenv("T3D_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/resources/fonts";
}

// A font that answers with fixed metrics: 7 px per byte, 10 px per line, so sizes can be checked
// exactly; it records what it was asked.
class FakeFont : public Font {
public:
    FakeFont() : Font("fake") {}
    // Renders into the cache, as the system font does: the box's width and one line's height.
    void draw(std::string&, short, CIwFVec2, CIwFVec2 box, CIwColour c, TextAlignment, TextVerticalAlignment,
        std::shared_ptr<Texture>& cache, bool w, int, CIwColour, int, CIwColour, CIwFVec2*) override
    {
        drawnBox = box;
        drawnColour = c;
        wrap = w;
        if (!cache) {
            cache = std::make_shared<Texture>(0, static_cast<uint32_t>(box.x), 10);
            ++renders;
        }
    }
    int calcuateCaretPos(std::string&, short, CIwFVec2, CIwFVec2, TextAlignment, TextVerticalAlignment, CIwFVec2) override
    {
        return -1;
    }
    CIwFVec2 calculateSize(std::string& text, short, CIwFVec2 box, int) override
    {
        measuredIn = box;
        ++measures;
        float full = 7.0f * static_cast<float>(text.size());
        float lines = box.x >= full ? 1.0f : std::ceil(full / box.x);
        return CIwFVec2(std::min(full, box.x), 10.0f * lines);
    }
    void changeFont(const char*) override {}

    CIwFVec2 measuredIn;
    int measures { 0 };
    int renders { 0 };
    CIwFVec2 drawnBox;
    CIwColour drawnColour;
    bool wrap { false };
};

class sui_labels : public ::testing::Test {
protected:
    sui_labels() : fixture(t3dtest::fixture("sui/text"))
    {
        engine().setBaseFontDir(labelsFontsDir());
        engine().changeLanguageAndFont("en", false);
    }

    EngineFixture fixture;
};

TEST_F(sui_labels, aLabelInCodeShowsNothingUntilTold)
{
    TextLabel label;
    EXPECT_TRUE(label.getText().empty());
    EXPECT_EQ(label.getFont(), engine().getDefaultFont());
    EXPECT_NE(dynamic_cast<CocoaFont*>(label.getFont()), nullptr);
}

TEST_F(sui_labels, keyedTextFollowsTheLanguageAndLiteralTextDoesNot)
{
    TextLabel keyed, missing, detached;
    keyed.setTextKey("greeting");
    missing.setTextKey("noSuchKey");
    detached.setTextKey("greeting");
    detached.setTextKey(nullptr);
    EXPECT_EQ(keyed.getText(), "Hello there");
    EXPECT_EQ(missing.getText(), "noSuchKey");
    EXPECT_TRUE(missing.getTextKey().empty());

    ASSERT_TRUE(engine().changeLanguageAndFont("ko", false));
    for (TextLabel* l : { &keyed, &missing, &detached })
        l->reloadTexts();
    EXPECT_EQ(keyed.getText(), "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94");
    EXPECT_EQ(missing.getText(), "noSuchKey");
    EXPECT_EQ(detached.getText(), "Hello there");
}

TEST_F(sui_labels, sameTextKeepsTheRenderedTextureAndNewTextDropsIt)
{
    TextLabel label;
    label.setText("one");
    label.textureCache() = std::make_shared<Texture>();
    label.setText("one");
    EXPECT_NE(label.textureCache(), nullptr);
    label.setText("two");
    EXPECT_EQ(label.textureCache(), nullptr);
}

TEST_F(sui_labels, contentSizes)
{
    FakeFont font;
    TextLabel label;
    label.setFont(&font);
    label.setText("abcdefghij");  // 70 px in one line

    label.widthUnit = Unit::Content;
    label.heightUnit = Unit::Content;
    label.autoSize();
    EXPECT_EQ(font.measuredIn, CIwFVec2(1000000, 1000000));
    EXPECT_EQ(label.size, CIwFVec2(70, 10));

    label.widthUnit = Unit::Px;
    label.size = CIwFVec2(30, 0);
    label.autoSize();
    EXPECT_EQ(label.size, CIwFVec2(30, 30));  // wraps at the fixed width, grows in height

    label.alpha = 1.0f;
    label.drawAlpha = 0.5f;
    label.setColor(CIwColour { 10, 20, 30, 200 });
    label.draw();
    EXPECT_TRUE(font.wrap);
    EXPECT_EQ(font.drawnColour.a, 100);
    label.widthUnit = Unit::Content;
    label.draw();
    EXPECT_FALSE(font.wrap);
}

TEST_F(sui_labels, textureIsDroppedWhenTheSizeNoLongerMatches)
{
    TextLabel label;
    label.size = CIwFVec2(40, 12);
    label.textureCache() = std::make_shared<Texture>(0, 40, 12);
    label.update();
    EXPECT_NE(label.textureCache(), nullptr);
    label.size = CIwFVec2(41, 12);
    label.update();
    EXPECT_EQ(label.textureCache(), nullptr);
}

// Text is laid out and rendered once per change, not once per layout or frame: a label laid out
// and drawn again and again with the same text, box and font measures and renders it once, even
// where its box is taller than the text's own line (the rendering is kept by the box it was made
// for); a new text, font size or box is measured and rendered anew.
TEST_F(sui_labels, textIsMeasuredAndRenderedOncePerChange)
{
    FakeFont font;
    TextLabel label;
    label.setFont(&font);
    label.setText("21 C");
    label.widthUnit = Unit::Content;
    label.heightUnit = Unit::Px;
    label.size = CIwFVec2(0, 24);  // taller than the 10 px line
    auto layoutAndDraw = [&] {
        label.autoSize();
        label.update();
        label.draw();
    };
    for (int frame = 0; frame < 5; ++frame)
        layoutAndDraw();
    EXPECT_EQ(font.measures, 1);
    EXPECT_EQ(font.renders, 1);
    EXPECT_EQ(label.size, CIwFVec2(28, 24));

    label.setText("22 C");
    for (int frame = 0; frame < 5; ++frame)
        layoutAndDraw();
    EXPECT_EQ(font.measures, 2);
    EXPECT_EQ(font.renders, 2);

    label.setFontSize(14);
    layoutAndDraw();
    EXPECT_EQ(font.measures, 3);

    // A narrower box wraps the text: measured and rendered again.
    label.widthUnit = Unit::Px;
    label.heightUnit = Unit::Content;
    label.size = CIwFVec2(20, 0);
    layoutAndDraw();
    layoutAndDraw();
    EXPECT_EQ(font.measures, 4);
    EXPECT_EQ(font.renders, 3);
    EXPECT_EQ(label.size, CIwFVec2(20, 20));
}

TEST_F(sui_labels, fontSizeProperty)
{
    Engine::setDpiOverride(144.0f);
    struct Case {
        const char* value;
        short size;
    } cases[] = { { "24px", 12 }, { "13pt", 13 }, { "medium", 15 }, { "large", 18 }, { "small", 12 }, { "50%", 12 } };
    for (const Case& c : cases) {
        std::string json = std::string(R"({"widgets":[{"class":"TextLabel","id":"l","fontSize":")") + c.value + "\"}]}";
        t3dtest::TempDir dir;
        std::string path = dir.write("label.json", json);
        SuiFile file(path.c_str());
        WidgetsMap widgets = file.load();
        auto* label = widgets.findWidget<TextLabel>("l");
        ASSERT_NE(label, nullptr) << c.value;
        EXPECT_EQ(label->getFontSize(), c.size) << c.value;
    }
    Engine::setDpiOverride(72.0f);
}

}  // namespace
