// Parts of the main window a person meets while editing, in both themes: the keyboard focus frame
// of the size fields follows Tab. The screens are saved as test-output/app_themedparts/*.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "panels/DynamicToolbar.h"
#include "sui/TextField.h"
#include "tests/panels/MainWindowFixture.h"

namespace {

struct ThemeColours {
    const char* theme;
    CIwColour accent;
    CIwColour panel;
    CIwColour text;
};

constexpr ThemeColours kThemes[] = {
    { "light", { 0x12, 0x6F, 0xC9, 0xFF }, { 0xFF, 0xFF, 0xFF, 0xFF }, { 0x1F, 0x23, 0x28, 0xFF } },
    { "dark", { 0x4D, 0xA3, 0xFF, 0xFF }, { 0x26, 0x2A, 0x31, 0xFF }, { 0xE8, 0xEA, 0xED, 0xFF } },
};

std::string hex(const CIwColour& c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X/%02X", c.r, c.g, c.b, c.a);
    return text;
}

struct ToolbarWindow : panelstest::MainWindow {
    explicit ToolbarWindow(const char* theme) : panelstest::MainWindow(theme)
    {
        bar = widget<DynamicToolbar>("dynamicToolbar");
        if (bar && scene().addPrimitive("cubeButton")) {
            bar->Update(true);
            frames(2);
        }
    }
    sui::TextField* sizeField(const char* name) const
    {
        auto* dimensions = dynamic_cast<sui::Container*>(child("standardMode", "dimensions"));
        return dimensions ? dynamic_cast<sui::TextField*>(dimensions->findWidgetByName(name).get()) : nullptr;
    }
    DynamicToolbar* bar { nullptr };
};

// Clicked into X, Tab gives Y the keyboard: the frame goes with it, although the pointer still
// rests on X; the pointer passing over Y and the other fields leaves it there.
TEST(app_themedparts, theFocusFrameIsOnTheFieldThatHasTheKeyboard)
{
    for (const ThemeColours& c : kThemes) {
        SCOPED_TRACE(c.theme);
        ToolbarWindow w(c.theme);
        ASSERT_NE(w.bar, nullptr);
        sui::TextField* x = w.sizeField("xValue");
        sui::TextField* y = w.sizeField("yValue");
        sui::TextField* z = w.sizeField("zValue");
        ASSERT_TRUE(x && y && z);
        ASSERT_TRUE(x->isDrawn());
        w.click(*x);
        ASSERT_EQ(sui::engine().getKeyboardFocus().get(), x);
        EXPECT_EQ(hex(x->borderColor), hex(c.accent)) << "the clicked field";

        sui::testkit::pushKey(*w.screen, SDLK_TAB);
        sui::testkit::pushKey(*w.screen, SDLK_TAB, 0, false);
        w.frames(3);
        ASSERT_EQ(sui::engine().getKeyboardFocus().get(), y);
        EXPECT_TRUE(w.save("app_themedparts", std::string("focus_after_tab_") + c.theme + ".png"));
        EXPECT_EQ(hex(y->borderColor), hex(c.accent)) << "the field Tab went to";
        EXPECT_NE(hex(x->borderColor), hex(c.accent)) << "the field Tab left, under the pointer";
        EXPECT_NE(hex(z->borderColor), hex(c.accent));

        // The pointer passes over the focused field and on to another one.
        w.moveTo(*y);
        w.moveTo(*z);
        EXPECT_EQ(hex(y->borderColor), hex(c.accent)) << "the pointer left the focused field";
        EXPECT_NE(hex(z->borderColor), hex(c.accent)) << "a field the pointer is over, without the keyboard";
        w.moveTo(*w.screen->canvasWidget);
        EXPECT_EQ(hex(y->borderColor), hex(c.accent));
        EXPECT_NE(hex(z->borderColor), hex(c.accent));

        // Focus gone, no frame is left.
        sui::engine().setKeyboardFocus(sui::NullWidgetPtr);
        w.frames(2);
        for (const sui::TextField* f : { x, y, z })
            EXPECT_NE(hex(f->borderColor), hex(c.accent)) << f->name;
    }
}

}  // namespace
