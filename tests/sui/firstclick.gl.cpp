// Every kind of clickable widget acts on a click whose press comes together with the move to it,
// before any frame shows the pointer there: a quick hand, a click made by a tool, or the first
// click after the pointer came to rest elsewhere. The press is aimed where it happens, never at
// the widget the last frame saw under the pointer, and a release before the next frame loses
// nothing of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "sui/Breadcrumbs.h"
#include "sui/Container.h"
#include "sui/DropDown.h"
#include "sui/ImageArray.h"
#include "sui/Engine.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"
#include "sui/Screen.h"
#include "sui/SelectionList.h"
#include "sui/Slider.h"
#include "sui/SolidScrollbar.h"
#include "sui/SuiFile.h"
#include "sui/TextField.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TempDir.h"

using namespace sui;
using namespace sui::testkit;

namespace {

// One of each kind a person clicks, with the application's own templates, a row apart. The
// tile is a container that takes the pointer as a whole, as the import tiles are; the scroll bar
// scrolls the container described before it.
constexpr const char* kFirstClickWindow = R"({
  "include": [ "ui/Custom_Widgets/common.json" ],
  "templates": [
    { "class": "Container", "id": "tile", "width": "160px", "height": "32px", "backgroundColor": "panelBackground",
      "overTemplate": "controlOver", "pressedTemplate": "controlPressed", "childrenTouch": false,
      "children": [ { "class": "TextLabel", "text": "Tile", "width": "1?", "height": "1?", "touchEnabled": false } ] },
    { "class": "Overlay", "id": "listPopup", "template": "dropDownPopup", "width": "100%", "height": "content",
      "children": [ { "class": "SelectionList", "name": "popupList", "width": "1?", "height": "content", "itemTemplate": "tabItem",
                      "selectedItemTemplate": "tabItemSelected" } ] }
  ],
  "widgets": [
    { "class": "Screen", "id": "main", "windowWidth": "400px", "windowHeight": "880px", "backgroundColor": "windowBackground",
      "layout": "Vertical", "padding": { "left": "10px", "top": "10px", "right": "10px", "bottom": "10px" },
      "children": [
        { "class": "TextButton", "template": "defaultButton", "name": "button", "text": "OK", "width": "80px", "height": "32px" },
        { "class": "SelectionList", "template": "selectionList", "name": "tabs", "layout": "Horizontal", "width": "content",
          "height": "28px", "top": "16px", "itemTemplate": "tabItem", "selectedItemTemplate": "tabItemSelected" },
        { "class": "TextField", "template": "textField", "name": "field", "text": "12", "width": "160px", "height": "28px", "top": "16px" },
        { "class": "Container", "template": "tile", "name": "tile", "top": "16px" },
        { "class": "MultiStateButton", "template": "multiStateButton", "name": "check", "width": "32px", "height": "32px", "top": "16px",
          "children": [ { "class": "ImageArray", "name": "image", "width": "24px", "height": "24px" } ] },
        { "class": "DropDown", "template": "dropDown", "name": "dropDown", "popupTemplate": "listPopup", "width": "160px", "height": "28px", "top": "16px" },
        { "class": "NumberField", "template": "numberField", "name": "number", "top": "16px" },
        { "class": "Slider", "template": "slider", "name": "slider", "width": "160px", "top": "16px" },
        { "class": "ImageButton", "name": "imageButton", "width": "32px", "height": "32px", "top": "16px", "backgroundColor": "panelBackground",
          "overTemplate": "iconButtonOver", "pressedTemplate": "iconButtonPressed" },
        { "class": "LinkTextButton", "template": "linkButton", "name": "link", "text": "Link", "top": "16px" },
        { "class": "Breadcrumbs", "template": "breadcrumbs", "name": "crumbs", "width": "360px", "top": "16px" },
        { "class": "Container", "layout": "Horizontal", "width": "160px", "height": "60px", "top": "16px", "children": [
          { "class": "Container", "name": "scrolled", "layout": "Vertical", "width": "1?", "height": "1?", "scrollY": true, "visibility": "Clipped",
            "children": [ { "class": "Widget", "width": "1?", "height": "400px", "touchEnabled": false } ] },
          { "class": "SolidScrollbar", "template": "scrollBar", "name": "scrollBar" } ] },
        { "class": "TextLabel", "name": "rest", "text": "Rest", "width": "160px", "height": "40px", "top": "16px" }
      ] }
  ]
})";

// The tab items of the list above: labels side by side.
constexpr const char* kFirstClickTabTemplates = R"(
    { "class": "TextLabel", "id": "tabItem", "template": "selectionItem", "width": "80px", "height": "28px" },
    { "class": "TextLabel", "id": "tabItemSelected", "template": "selectionItemSelected", "width": "80px", "height": "28px" },)";

