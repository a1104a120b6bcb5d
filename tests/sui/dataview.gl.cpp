// The virtualised data view on a real (offscreen) screen: widgets only for the rows drawn, the
// grid's columns, the empty content, keyboard moves of the highlight with and without one, and
// the scrolling that brings the highlighted row into view.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "sui/DataView.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;

namespace {

// Items are plain numbers; each new item widget records which item it was made for.
class NumberView : public DataView<int> {
public:
    void initChild(Widget* item, int value, int index) override
    {
        item->userData = reinterpret_cast<void*>(static_cast<intptr_t>(index));
        made.push_back(value);
    }
    void onVisibleRowsChanged() override { ++rangeChanges; }
    void onHighlightedItemChanged() override { ++highlightChanges; }

    int widgetCount() const
    {
        return static_cast<int>(std::count_if(children.begin(), children.end(), [](const auto& c) { return c != nullptr; }));
    }

    std::vector<int> made;
    int rangeChanges { 0 };
    int highlightChanges { 0 };
};

std::shared_ptr<Container> cell(float w, float h)
{
    auto c = std::make_shared<Container>();
    c->width = w;
    c->height = h;
    c->backgroundColor = CIwColour(31, 160, 252, 255);
    return c;
}

struct ViewOnScreen : widgetkit::ScreenTest {
    // A 400 x 300 view of 100 numbers in cells of 100 x 50: four columns, six rows in view.
    explicit ViewOnScreen(int count = 100, float viewWidth = 400.0f)
    {
        view = std::make_shared<NumberView>();
        view->width = viewWidth;
        view->height = 300.0f;
        view->gridItemTemplate = cell(100.0f, 50.0f);
        view->listItemTemplate = cell(380.0f, 30.0f);
        auto empty = std::make_shared<Container>();
        empty->name = "empty";
        empty->width = 200.0f;
        empty->height = 40.0f;
        view->emptyContent = empty;
        screen->addChild(view);
        std::vector<int> numbers(static_cast<size_t>(count));
        std::iota(numbers.begin(), numbers.end(), 0);
        view->setItems(numbers.begin(), numbers.end());
        relayout();
    }

    int press(SDL_Keycode key)
    {
        KeyboardEvent event(EventCode::KeyDown, key, 0, false);
        view->onKeyDown(event);
        relayout();
        return view->highlighted;
    }

    std::shared_ptr<NumberView> view;
};

}  // namespace

TEST(SuiDataView, makesWidgetsOnlyForTheRowsInView)
{
    ViewOnScreen s;
    EXPECT_EQ(s.view->columns, 4);
    EXPECT_EQ(s.view->children.size(), 100u) << "one slot per item";
    EXPECT_EQ(s.view->firstVisible, 0);
    // Six whole rows and the partly hidden seventh.
    EXPECT_EQ(s.view->endVisible, 28);
    EXPECT_EQ(s.view->widgetCount(), 28);
    EXPECT_EQ(s.view->made.size(), 28u);
    // The cells of the second row start one row height lower, four per row.
    auto* first = s.view->children[0].get();
    auto* fifth = s.view->children[4].get();
    EXPECT_FLOAT_EQ(fifth->pos.y - first->pos.y, 50.0f);
    EXPECT_FLOAT_EQ(fifth->pos.x, first->pos.x);
    EXPECT_FLOAT_EQ(s.view->children[1]->pos.x - first->pos.x, 100.0f);
    EXPECT_FLOAT_EQ(s.view->scrollMin.y, 300.0f - 25 * 50.0f);
}

TEST(SuiDataView, aViewNarrowerThanOneCellStillHasOneColumn)
{
    ViewOnScreen s(10, 60.0f);
    EXPECT_EQ(s.view->columns, 1);
    EXPECT_FLOAT_EQ(s.view->centringOffset, 0.0f);
}

TEST(SuiDataView, aWideViewCentresItsGrid)
{
    ViewOnScreen s(10, 450.0f);
    EXPECT_EQ(s.view->columns, 4);
    EXPECT_FLOAT_EQ(s.view->centringOffset, 25.0f);
}

TEST(SuiDataView, withoutItemsTheEmptyContentIsTheOnlyChild)
{
    ViewOnScreen s(0);
    ASSERT_EQ(s.view->children.size(), 1u);
    EXPECT_EQ(s.view->children[0]->name, "empty");
    EXPECT_NE(s.view->children[0], s.view->emptyContent) << "a clone, not the template";
    EXPECT_EQ(s.view->itemTemplate, nullptr);
    EXPECT_EQ(s.press(SDLK_DOWN), -1) << "keys do nothing without items";
}

