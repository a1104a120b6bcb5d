// What a theme chosen while the program runs must reach at once in the main window's bars: the
// text tool's bold and italic buttons, held down or not when the theme changes and switched
// afterwards, read in the new theme's text colour on its own ground; the size, rotation and
// scale drop-down shows its choice in its field although the preferences had the input. The
// screens are saved as test-output/panels_livetheme/*.png.
#include <gtest/gtest.h>

#include <string>

#include "panels/DynamicToolbar.h"
#include "sui/DropDown.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/panels/ThemeContrast.h"

namespace {

struct StyleTheme {
    const char* name;
    CIwColour panel;
    CIwColour text;
};

constexpr StyleTheme kLight { "light", { 0xFF, 0xFF, 0xFF, 0xFF }, { 0x1F, 0x23, 0x28, 0xFF } };
constexpr StyleTheme kDark { "dark", { 0x26, 0x2A, 0x31, 0xFF }, { 0xE8, 0xEA, 0xED, 0xFF } };

// The ground a widget's picture is drawn on: its own background where it has one, else the bar's.
CIwColour groundOf(const sui::Widget& w, const CIwColour& bar)
{
    return w.backgroundColor.a == 0 ? bar : w.backgroundColor;
}

struct StyleCase {
    const char* label;
    const StyleTheme& first;
    const StyleTheme& then;
    bool boldHeld;    // the text is bold while the theme changes
    bool italicHeld;  // and italic
};

// Every way the two style buttons can stand when the theme changes, into either theme.
const StyleCase kStyleCases[] = {
    { "light_to_dark_plain", kLight, kDark, false, false },
    { "light_to_dark_bold", kLight, kDark, true, false },
    { "light_to_dark_bold_italic", kLight, kDark, true, true },
    { "dark_to_light_plain", kDark, kLight, false, false },
    { "dark_to_light_bold", kDark, kLight, true, false },
    { "dark_to_light_bold_italic", kDark, kLight, true, true },
};

// The bold and italic buttons, switched before and after a live theme change, read in the new
// theme's text colour at 4.5 : 1 at least on their ground, whether held down or not.
TEST(panels_livetheme, theTextStyleButtonsReadInTheThemeChosenLive)
{
    for (const StyleCase& c : kStyleCases) {
        SCOPED_TRACE(c.label);
        panelstest::MainWindow w(c.first.name);
        auto* bar = w.widget<DynamicToolbar>("dynamicToolbar");
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->boldButton && bar->italicButton);
        w.scene().useEngineFont = false;
        w.scene().textFont = w.screen->findFontFile("DejaVu Sans");
        ASSERT_FALSE(w.scene().textFont.path.empty()) << "fonts-dejavu is installed";
        w.scene().createText3D("Ab", 0, nullptr);
        bar->Update(true);
        w.frames(2);
        if (c.boldHeld)
            bar->changeFontStyle(true, false, bar->boldButton);
        if (c.italicHeld)
            bar->changeFontStyle(false, true, bar->italicButton);
        w.frames(2);

        w.settings->theme = c.then.name;
        w.screen->changeTheme();
        w.frames(2);
        auto check = [&](const char* when) {
            for (sui::Widget* button : { bar->boldButton, bar->italicButton }) {
                SCOPED_TRACE(std::string(when) + ", " + button->name);
                EXPECT_EQ(panelstest::colourText(button->getColor()), panelstest::colourText(c.then.text));
                const CIwColour ground = groundOf(*button, c.then.panel);
                EXPECT_GE(panelstest::contrastRatio(button->getColor(), ground), 4.5)
                    << panelstest::colourText(button->getColor()) << " on " << panelstest::colourText(ground);
                EXPECT_GE(panelstest::contrastRatio(ground, c.then.text), 4.5)
                    << "the ground " << panelstest::colourText(ground) << " is of the other theme";
            }
        };
        check("after the change");
        // Both buttons switched once, then back: each of their looks is of the new theme.
        bar->changeFontStyle(true, false, bar->boldButton);
        bar->changeFontStyle(false, true, bar->italicButton);
        w.frames(2);
        check("switched once");
        EXPECT_TRUE(w.save("panels_livetheme", std::string("style_buttons_") + c.label + ".png"));
        bar->changeFontStyle(true, false, bar->boldButton);
        bar->changeFontStyle(false, true, bar->italicButton);
        w.frames(2);
        check("switched back");
    }
}

}  // namespace

namespace {

// The text the drop-down's field shows, and whether it is laid out to be seen.
const sui::Widget* shownChoiceWidget(const sui::DropDown& dropDown)
{
    const sui::Container* holder = dropDown.selectedItemHolder;
    return holder && !holder->children.empty() ? holder->children.front().get() : nullptr;
}

// A theme chosen in the preferences, whose window has the input while the theme changes, shows
// the size, rotation and scale drop-down's choice in its field at once, laid out in the main
// window, without the pointer coming over it.
TEST(panels_livetheme, theEditModeFieldShowsItsChoiceAfterAThemeChosenInThePreferences)
{
    for (const char* theme : { "dark", "light" }) {
        SCOPED_TRACE(theme);
        panelstest::MainWindow w(theme[0] == 'd' ? "light" : "dark");
        auto* bar = w.widget<DynamicToolbar>("dynamicToolbar");
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
        bar->Update(true);
        w.frames(3);
        sui::DropDown* modes = bar->editModeDropDown;
        ASSERT_TRUE(modes && modes->isReallyVisible());

        // Apply in the preferences: their window is the one the engine works for meanwhile.
        w.screen->showPreferences(false);
        w.frames(3);
        auto prefs = std::dynamic_pointer_cast<sui::Screen>(w.screen->preferencesDialog);
        ASSERT_TRUE(prefs && prefs->IsOpen());
        sui::engine().setCurrentScreen(prefs);
        w.settings->theme = theme;
        w.screen->changeTheme();
        w.frames(4);
        EXPECT_TRUE(w.save("panels_livetheme", std::string("edit_mode_field_") + theme + ".png"));
        const sui::Widget* shown = shownChoiceWidget(*modes);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isReallyVisible()) << "the choice is laid out in the field, " << shown->size.x << " x "
                                              << shown->size.y;
        EXPECT_GT(shown->size.x, 0.0f);
        prefs->close();
        w.frames(2);
    }
}

}  // namespace