std::string firstClickWindowText()
{
    std::string text = kFirstClickWindow;
    const std::string anchor = "\"templates\": [";
    text.insert(text.find(anchor) + anchor.size(), kFirstClickTabTemplates);
    return text;
}

class sui_firstclick : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bundled font: texts have their sizes, and buttons sized by their text their width.
        const char* bin = std::getenv("T3D_BINARY_DIR");
        engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        engine().changeLanguageAndFont("en", false);
        path = dir.write("window.json", firstClickWindowText());
        SuiFile file(path.c_str());
        SuiModuleCache cache;
        ASSERT_TRUE(file.load(cache, &widgets));
        screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
        ASSERT_NE(screen, nullptr);
        tabs = find<SelectionList>("tabs");
        ASSERT_NE(tabs, nullptr);
        tabs->addItem("layers", "Layers", false, nullptr);
        tabs->addItem("supports", "Supports", false, nullptr);
        tabs->selectItem("layers", false);
        // The check box's two states, off and on (no pictures needed for a click).
        auto* check = find<MultiStateButton>("check");
        ASSERT_TRUE(check && check->getImage());
        check->getImage()->addImage(nullptr);
        check->getImage()->addImage(nullptr);
        dropDown = find<DropDown>("dropDown");
        ASSERT_NE(dropDown, nullptr);
        dropDown->addChild("one", "One");
        dropDown->addChild("two", "Two");
        dropDown->selectItem("one");
        // A trail two folders deep: its root crumb goes back up.
        auto* crumbs = find<Breadcrumbs>("crumbs");
        ASSERT_NE(crumbs, nullptr);
        crumbs->goToSub("Models", nullptr);
        crumbs->goToSub("Boxes", nullptr);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        pushFocusGained(*screen);
        runFor(fixture, 100);
        ASSERT_GT(find<Widget>("rest")->size.y, 0.0f) << "the window was laid out and drawn";
    }
    void TearDown() override
    {
        engine().hidePopup();
        engine().setKeyboardFocus(nullptr);
    }

    template <class T> T* find(const char* name) { return dynamic_cast<T*>(findIn(*screen, name)); }
    // The first widget of that name in the branch, depth first.
    static Widget* findIn(Container& branch, const char* name)
    {
        for (const auto& child : branch.children) {
            if (!child)
                continue;
            if (child->name == name)
                return child.get();
            if (auto* inner = dynamic_cast<Container*>(child.get()))
                if (Widget* found = findIn(*inner, name))
                    return found;
        }
        return nullptr;
    }

    // The middle of a widget as the last frame placed it.
    static SDL_Point middleOf(const Widget& w)
    {
        return { static_cast<int>(w.screenPos.x + w.size.x / 2), static_cast<int>(w.screenPos.y + w.size.y / 2) };
    }

    sui::testkit::EngineFixture fixture { resourcesDir() };
    t3dtest::TempDir dir;
    std::string path;
    WidgetsMap widgets;
    std::shared_ptr<Screen> screen;
    SelectionList* tabs { nullptr };
    DropDown* dropDown { nullptr };
};

// A widget clicked, and whether its click did what it does.
struct FirstClickable {
    const char* kind;
    Widget* widget;
    std::function<bool()> acted;
};

