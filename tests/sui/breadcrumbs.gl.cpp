/*
 * Exercises a breadcrumb trail: moving deeper and back, trimming, clicking, collapsing when space
 * is short, and cloning. The trail's children alternate between crumbs and separators, so crumbs
 * sit at even indexes and the selected index moves in steps of two. When the trail is too wide,
 * its outermost crumbs collapse and the back menu button takes the place of a separator, with a
 * menu that lists the hidden crumbs. That happens during layout, so the tests lay the screen out
 * again after changing a width. A count of action events separates selections made by the user
 * from those made by code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sui/Breadcrumbs.h"
#include "sui/TextLabel.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

// Kept outside the fixture because the listener is a plain function registered with a null data
// pointer; the fixture's constructor sets it back to 0 for each test.
int g_actions = 0;
void countAction(Event&) { ++g_actions; }

class sui_breadcrumbs : public ::testing::Test, public ScreenTest {
protected:
    sui_breadcrumbs()
    {
        g_actions = 0;
        auto crumb = std::make_shared<TextLabel>();
        // With this font a crumb is 10 px wide per character, so "home" takes 40 px; the width
        // sums in the tests below rest on that.
        crumb->setFont(&font);
        crumb->widthUnit = Unit::Content;
        crumb->height = 20;
        crumbTemplate = crumb;
        auto sep = std::make_shared<Widget>();
        sep->width = 10;
        sep->height = 20;
        crumbs->selectedItemTemplate = crumbTemplate;
        crumbs->itemTemplate = crumbTemplate;
        crumbs->separatorTemplate = sep;
        crumbs->rootText = "home";
        crumbs->width = 400;
        crumbs->heightUnit = Unit::Content;  // measured from its crumbs, which runs the overflow check
        crumbs->addListener(EventCode::Action, &countAction, nullptr);
        screen->addChild(crumbs);
    }
    // i counts separators too, so it must be even: the cast holds for crumbs, and a separator is a
    // plain Widget. This is also why texts steps by two.
    std::string text(size_t i) { return static_cast<TextLabel*>(crumbs->children[i].get())->getText(); }
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < crumbs->children.size(); i += 2)
            out.push_back(text(i));
        return out;
    }

    MonoFont font;
    std::shared_ptr<Widget> crumbTemplate;
    std::shared_ptr<Breadcrumbs> crumbs = std::make_shared<Breadcrumbs>();
};

TEST_F(sui_breadcrumbs, goingDeeperReusesOrReplacesTheNextCrumb)
{
    int data = 7;
    // The result tells whether a crumb was made: true for a new one, false when the next crumb
    // already has that text and is only selected.
    EXPECT_TRUE(crumbs->goToSub("A", &data));
    ASSERT_EQ(crumbs->children.size(), 3u);
    EXPECT_EQ(texts(), (std::vector<std::string> { "home", "A" }));
    EXPECT_TRUE(crumbs->innermostSelected());
    EXPECT_EQ(crumbs->selectedCrumb()->userData, &data);
    EXPECT_FALSE(crumbs->selectedCrumb()->touchEnabled);
    EXPECT_FALSE(crumbs->root()->touchEnabled == true && crumbs->selectedIndex() == 0);

    crumbs->goToSub("B", nullptr);
    EXPECT_TRUE(crumbs->back());
    EXPECT_FALSE(crumbs->goToSub("B", nullptr));  // reused, deeper crumbs stay
    // home is at 0, A at 2 and B at 4.
    EXPECT_EQ(crumbs->selectedIndex(), 4u);
    crumbs->back();
    // A is selected again and the next crumb is B, which does not match, so C replaces it.
    EXPECT_TRUE(crumbs->goToSub("C", nullptr));
    EXPECT_EQ(texts(), (std::vector<std::string> { "home", "A", "C" }));
    EXPECT_EQ(g_actions, 0);  // code never reports
}

TEST_F(sui_breadcrumbs, trimmingAndTheEnds)
{
    crumbs->goToSub("A", nullptr);
    crumbs->goToSub("B", nullptr);
    // Removes the selected B and moves the selection to the crumb before it, A at index 2.
    crumbs->trim();
    EXPECT_EQ(texts(), (std::vector<std::string> { "home", "A" }));
    EXPECT_EQ(crumbs->selectedIndex(), 2u);
    crumbs->goToSub("B", nullptr);
    crumbs->back();
    // Here the selected A stays and only what lies deeper goes, which leaves no next crumb.
    crumbs->trimToNext();
    EXPECT_EQ(texts(), (std::vector<std::string> { "home", "A" }));
    EXPECT_EQ(crumbs->nextCrumb(), nullptr);
    crumbs->goToRoot();
    // At the root there is nowhere to go back to, which the result reports as false.
    EXPECT_FALSE(crumbs->back());
    EXPECT_EQ(crumbs->prevCrumb(), nullptr);
    crumbs->reset();
    // The root can't be trimmed: it remains as the only child, and the path is a bare slash.
    crumbs->trim();
    EXPECT_EQ(crumbs->children.size(), 1u);
    EXPECT_EQ(crumbs->getPath(), "/");
}

TEST_F(sui_breadcrumbs, releasingOnACrumbSelectsItOnlyWhenItWasPressed)
{
    crumbs->goToSub("A", nullptr);
    crumbs->goToSub("B", nullptr);
    relayout();
    // Gives a point just inside a child's top left corner. It reads screenPos when called, so the
    // layout has to be done by then.
    auto at = [&](size_t i) {
        return std::pair<int, int>(int(crumbs->children[i]->screenPos.x) + 3, int(crumbs->children[i]->screenPos.y) + 5);
    };
    auto [bx, by] = at(4);
    click(bx, by);  // the selected crumb
    EXPECT_EQ(g_actions, 0);
    auto [ax, ay] = at(2);
    // Presses on B and releases on A. A gets a release without a press of its own, so it must not
    // be selected; the full click after this does select it.
    testkit::pushButton(fixture, *screen, true, bx, by);
    testkit::runFor(fixture, 17, 17);
    testkit::pushMotion(*screen, ax, ay);
    testkit::pushButton(fixture, *screen, false, ax, ay);
    testkit::runFor(fixture, 17, 17);
    EXPECT_EQ(g_actions, 0);
    click(ax, ay);
    EXPECT_EQ(crumbs->selectedIndex(), 2u);
    EXPECT_EQ(g_actions, 1);
}

TEST_F(sui_breadcrumbs, aPathTooWideCollapsesBehindTheBackMenu)
{
    auto button = std::make_shared<Widget>();
    button->width = 10;
    button->height = 20;
    // The trail is the listener's data, which is how the handler knows whose menu to open.
    button->addListener(EventCode::Press, &Breadcrumbs::onBackMenuButtonPressed, crumbs.get());
    crumbs->backMenuButton = button;
    crumbs->width = 100;
    crumbs->rootText = "home";
    for (const char* t : { "abcd", "efgh", "ijkl" })
        crumbs->goToSub(t, nullptr);
    relayout();
    // home(40) | abcd(40) | efgh(40) | ijkl(40), 100 px wide: home and abcd collapse with their separators.
    EXPECT_EQ(crumbs->children[0]->visibility, Collapsed);
    EXPECT_EQ(crumbs->children[2]->visibility, Collapsed);
    // The button stands where the separator after abcd was. The whole trail needs 4 * 40 + 3 * 10
    // = 190 px; what shows now is the button 10, efgh 40, a separator 10 and ijkl 40, which fills
    // the 100 px exactly.
    EXPECT_EQ(crumbs->children[3], button);
    EXPECT_EQ(crumbs->children[4]->visibility, Visible);
    TouchEvent press(EventCode::Press, 0, 0, 0, nullptr, 1);
    button->dispatch(press, Event::AtTarget);
    ASSERT_TRUE(crumbs->backMenu);
    std::vector<std::string> ids;
    // Each item is named after the child index of the crumb it stands for: 2 is abcd and 0 is
    // home.
    for (auto& item : crumbs->backMenu->getItems())
        ids.push_back(item->getName());
    EXPECT_EQ(ids, (std::vector<std::string> { "2", "0" }));  // innermost first
    crumbs->chooseFromBackMenu("2");
    // Choosing from the menu counts as the user's selection, so unlike goToSub it reports an
    // action.
    EXPECT_EQ(crumbs->selectedIndex(), 2u);
    EXPECT_EQ(g_actions, 1);
    // An index beyond the children and a name that is not a number are both ignored, with no
    // action reported.
    crumbs->chooseFromBackMenu("99");
    crumbs->chooseFromBackMenu("x");
    EXPECT_EQ(g_actions, 1);

    crumbs->width = 400;  // fits again: the button turns back into a separator
    relayout();
    EXPECT_EQ(std::find(crumbs->children.begin(), crumbs->children.end(), button), crumbs->children.end());
    for (auto& c : crumbs->children)
        EXPECT_EQ(c->visibility, Visible);
}

TEST_F(sui_breadcrumbs, aCopyHasItsOwnBackMenuButton)
{
    auto button = std::make_shared<Widget>();
    // The listener's data points at the original trail, so a clone has to redirect it to itself; a
    // button that kept the old pointer would open the menu of the wrong trail. The same holds for
    // the listeners of the copied crumbs.
    button->addListener(EventCode::Press, &Breadcrumbs::onBackMenuButtonPressed, crumbs.get());
    crumbs->backMenuButton = button;
    crumbs->goToSub("A", nullptr);
    auto copy = std::dynamic_pointer_cast<Breadcrumbs>(crumbs->clone());
    ASSERT_TRUE(copy && copy->backMenuButton);
    EXPECT_NE(copy->backMenuButton, button);
    EXPECT_EQ(copy->backMenuButton->getEventDispatcher()->records.front().data, copy.get());
    // The selection has to move to the copy's own A at index 2, not stay on the original's crumb.
    EXPECT_EQ(copy->selectedCrumb(), copy->children[2]);
    EXPECT_EQ(copy->children[2]->getEventDispatcher()->records.front().data, copy.get());
}

}  // namespace

// The library page's row gives its crumbs a share of the width the buttons beside them leave: the
// trail fits whatever width the row is given, however it is given, and the selected crumb (where
// the user is) always shows whole inside the row.
TEST_F(sui_breadcrumbs, theTrailFitsTheWidthItsRowGivesIt)
{
    // Each case reaches 100 px by its own route in a 400 px row: the weight takes what the 300 px
    // of buttons leave, the percentage is 0.25 * 400, and the length is 100 as it stands.
    const struct Case {
        const char* what;
        Unit widthUnit;
        float width;
        Unit heightUnit;
        bool separators;
    } cases[] = {
        { "a share of the row", Unit::Weight, 1.0f, Unit::Px, true },
        { "a part of the row", Unit::Percent, 0.25f, Unit::Px, true },
        { "a length, as high as its crumbs", Unit::Px, 100.0f, Unit::Content, true },
        { "a trail whose separators are bare gaps", Unit::Weight, 1.0f, Unit::Px, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the fixture's trail, or the row of the case before, off the screen so that only
        // this case's row is laid out.
        screen->removeChildren();
        auto row = std::make_shared<Container>();
        row->layout = Horizontal;
        row->width = 1;
        row->widthUnit = Unit::Weight;
        row->height = 1;
        row->heightUnit = Unit::Content;
        auto buttons = std::make_shared<Widget>();  // the page's other buttons
        buttons->width = 300;
        buttons->height = 20;
        auto trail = std::make_shared<Breadcrumbs>();
        trail->selectedItemTemplate = trail->itemTemplate = crumbTemplate;
        trail->separatorTemplate = c.separators ? crumbs->separatorTemplate : nullptr;
        trail->rootText = "home";
        trail->width = c.width;
        trail->widthUnit = c.widthUnit;
        trail->height = 20;
        trail->heightUnit = c.heightUnit;
        auto button = std::make_shared<Widget>();
        button->width = 10;
        button->height = 20;
        trail->backMenuButton = button;
        row->addChild(buttons);
        row->addChild(trail);
        screen->addChild(row);
        for (const char* t : { "abcd", "efgh", "ijkl" })
            trail->goToSub(t, nullptr);
        relayout();
        // home(40) | abcd(40) | efgh(40) | ijkl(40) in 100 px.
        ASSERT_EQ(trail->size.x, 100.0f);
        // Held by reference, so the check after the second layout reads the crumb's new position.
        const Widget& last = *trail->selectedCrumb();
        EXPECT_EQ(last.visibility, Visible);
        EXPECT_EQ(static_cast<TextLabel const&>(last).getText(), "ijkl");
        EXPECT_GE(last.pos.x, trail->pos.x);
        EXPECT_LE(last.pos.x + last.size.x, trail->pos.x + trail->size.x);
        EXPECT_EQ(trail->children[0]->visibility, Collapsed);
        ASSERT_NE(std::find(trail->children.begin(), trail->children.end(), button), trail->children.end());

        // A click on the button opens the menu of the hidden crumbs, and the press that opened it
        // does not close it again.
        button->addListener(EventCode::Press, &Breadcrumbs::onBackMenuButtonPressed, trail.get());
        // 5 and 10 px in is the middle of the 10 by 20 button.
        click(int(button->screenPos.x) + 5, int(button->screenPos.y) + 10);
        ASSERT_TRUE(trail->backMenu);
        // The two hidden crumbs, home and abcd.
        EXPECT_EQ(trail->backMenu->getItems().size(), 2u);
        EXPECT_TRUE(engine().popup) << "the back menu did not stay open";
        // Closes the menu, so that it is not left open for the layouts that follow or for the next
        // case.
        engine().hidePopup();

        // Laid out again at the same width, it stays as it is (the collapsed crumbs keep their
        // widths for the count).
        relayout();
        EXPECT_EQ(trail->children[0]->visibility, Collapsed);
        EXPECT_LE(last.pos.x + last.size.x, trail->pos.x + trail->size.x);
        // A second layout must not put the button in again.
        EXPECT_EQ(std::count(trail->children.begin(), trail->children.end(), button), 1);

        // Room for the whole trail: every crumb shows again, and the button is gone.
        buttons->width = 0;
        // The percentage and the length are widened to the full 400 px. The weight needs no
        // change, as it takes up what the buttons gave away; with separators the trail needs 190
        // px.
        trail->width = c.widthUnit == Unit::Percent ? 1.0f : c.widthUnit == Unit::Px ? 400.0f : c.width;
        relayout();
        EXPECT_EQ(std::find(trail->children.begin(), trail->children.end(), button), trail->children.end());
        for (auto& child : trail->children)
            EXPECT_EQ(child->visibility, Visible);
        // The pointer difference is the case's index, which gives each screenshot its own file
        // name.
        EXPECT_TRUE(sui::testkit::screenshot(
            *screen, sui::testkit::outputDir("sui_breadcrumbs") + "/trail_fits_" + std::to_string(&c - cases) + ".png"));
    }
}
