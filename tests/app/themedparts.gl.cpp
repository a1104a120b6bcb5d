// Parts of the main window a person meets while editing, in both themes and across a live theme
// change: the keyboard focus frame of the size fields follows Tab, and the size / rotation /
// scale drop-down, its list and its field wear the theme. The screens are saved as
// test-output/app_themedparts/*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "panels/DynamicToolbar.h"
#include "sui/DropDown.h"
#include "sui/Overlay.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/support/Contrast.h"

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

// Opened in one theme, then opened again after the other theme is chosen: the list, its rows and
// the field (the pointer on it) wear the theme chosen, never the list's hover look.
TEST(app_themedparts, theEditModeDropDownWearsTheThemeChosenLive)
{
    for (const ThemeColours& first : kThemes) {
        const ThemeColours& then = &first == &kThemes[0] ? kThemes[1] : kThemes[0];
        SCOPED_TRACE(std::string(first.theme) + " then " + then.theme);
        ToolbarWindow w(first.theme);
        ASSERT_NE(w.bar, nullptr);
        sui::DropDown* modes = w.bar->editModeDropDown;
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(modes->isDrawn());
        w.click(*modes);
        ASSERT_NE(sui::engine().popup, nullptr) << "the list opens";
        sui::engine().hidePopup();
        w.moveTo(*w.screen->canvasWidget);

        w.settings->theme = then.theme;
        w.screen->changeTheme();
        w.frames(3);
        w.click(*modes);
        ASSERT_NE(sui::engine().popup, nullptr) << "the list opens again";
        EXPECT_TRUE(w.save("app_themedparts", std::string("edit_mode_list_") + then.theme + ".png"));
        EXPECT_EQ(hex(sui::engine().popup->backgroundColor), hex(then.panel)) << "the list";
        ASSERT_NE(modes->popupList, nullptr);
        for (const auto& row : modes->popupList->children) {
            SCOPED_TRACE(row->name);
            if (row == modes->popupList->selectedItem) {
                EXPECT_EQ(hex(row->backgroundColor), hex(then.accent)) << "the chosen row";
            } else {
                // Every other row reads in the theme's text colour; a row under the pointer wears
                // the theme's hover colour, never the first theme's panel.
                if (row->backgroundColor.a != 0) {
                    EXPECT_NE(hex(row->backgroundColor), hex(first.panel));
                }
                EXPECT_EQ(hex(row->getColor()), hex(then.text));
            }
        }
        // The field shows the choice in the text colour, on the field's own look.
        auto holder = std::dynamic_pointer_cast<sui::Container>(modes->findWidgetByName("selectedItem"));
        ASSERT_TRUE(holder && !holder->children.empty());
        const sui::Widget& shown = *holder->children.front();
        EXPECT_EQ(shown.backgroundColor.a, 0) << "the choice covers the field with " << hex(shown.backgroundColor);
        EXPECT_EQ(hex(shown.getColor()), hex(then.text)) << "the choice's text";
        sui::engine().hidePopup();
        w.frames(2);
        EXPECT_EQ(holder->children.front()->backgroundColor.a, 0);
    }
}

double contrast(const CIwColour& a, const CIwColour& b)
{
    return t3dtest::contrastRatio({ a.r, a.g, a.b }, { b.r, b.g, b.b });
}

// Text selected in a field (as Tab into a size field selects it) reads at 4.5 : 1 on its
// selection colour in both themes, also after a live change to the other theme.
TEST(app_themedparts, selectedTextInAFieldIsReadableInBothThemes)
{
    ToolbarWindow w("light");
    sui::TextField* x = w.sizeField("xValue");
    ASSERT_NE(x, nullptr);
    for (const ThemeColours& c : { kThemes[0], kThemes[1], kThemes[0] }) {
        SCOPED_TRACE(c.theme);
        w.settings->theme = c.theme;
        w.screen->changeTheme();
        w.frames(2);
        EXPECT_EQ(hex(x->getColor()), hex(c.text));
        EXPECT_GE(contrast(x->getColor(), x->selectionColor), 4.5) << hex(x->getColor()) << " on " << hex(x->selectionColor);
        EXPECT_GE(contrast(x->selectionColor, x->backgroundColor), 1.3) << "the selection stands out of the field";
    }
    w.click(*x);
    sui::testkit::pushKey(*w.screen, SDLK_TAB);
    w.frames(2);
    EXPECT_TRUE(w.save("app_themedparts", "selected_size_light.png"));
}

// In the dark theme the selection's outline and its lift and rotation arrows are drawn in the
// theme's text colour with a dark edge, not black on the dark view. Light pixels of the text
// colour stand around the selected cube; no dark handle pixel does.
TEST(app_themedparts, theSelectionsArrowsWearTheDarkThemesTextColour)
{
    ToolbarWindow w("dark");
    ASSERT_NE(w.bar, nullptr);
    w.frames(3);
    sui::Widget& view = *w.screen->canvasWidget;
    ASSERT_TRUE(w.save("app_themedparts", "selection_dark.png"));
    const int left = static_cast<int>(view.screenPos.x), top = static_cast<int>(view.screenPos.y);
    const int right = left + static_cast<int>(view.size.x) - 220;  // the orientation cube's corner left out
    const int bottom = top + static_cast<int>(view.size.y);
    int nearBlack = 0, text = 0;
    for (int y = top + 8; y < bottom - 8; y += 1)
        for (int x = left + 60; x < right; x += 1) {
            const uint32_t p = sui::testkit::pixelAt(*w.screen, x, y);
            const int r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
            if (r < 0x14 && g < 0x14 && b < 0x14)
                ++nearBlack;
            if (std::abs(r - 0xE8) <= 3 && std::abs(g - 0xEA) <= 3 && std::abs(b - 0xED) <= 3)
                ++text;
        }
    EXPECT_LT(nearBlack, 10) << "black handles on the dark view";
    EXPECT_GT(text, 150) << "the handles in the text colour";
}

// Every widget a theme change names for a second styling is a widget of the main UI file: a name
// that is not would leave what it was meant for in the old theme without a word.
TEST(app_themedparts, everyWidgetTheThemeChangeNamesIsInTheMainFile)
{
    panelstest::MainWindow w("light");
    for (const char* name : DesignScreen::kThemedModePanels)
        EXPECT_NE(w.screen->widgets.findWidget<sui::Widget>(name), nullptr) << name;
}

// The text tool's font list (a drop-down of the dynamic tool bar with a pop-up of its own) wears a
// theme chosen while the program runs, as the edit-mode list does.
TEST(app_themedparts, theFontListWearsTheThemeChosenLive)
{
    ToolbarWindow w("light");
    auto* fonts = w.widget<sui::DropDown>("fontStyleDropDown");
    ASSERT_NE(fonts, nullptr);
    ASSERT_NE(fonts->popupTemplate, nullptr);
    for (const ThemeColours& c : { kThemes[1], kThemes[0] }) {
        SCOPED_TRACE(c.theme);
        w.settings->theme = c.theme;
        w.screen->changeTheme();
        w.frames(2);
        EXPECT_EQ(hex(fonts->popupTemplate->backgroundColor), hex(c.panel)) << "the list";
        EXPECT_EQ(hex(fonts->backgroundColor), hex(c.panel)) << "the field";
    }
}

}  // namespace