TEST_F(sui_firstclick, aPressThatComesWithItsMoveActsOnTheWidgetUnderIt)
{
    int buttonActions = 0;
    find<Widget>("button")->addListener(
        EventCode::Action, [](Event& e) { ++*static_cast<int*>(e.data); }, &buttonActions);
    // A tile acts on the release that ends a press begun on it.
    int tileClicks = 0;
    find<Widget>("tile")->addListener(
        EventCode::Release,
        [](Event& e) {
            if (engine().pressedWidget.get() == e.source)
                ++*static_cast<int*>(e.data);
        },
        &tileClicks);
    auto* check = find<MultiStateButton>("check");
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(check->getImage() ? check->getImage()->getCount() : 0u, 2u);

    // Buttons that report their click by the action event.
    int imageActions = 0, linkActions = 0, crumbActions = 0;
    for (auto [name, count] : { std::pair { "imageButton", &imageActions }, std::pair { "link", &linkActions },
                                std::pair { "crumbs", &crumbActions } })
        find<Widget>(name)->addListener(
            EventCode::Action, [](Event& e) { ++*static_cast<int*>(e.data); }, count);
    auto* number = find<NumberField>("number");
    ASSERT_NE(number, nullptr);
    number->setStep(1.0f);
    number->setValue(5.0f);
    auto* slider = find<Slider>("slider");
    ASSERT_NE(slider, nullptr);
    const float sliderBefore = slider->getValue();
    auto* crumbs = find<Breadcrumbs>("crumbs");
    ASSERT_NE(crumbs, nullptr);
    ASSERT_FALSE(crumbs->children.empty());
    auto* scrolled = find<Container>("scrolled");
    auto* scrollBar = find<SolidScrollbar>("scrollBar");
    ASSERT_TRUE(scrolled && scrollBar && scrollBar->endButton);

    Widget* field = find<Widget>("field");
    const FirstClickable table[] = {
        { "button", find<Widget>("button"), [&] { return buttonActions == 1; } },
        { "tab", tabs->children.back().get(), [&] { return std::string(tabs->getSelectItemName()) == "supports"; } },
        { "text field", field, [&] { return engine().getKeyboardFocus().get() == field; } },
        { "tile", find<Widget>("tile"), [&] { return tileClicks == 1; } },
        { "check box", check, [&] { return check->getState() == 1; } },
        { "drop-down", dropDown, [&] { return engine().popup && engine().popup.get() == dropDown->popupTemplate.get(); } },
        { "spin arrow up", findIn(*number, "arrowUp"), [&] { return number->getValue() == 6.0f; } },
        { "spin arrow down", findIn(*number, "arrowDown"), [&] { return number->getValue() == 5.0f; } },
        { "slider", slider, [&] { return slider->getValue() != sliderBefore; } },
        { "image button", find<Widget>("imageButton"), [&] { return imageActions == 1; } },
        { "link", find<Widget>("link"), [&] { return linkActions == 1; } },
        { "crumb", crumbs->children.front().get(), [&] { return crumbActions == 1; } },
        { "scroll bar arrow", scrollBar->endButton, [&] { return scrolled->scroll.y < 0.0f; } },
    };
    const SDL_Point rest = middleOf(*find<Widget>("rest"));
    for (const FirstClickable& c : table) {
        SCOPED_TRACE(c.kind);
        // The pointer rests elsewhere and a frame shows it there.
        pushMotion(*screen, rest.x, rest.y);
        runFor(fixture, 50);
        ASSERT_FALSE(c.acted());
        // The move, the press and the release are taken in one pass, with no frame between.
        const SDL_Point at = middleOf(*c.widget);
        pushMotion(*screen, at.x, at.y);
        pushButton(fixture, *screen, true, at.x, at.y);
        pushButton(fixture, *screen, false, at.x, at.y);
        engine().runOnce(true);
        EXPECT_TRUE(c.acted()) << "the first click on the " << c.kind << " was lost";
        runFor(fixture, 50);
        // A list the click opened closes before the next kind is tried.
        engine().hidePopup();
    }
}

// A row of an open list is chosen by a click that comes with its move, the pointer resting on
// another row when the last frame was drawn.
TEST_F(sui_firstclick, aQuickClickChoosesTheRowOfAnOpenListUnderIt)
{
    const SDL_Point field = middleOf(*dropDown);
    click(fixture, *screen, field.x, field.y);
    runFor(fixture, 100);
    ASSERT_TRUE(engine().popup && engine().popup.get() == dropDown->popupTemplate.get()) << "the list is open";
    ASSERT_NE(dropDown->popupList, nullptr);
    Widget* one = dropDown->popupList->findWidgetByName("one").get();
    Widget* two = dropDown->popupList->findWidgetByName("two").get();
    ASSERT_TRUE(one && two && two->size.y > 0.0f);
    const SDL_Point rest = middleOf(*one);
    pushMotion(*screen, rest.x, rest.y);
    runFor(fixture, 50);
    const SDL_Point at = middleOf(*two);
    pushMotion(*screen, at.x, at.y);
    pushButton(fixture, *screen, true, at.x, at.y);
    pushButton(fixture, *screen, false, at.x, at.y);
    engine().runOnce(true);
    ASSERT_NE(dropDown->GetSelectedItem(), nullptr);
    EXPECT_EQ(dropDown->GetSelectedItem()->name, "two") << "the click chose the row under it";
    EXPECT_FALSE(engine().popup) << "and closed the list";
}

// Without the move at all (a touch, or a window entered while a frame was drawn), the press alone
// finds its widget.
TEST_F(sui_firstclick, aPressWithNoMoveBeforeItActsOnTheWidgetUnderIt)
{
    int actions = 0;
    find<Widget>("button")->addListener(
        EventCode::Action, [](Event& e) { ++*static_cast<int*>(e.data); }, &actions);
    const SDL_Point rest = middleOf(*find<Widget>("rest"));
    pushMotion(*screen, rest.x, rest.y);
    runFor(fixture, 50);
    const SDL_Point at = middleOf(*find<Widget>("button"));
    pushButton(fixture, *screen, true, at.x, at.y);
    runFor(fixture, 17, 17);
    pushButton(fixture, *screen, false, at.x, at.y);
    runFor(fixture, 17, 17);
    EXPECT_EQ(actions, 1);
    const SDL_Point tab = middleOf(*tabs->children.back());
    pushButton(fixture, *screen, true, tab.x, tab.y);
    pushButton(fixture, *screen, false, tab.x, tab.y);
    engine().runOnce(true);
    EXPECT_STREQ(tabs->getSelectItemName(), "supports");
}

}  // namespace
