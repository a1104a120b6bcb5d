#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sui/Breadcrumbs.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Form.h"
#include "sui/IpAddressField.h"
#include "sui/NumberField.h"
#include "sui/OkCancelButton.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/SelectionList.h"
#include "sui/SuiFile.h"
#include "sui/TextField.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

// Loads the form of shared widget templates and opens it on a real window.
std::shared_ptr<Screen> openForm(EngineFixture& fixture, WidgetsMap& widgets, const char* theme = "")
{
    const char* bin = std::getenv("T3D_BINARY_DIR");
    engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
    engine().changeLanguageAndFont("en", false);
    SuiModuleCache cache;
    const std::string formPath = t3dtest::fixture("sui/widgets/form.json");
    SuiFile file(formPath.c_str());
    file.themeName = theme;
    if (!file.load(cache, &widgets))
        return nullptr;
    auto screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
    if (!screen)
        return nullptr;
    screen->open();
    engine().addScreen(screen);
    screen->show();
    pushFocusGained(*screen);
    runFor(fixture, 200);
    return screen;
}

uint32_t showcaseRgb(const CIwColour& c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// A form built from the shared widget templates, opened on a real window and saved as a picture.
TEST(sui_showcase, formOfTemplatesLaysOutAndIsSaved)
{
    EngineFixture fixture(resourcesDir());
    WidgetsMap widgets;
    auto screen = openForm(fixture, widgets);
    ASSERT_TRUE(screen);

    auto* form = widgets.findWidget<Container>("form");
    ASSERT_TRUE(form && form->getForm());
    auto* drop = dynamic_cast<DropDown*>(widgets["material"].get());
    ASSERT_TRUE(drop && drop->popupList);
    EXPECT_STREQ(drop->popupList->getSelectItemName(), "PETG");
    auto* height = dynamic_cast<NumberField*>(widgets["height"].get());
    ASSERT_TRUE(height && height->input);
    EXPECT_EQ(height->input->getText(), "0.20");
    auto* buttons = dynamic_cast<OkCancelButton*>(widgets["buttons"].get());
    ASSERT_TRUE(buttons && buttons->okButton);
    EXPECT_EQ(buttons->children.back().get(), buttons->okButton);
    auto* ip = dynamic_cast<IpAddressField*>(widgets["printerIp"].get());
    ASSERT_TRUE(ip && ip->fields[3] && ip->invalidIpText);
    auto* crumbs = dynamic_cast<Breadcrumbs*>(widgets["crumbs"].get());
    ASSERT_TRUE(crumbs);
    crumbs->goToSub("Designs", nullptr);
    crumbs->goToSub("Boxes", nullptr);
    auto* name = dynamic_cast<TextField*>(widgets["name"].get());
    ASSERT_TRUE(name);
    name->setText("Jewellery box");
    dynamic_cast<TextField*>(widgets["password"].get())->setText("secret");
    // The form's default item is the OK button of the pair.
    EXPECT_EQ(form->getForm()->defaultItem.get(), buttons->okButton);
    screen->invalidate();
    runFor(fixture, 200);

    const std::string png = outputDir("sui_showcase") + "/form.png";
    ASSERT_TRUE(screenshot(*screen, png));
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(name->size.x, 100.0f);
    EXPECT_FLOAT_EQ(name->size.y, 28.0f);
    // Every template the form uses draws: the slider's handle image was found.
    auto* infill = widgets.findWidget<Widget>("infill");
    ASSERT_TRUE(infill);
    EXPECT_EQ(pixelAt(*screen, static_cast<int>(infill->screenPos.x + 0.3f * infill->size.x),
                  static_cast<int>(infill->screenPos.y + infill->size.y / 2)) & 0xFFFFFFu,
        0xC96F12u);  // the accent colour, red in the low byte
    // Buttons have rounded corners: the corner pixel shows what lies behind, the inside the face.
    const int okX = static_cast<int>(buttons->okButton->screenPos.x);
    const int okY = static_cast<int>(buttons->okButton->screenPos.y);
    EXPECT_NE(pixelAt(*screen, okX, okY) & 0xFFFFFF, 0xC96F12u);
    EXPECT_EQ(pixelAt(*screen, okX + 6, okY + 6) & 0xFFFFFF, 0xC96F12u);
}

// The same form in the dark theme, saved beside the light one.
TEST(sui_showcase, formInTheDarkThemeIsSaved)
{
    EngineFixture fixture(resourcesDir());
    WidgetsMap widgets;
    auto screen = openForm(fixture, widgets, "dark");
    ASSERT_TRUE(screen);
    auto* form = widgets.findWidget<Container>("form");
    ASSERT_TRUE(form);
    EXPECT_EQ(showcaseRgb(form->backgroundColor), 0x262A31u);
    auto* buttons = dynamic_cast<OkCancelButton*>(widgets["buttons"].get());
    ASSERT_TRUE(buttons && buttons->okButton);
    EXPECT_EQ(showcaseRgb(buttons->okButton->color), 0x0B0E12u);  // dark text on the light dark-theme accent
    // An enabled button stands raised from the panel; a disabled one lies flat in it with dimmer text.
    EXPECT_EQ(showcaseRgb(buttons->cancelButton->backgroundColor), 0x343A43u);
    ASSERT_TRUE(screenshot(*screen, outputDir("sui_showcase") + "/form-dark.png"));
    EXPECT_EQ(pixelAt(*screen, static_cast<int>(form->screenPos.x) + 40, static_cast<int>(form->size.y) - 20) & 0xFFFFFF,
        0x312A26u);  // the dark panel, red in the low byte
    buttons->okButton->enable(false);
    buttons->cancelButton->enable(false);
    runFor(fixture, 50);
    ASSERT_TRUE(screenshot(*screen, outputDir("sui_showcase") + "/form-dark-disabled.png"));
    for (Widget* b : { buttons->okButton, buttons->cancelButton }) {
        EXPECT_EQ(showcaseRgb(b->backgroundColor), 0x262A31u);
        EXPECT_EQ(showcaseRgb(b->getColor()), 0xA0A7B4u);
    }
}

// The shared button templates show hover and pressed states and return to normal on leaving.
TEST(sui_showcase, buttonTemplatesShowHoverAndPressedStates)
{
    EngineFixture fixture(resourcesDir());
    WidgetsMap widgets;
    auto screen = openForm(fixture, widgets);
    ASSERT_TRUE(screen);
    auto* buttons = dynamic_cast<OkCancelButton*>(widgets["buttons"].get());
    ASSERT_TRUE(buttons && buttons->okButton && buttons->cancelButton);
    struct Case {
        Widget* button;
        uint32_t normal, over, pressed;
    };
    for (const Case& c : { Case { buttons->cancelButton, 0xFFFFFF, 0xEDEFF2, 0xE1E4E9 },
             Case { buttons->okButton, 0x126FC9, 0x1064B5, 0x0D579C } }) {
        SCOPED_TRACE(c.button->name);
        const int x = static_cast<int>(c.button->screenPos.x + c.button->size.x / 2);
        const int y = static_cast<int>(c.button->screenPos.y + c.button->size.y / 2);
        EXPECT_EQ(showcaseRgb(c.button->backgroundColor), c.normal);
        pushMotion(*screen, x, y);
        runFor(fixture, 50);
        EXPECT_EQ(showcaseRgb(c.button->backgroundColor), c.over);
        pushButton(fixture, *screen, true, x, y);
        runFor(fixture, 50);
        EXPECT_EQ(showcaseRgb(c.button->backgroundColor), c.pressed);
        pushButton(fixture, *screen, false, x, y, SDL_BUTTON_LEFT, 0);
        pushMotion(*screen, 2, 2);
        runFor(fixture, 50);
        EXPECT_EQ(showcaseRgb(c.button->backgroundColor), c.normal);
    }
    // A text field shows a grey border under the pointer and the accent border while it has the
    // keyboard, wherever the pointer goes.
    auto name = widgets["name"];
    ASSERT_TRUE(name);
    EXPECT_EQ(showcaseRgb(name->borderColor), 0xDADDE3u);
    const int fieldX = static_cast<int>(name->screenPos.x + 20), fieldY = static_cast<int>(name->screenPos.y + 10);
    pushMotion(*screen, fieldX, fieldY);
    runFor(fixture, 50);
    EXPECT_EQ(showcaseRgb(name->borderColor), 0x5F6B7Au);
    pushMotion(*screen, 2, 2);
    runFor(fixture, 50);
    EXPECT_EQ(showcaseRgb(name->borderColor), 0xDADDE3u);
    pushMotion(*screen, fieldX, fieldY);
    click(fixture, *screen, fieldX, fieldY);
    runFor(fixture, 50);
    EXPECT_EQ(showcaseRgb(name->borderColor), 0x126FC9u);
    pushMotion(*screen, 2, 2);
    runFor(fixture, 50);
    EXPECT_EQ(showcaseRgb(name->borderColor), 0x126FC9u);
    engine().setKeyboardFocus(NullWidgetPtr);
    EXPECT_EQ(showcaseRgb(name->borderColor), 0xDADDE3u);
}

}  // namespace
