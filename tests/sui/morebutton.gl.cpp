#include <gtest/gtest.h>

#include "sui/MoreButton.h"
#include "sui/Overlay.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

class sui_morebutton : public ::testing::Test, public ScreenTest {
protected:
    // A 200 px row: A, B, C (40 px), a separator (10 px), D, E (40 px) and a 40 px more-button.
    sui_morebutton()
    {
        row->layout = Horizontal;
        row->width = 200;
        row->height = 40;
        for (auto [name, w] : std::vector<std::pair<const char*, float>> {
                 { "A", 40 }, { "B", 40 }, { "C", 40 }, { "sep", 10 }, { "D", 40 }, { "E", 40 } }) {
            auto c = std::make_shared<Widget>();
            c->name = name;
            c->width = w;
            c->height = 40;
            row->addChild(c);
        }
        more->width = more->height = 40;
        more->isSeparator = [](Widget* w) { return w->name == "sep"; };
        more->popup = popup;
        row->addChild(more);
        screen->addChild(row);
        relayout();
    }
    int visibilityOf(const char* n) { return row->findWidgetByName(n)->visibility; }

    std::shared_ptr<Container> row = std::make_shared<Container>();
    std::shared_ptr<MoreButton> more = std::make_shared<MoreButton>();
    std::shared_ptr<Overlay> popup = std::make_shared<Overlay>();
};

TEST_F(sui_morebutton, hidesWhatDoesNotFitAndNeverEndsTheRowInASeparator)
{
    for (const char* n : { "A", "B", "C" })
        EXPECT_EQ(visibilityOf(n), Visible) << n;
    for (const char* n : { "sep", "D", "E" })
        EXPECT_EQ(visibilityOf(n), Hidden) << n;
    EXPECT_EQ(more->visibility, Visible);
    EXPECT_FLOAT_EQ(more->pos.x, row->findWidgetByName("D")->pos.x);
    EXPECT_EQ(more->firstHidden, row->findWidgetByName("D"));
}

TEST_F(sui_morebutton, pressShowsCopiesOfTheHiddenChildren)
{
    TouchEvent press(EventCode::Press, 0, 0, 0, nullptr, 1);
    more->dispatch(press, Event::AtTarget);
    ASSERT_TRUE(popup->parent);
    ASSERT_EQ(popup->children.size(), 2u);
    EXPECT_EQ(popup->children[0]->name, "D");
    EXPECT_EQ(popup->children[1]->name, "E");
    EXPECT_EQ(popup->children[0]->visibility, Visible);
    EXPECT_NE(popup->children[0], row->findWidgetByName("D"));
    // A change of the row's size closes the open pop-up.
    row->width = 300;
    relayout();
    EXPECT_FALSE(popup->parent);
}

TEST_F(sui_morebutton, everythingFitsTheButtonStaysHiddenAndIgnoresPresses)
{
    row->width = 400;
    relayout();
    for (const char* n : { "A", "B", "C", "sep", "D", "E" })
        EXPECT_EQ(visibilityOf(n), Visible) << n;
    EXPECT_EQ(more->visibility, Hidden);
    TouchEvent press(EventCode::Press, 0, 0, 0, nullptr, 1);
    more->dispatch(press, Event::AtTarget);
    EXPECT_FALSE(popup->parent);
}

}  // namespace
