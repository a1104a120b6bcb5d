#include <gtest/gtest.h>

#include <algorithm>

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

int g_chosen = 0;
void countChoice(Event& e)
{
    if (e.source && e.source->name == "E")
        ++g_chosen;
}

// The pop-up as a user meets it: opened by a click on the button, closed by a choice in it (after
// the choice has acted) or by a click anywhere else, and kept open by a click on its own frame.
TEST_F(sui_morebutton, aChoiceOrAClickElsewhereClosesThePopUp)
{
    g_chosen = 0;
    row->findWidgetByName("E")->addListener(EventCode::Release, &countChoice, nullptr);
    popup->width = popup->height = 0;
    popup->widthUnit = popup->heightUnit = Unit::Content;
    popup->layout = Vertical;
    popup->padding.top = popup->padding.right = popup->padding.bottom = popup->padding.left = 8;
    auto open = [&] {
        click(static_cast<int>(more->screenPos.x + 20), static_cast<int>(more->screenPos.y + 20));
        relayout();
        return popup->parent != nullptr && popup->children.size() == 2u;
    };
    auto centreOf = [](const Widget& w) {
        return std::pair<int, int>(static_cast<int>(w.screenPos.x + w.size.x / 2), static_cast<int>(w.screenPos.y + w.size.y / 2));
    };

    // A choice: the copy of E hears its release, then the pop-up goes.
    ASSERT_TRUE(open());
    auto [ex, ey] = centreOf(*popup->children[1]);
    click(ex, ey);
    EXPECT_EQ(g_chosen, 1);
    EXPECT_FALSE(popup->parent);

    // The pop-up's own padding is no choice.
    ASSERT_TRUE(open());
    click(static_cast<int>(popup->screenPos.x + 2), static_cast<int>(popup->screenPos.y + 2));
    EXPECT_TRUE(popup->parent);

    // A click on the row, away from the pop-up.
    auto [ax, ay] = centreOf(*row->findWidgetByName("A"));
    click(ax, ay);
    EXPECT_FALSE(popup->parent);
    EXPECT_EQ(g_chosen, 1);
}

// A part inside a copied control (a spin arrow of a size field) is used in place: the pop-up stays.
TEST_F(sui_morebutton, aPartInsideACopiedControlKeepsThePopUpOpen)
{
    auto old = row->findWidgetByName("E");
    auto field = std::make_shared<Container>();
    field->name = "E";
    field->layout = Horizontal;
    field->width = 40;
    field->height = 40;
    auto spin = std::make_shared<Widget>();
    spin->name = "spin";
    spin->width = 20;
    spin->height = 20;
    field->addChild(spin);
    const auto at = std::find(row->children.begin(), row->children.end(), old) - row->children.begin();
    row->removeChild(old.get());
    row->addChildAt(field, static_cast<unsigned>(at));
    relayout();
    popup->widthUnit = popup->heightUnit = Unit::Content;
    popup->layout = Vertical;
    click(static_cast<int>(more->screenPos.x + 20), static_cast<int>(more->screenPos.y + 20));
    relayout();
    ASSERT_TRUE(popup->parent);
    ASSERT_EQ(popup->children.size(), 2u);
    auto* copy = dynamic_cast<Container*>(popup->children[1].get());
    ASSERT_TRUE(copy && !copy->children.empty());
    const Widget& part = *copy->children.front();
    click(static_cast<int>(part.screenPos.x + part.size.x / 2), static_cast<int>(part.screenPos.y + part.size.y / 2));
    EXPECT_TRUE(popup->parent);
}

}  // namespace