// From no highlighted item, each key moves from index 0; Home and End go to the ends.
TEST(SuiDataView, keysWithoutAHighlightedItemStartFromTheFirst)
{
    struct Case {
        SDL_Keycode key;
        int expected;
    };
    const Case cases[] = {
        { SDLK_HOME, 0 }, { SDLK_END, 99 }, { SDLK_RIGHT, 1 }, { SDLK_DOWN, 4 }, { SDLK_LEFT, 0 }, { SDLK_UP, 0 },
        { SDLK_PAGEDOWN, 24 }, { SDLK_PAGEUP, 0 },
    };
    for (const Case& c : cases) {
        ViewOnScreen s;
        ASSERT_EQ(s.view->highlighted, -1);
        EXPECT_EQ(s.press(c.key), c.expected) << SDL_GetKeyName(c.key);
    }
}

TEST(SuiDataView, keysWithAHighlightedItemMoveAndStopAtTheEnds)
{
    ViewOnScreen s;
    EXPECT_EQ(s.press(SDLK_END), 99);
    EXPECT_EQ(s.view->highlightChanges, 1);
    EXPECT_EQ(s.press(SDLK_RIGHT), 99) << "clamped at the last item";
    EXPECT_EQ(s.view->highlightChanges, 1) << "no change, no report";
    EXPECT_EQ(s.press(SDLK_UP), 95);
    EXPECT_EQ(s.press(SDLK_HOME), 0);
    EXPECT_EQ(s.press(SDLK_LEFT), 0);
    EXPECT_EQ(s.press(SDLK_a), 0) << "other keys do nothing";
}

TEST(SuiDataView, theHighlightedRowIsScrolledToTheNearerEdge)
{
    ViewOnScreen s;
    // End: the last row becomes the bottom row.
    s.press(SDLK_END);
    EXPECT_FLOAT_EQ(s.view->scroll.y, s.view->scrollMin.y);
    EXPECT_EQ(s.view->endVisible, 100);
    EXPECT_NE(s.view->children[99], nullptr) << "the highlighted row was made";
    // Up by one row stays in view: no scrolling.
    const float bottom = s.view->scroll.y;
    s.press(SDLK_UP);
    EXPECT_FLOAT_EQ(s.view->scroll.y, bottom);
    // Home: the first row becomes the top row.
    s.press(SDLK_HOME);
    EXPECT_FLOAT_EQ(s.view->scroll.y, 0.0f);
    EXPECT_EQ(s.view->firstVisible, 0);
}

TEST(SuiDataView, scrollingMakesTheNewRowsAndHidesTheOldOnes)
{
    ViewOnScreen s;
    const int changes = s.view->rangeChanges;
    s.view->setScrollY(-500.0f);
    s.relayout();
    EXPECT_EQ(s.view->firstVisible, 40);
    EXPECT_GT(s.view->rangeChanges, changes);
    EXPECT_EQ(s.view->children[0]->visibility, Hidden) << "a row out of view no longer takes the pointer";
    EXPECT_EQ(s.view->children[40]->visibility, Visible);
    EXPECT_EQ(s.view->children[30], nullptr) << "rows scrolled past were never drawn";
}

TEST(SuiDataView, switchingToTheListStartsANewListingOfOneColumn)
{
    ViewOnScreen s;
    s.view->setGridMode(false);
    s.relayout();
    EXPECT_EQ(s.view->columns, 1);
    EXPECT_EQ(s.view->layout, Vertical);
    EXPECT_EQ(s.view->endVisible, 11);
    EXPECT_EQ(s.view->widgetCount(), 11);
    EXPECT_EQ(s.press(SDLK_DOWN), 1);
}

TEST(SuiDataView, aResizeLaysOutTheVisibleRowsAgain)
{
    ViewOnScreen s;
    s.view->width = 200.0f;
    s.relayout();
    EXPECT_EQ(s.view->columns, 2);
    EXPECT_FLOAT_EQ(s.view->children[2]->pos.y - s.view->children[0]->pos.y, 50.0f) << "item 2 starts the second row";
    EXPECT_FALSE(s.view->relayout);
}

TEST(SuiDataView, aReleaseGivesTheViewTheKeyboard)
{
    ViewOnScreen s;
    s.click(50, 25);
    EXPECT_EQ(s.screen->focusWidget, s.view);
    s.key(SDLK_RIGHT);
    EXPECT_EQ(s.view->highlighted, 1);
}
