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

// A form built from the shared widget templates, opened on a real window and saved as a picture.
TEST(sui_showcase, formOfTemplatesLaysOutAndIsSaved)
{
    EngineFixture fixture(resourcesDir());
    const char* bin = std::getenv("T3D_BINARY_DIR");
    Engine::instance->setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
    Engine::instance->changeLanguageAndFont("en", false);
    WidgetsMap widgets;
    SuiModuleCache cache;
    const std::string formPath = t3dtest::fixture("sui/widgets/form.json");
    SuiFile file(formPath.c_str());
    ASSERT_TRUE(file.load(cache, &widgets));
    auto screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
    ASSERT_TRUE(screen);
    screen->open();
    Engine::instance->addScreen(screen);
    screen->show();
    pushFocusGained(*screen);
    runFor(fixture, 200);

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
}

}  // namespace
