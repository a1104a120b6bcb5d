/*
 * Switches a living window between a light and a dark theme and checks that its widgets take the
 * new colours without being made anew. The window is written to a temporary file, loaded once
 * under one theme, and restyled by reading the same file again under the other and copying its
 * styles into the widgets already in the map. Checks compare both the widgets' colour fields and
 * drawn pixels, in the resting, hovered, pressed and disabled states.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"
#include "sui/TextButton.h"
#include "sui/TextLabel.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TempDir.h"

using namespace sui;
using namespace sui::testkit;

namespace {

// A window in two themes: an unnamed label on its own background, and a named button with a
// hover, a pressed and a disabled look. The colours are chosen apart so that a pixel tells the
// theme and the state.
constexpr const char* kWindow = R"({
  "themes": {
    "light": { "window": "#F4F5F7", "text": "#101010", "field": "#E0E0E0", "button": "#FFFFFF", "hover": "#C0C0C0",
               "pressed": "#A0A0A0", "disabled": "#909090" },
    "dark":  { "window": "#1E2126", "text": "#F0F0F0", "field": "#303030", "button": "#343A43", "hover": "#505A64",
               "pressed": "#606A74", "disabled": "#202020" }
  },
  "templates": [
    { "class": "Widget", "id": "buttonOver", "color": "text", "backgroundColor": "hover" },
    { "class": "Widget", "id": "buttonPressed", "color": "text", "backgroundColor": "pressed" },
    { "class": "Widget", "id": "buttonDisabled", "color": "text", "backgroundColor": "disabled" },
    { "class": "TextButton", "id": "button", "width": "80px", "height": "28px", "color": "text", "backgroundColor": "button",
      "overTemplate": "buttonOver", "pressedTemplate": "buttonPressed", "disabledTemplate": "buttonDisabled" }
  ],
  "widgets": [
    { "class": "Screen", "id": "main", "windowWidth": "240px", "windowHeight": "120px", "backgroundColor": "window",
      "layout": "Vertical",
      "children": [
        { "class": "Container", "layout": "Vertical", "width": "1?", "height": "content",
          "children": [ { "class": "TextLabel", "text": "Unnamed", "width": "120px", "height": "28px", "color": "text",
                          "backgroundColor": "field" } ] },
        { "class": "TextButton", "template": "button", "name": "ok", "text": "OK", "top": "8px" },
        { "class": "TextButton", "template": "button", "name": "off", "text": "Off", "top": "8px", "touchEnabled": false }
      ] }
  ]
})";

// Skips the leading # and reads the rest as base 16, so the text needs that first character.
uint32_t rgb(const char* hex) { return static_cast<uint32_t>(std::stoul(hex + 1, nullptr, 16)); }

// The pixel as 0xRRGGBB.
uint32_t pixel(Screen& s, int x, int y)
{
    // pixelAt() has red in the lowest byte, so red and blue trade places and the alpha is dropped:
    // 0xFF433A34 becomes 0x343A43.
    uint32_t p = pixelAt(s, x, y);
    return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
}

// Same layout as rgb() and pixel(), so the three compare directly; alpha is left out.
uint32_t colourOf(const CIwColour& c) { return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b; }

class sui_restyle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bundled font, so that the texts show in the saved pictures.
        const char* bin = std::getenv("T3D_BINARY_DIR");
        // Set before the language and font call, so that the folder is in place when that call
        // runs.
        engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        engine().changeLanguageAndFont("en", false);
        path = dir.write("window.json", kWindow);
    }

    // Loads the file under the given theme, fills the widgets map and shows the window. The
    // pointer is parked at 230, 110, in the far corner of the 240 by 120 window and well to the
    // right of the 80 px wide buttons, so that they start in their resting look.
    std::shared_ptr<Screen> open(const char* theme)
    {
        SuiFile file(path.c_str());
        file.themeName = theme;
        SuiModuleCache cache;
        EXPECT_TRUE(file.load(cache, &widgets));
        auto screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
        EXPECT_NE(screen, nullptr);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        pushFocusGained(*screen);
        pushMotion(*screen, 230, 110);
        runFor(fixture, 100);
        return screen;
    }

    // Reads the file anew but does not build a second window: the styles go into the widgets
    // already in the map, so pointers a test took before the switch still refer to the widgets on
    // the screen. The theme has to be named before the source table is loaded.
    void switchTo(const char* theme)
    {
        SuiFile file(path.c_str());
        file.themeName = theme;
        file.loadSourceTable();
        file.copyStlyesToMap(widgets);
        engine().update();
    }

    // The pointer over the button and away again, as a user passing by does.
    void hoverAndLeave(Screen& screen, const Widget& button)
    {
        const int x = static_cast<int>(button.screenPos.x) + 4;
        const int y = static_cast<int>(button.screenPos.y) + 4;
        pushMotion(screen, x, y);
        runFor(fixture, 50);
        pushMotion(screen, x + 2, y);
        runFor(fixture, 50);
        // Zero means that no hover colour is expected yet, and the check is skipped.
        if (hovered != 0) {
            EXPECT_EQ(colourOf(button.backgroundColor), hovered) << "the pointer did not reach the button";
        }
        pushMotion(screen, 230, 110);
        runFor(fixture, 50);
    }

    // Declared first and so destroyed last: the widgets in the map below are released while the
    // engine fixture still exists.
    EngineFixture fixture { resourcesDir() };
    t3dtest::TempDir dir;
    std::string path;
    WidgetsMap widgets;
    uint32_t hovered { 0 };
};

TEST_F(sui_restyle, everyWidgetAndEveryStateTakesTheNewTheme)
{
    auto screen = open("light");
    auto* body = dynamic_cast<Container*>(screen->children.at(0).get());
    ASSERT_NE(body, nullptr);
    auto* label = dynamic_cast<TextLabel*>(body->children.at(0).get());
    ASSERT_NE(label, nullptr);
    // The label must have no name, since the test is there to show that a widget without one is
    // restyled too.
    ASSERT_TRUE(label->name.empty());
    auto ok = std::dynamic_pointer_cast<TextButton>(screen->findWidgetByName("ok"));
    auto off = std::dynamic_pointer_cast<TextButton>(screen->findWidgetByName("off"));
    ASSERT_TRUE(ok && off);

    // The pointer passes the button in the light theme before the switch.
    hoverAndLeave(*screen, *ok);
    EXPECT_EQ(colourOf(ok->backgroundColor), rgb("#FFFFFF"));

    switchTo("dark");
    // The first pass in the light theme ran unchecked; from now on the button must show the dark
    // hover colour while the pointer is on it.
    hovered = rgb("#505A64");
    hoverAndLeave(*screen, *ok);
    ASSERT_TRUE(screenshot(*screen, outputDir("sui_restyle") + "/switched_to_dark.png"));

    EXPECT_EQ(colourOf(label->getColor()), rgb("#F0F0F0"));
    // Taken 118 px into the 120 px wide label, near its right edge, to hit the background and not
    // a letter.
    EXPECT_EQ(pixel(*screen, static_cast<int>(label->screenPos.x) + 118, static_cast<int>(label->screenPos.y) + 2),
        rgb("#303030"));
    EXPECT_EQ(colourOf(ok->backgroundColor), rgb("#343A43"));
    EXPECT_EQ(colourOf(ok->getColor()), rgb("#F0F0F0"));
    EXPECT_EQ(pixel(*screen, static_cast<int>(ok->screenPos.x) + 2, static_cast<int>(ok->screenPos.y) + 2),
        rgb("#343A43"));
    // This button was loaded with touchEnabled false, so its resting look is the disabled one.
    EXPECT_EQ(colourOf(off->backgroundColor), rgb("#202020"));

    // Pressed and disabled looks come from the new theme too.
    const int x = static_cast<int>(ok->screenPos.x) + 4;
    const int y = static_cast<int>(ok->screenPos.y) + 4;
    pushMotion(*screen, x, y);
    pushButton(fixture, *screen, true, x, y);
    runFor(fixture, 50);
    EXPECT_EQ(colourOf(ok->backgroundColor), rgb("#606A74"));
    pushButton(fixture, *screen, false, x, y);
    runFor(fixture, 50);
    // Disabling and enabling change the look at once, with no frame in between. Enabled again, the
    // button has its normal colour although the pointer was last moved onto it.
    ok->enable(false);
    EXPECT_EQ(colourOf(ok->backgroundColor), rgb("#202020"));
    ok->enable(true);
    EXPECT_EQ(colourOf(ok->backgroundColor), rgb("#343A43"));

    // And back: nothing keeps the dark look.
    switchTo("light");
    // The dark hover colour no longer applies, so the check is switched off for the way back.
    hovered = 0;
    hoverAndLeave(*screen, *ok);
    ASSERT_TRUE(screenshot(*screen, outputDir("sui_restyle") + "/switched_back_to_light.png"));
    EXPECT_EQ(colourOf(label->getColor()), rgb("#101010"));
    EXPECT_EQ(colourOf(ok->backgroundColor), rgb("#FFFFFF"));
    EXPECT_EQ(pixel(*screen, static_cast<int>(ok->screenPos.x) + 2, static_cast<int>(ok->screenPos.y) + 2),
        rgb("#FFFFFF"));
    EXPECT_EQ(colourOf(off->backgroundColor), rgb("#909090"));
}

}  // namespace
