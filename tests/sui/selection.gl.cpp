/*
 * Drives selection lists, list boxes and drop-downs with real pointer and key events and checks
 * which item is chosen and how often the action is reported. Part of the tests build their widgets
 * by hand, the last ones load them from a JSON fixture. A counter shared by the tests records the
 * actions. Positions come from the layout, so a test lays the screen out before it aims the
 * pointer at a widget.
 */
#include <gtest/gtest.h>

#include "sui/DropDown.h"
#include "sui/Overlay.h"
#include "sui/SelectionList.h"
#include "sui/SuiFile.h"
#include "sui/TextLabel.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

// Global because the listener is a plain function with no access to the test object. The
// sui_selection constructor sets it back to 0 for its tests.
int g_selectionActions = 0;
void selectionCountAction(Event&) { ++g_selectionActions; }

class sui_selection : public ::testing::Test, public ScreenTest {
protected:
    sui_selection() { g_selectionActions = 0; }

    // The 20 px height matters to later tests, which work out scroll positions from it.
    std::shared_ptr<TextLabel> labelTemplate()
    {
        auto t = std::make_shared<TextLabel>();
        t->setFont(&font);
        t->width = 120;
        t->height = 20;
        return t;
    }
    // The template and the simpleItems flag are set before the items are added. With both units at
    // Content the list takes its size from its three items, named a, b and c.
    std::shared_ptr<SelectionList> list(Container& into)
    {
        auto l = std::make_shared<SelectionList>();
        l->itemTemplate = labelTemplate();
        l->simpleItems = true;
        l->widthUnit = l->heightUnit = Unit::Content;
        l->addListener(EventCode::Action, &selectionCountAction, nullptr);
        into.addChild(l);
        for (const char* n : { "a", "b", "c" })
            l->addItem(n, n, false, nullptr);
        return l;
    }
    // Gives a point in screen coordinates, which hold good only after a layout; call relayout()
    // first when widgets were added or a pop-up has just opened.
    CIwFVec2 centre(const Widget& w) { return CIwFVec2(w.screenPos.x + w.size.x / 2, w.screenPos.y + w.size.y / 2); }
    // Presses on one widget and lets go on another. The engine runs a frame after the press, so
    // the press is dealt with before the pointer moves on.
    void drag(const Widget& from, const Widget& to)
    {
        CIwFVec2 a = centre(from), b = centre(to);
        testkit::pushButton(fixture, *screen, true, int(a.x), int(a.y));
        testkit::runFor(fixture, 17, 17);
        testkit::pushMotion(*screen, int(b.x), int(b.y));
        testkit::pushButton(fixture, *screen, false, int(b.x), int(b.y));
        testkit::runFor(fixture, 17, 17);
    }

    MonoFont font;
};

TEST_F(sui_selection, simpleItemsAreChosenByAReleaseOnThePressedItem)
{
    auto l = list(*screen);
    relayout();
    CIwFVec2 b = centre(*l->children[1]);
    click(int(b.x), int(b.y));
    EXPECT_STREQ(l->getSelectItemName(), "b");
    EXPECT_EQ(g_selectionActions, 1);
    click(int(b.x), int(b.y));  // the selected item again: nothing
    EXPECT_EQ(g_selectionActions, 1);
    // Pressed on a and released on c: neither is chosen, b stays selected and no action is
    // reported.
    drag(*l->children[0], *l->children[2]);
    EXPECT_STREQ(l->getSelectItemName(), "b");
    EXPECT_EQ(g_selectionActions, 1);
}

TEST_F(sui_selection, acceptReleaseChoosesWhereThePressWasDraggedTo)
{
    auto l = list(*screen);
    auto outside = labelTemplate();
    screen->addChild(outside);
    relayout();
    // The press lands on a label outside the list, so the list has no pressed item of its own when
    // the release arrives.
    CIwFVec2 a = centre(*outside), c = centre(*l->children[2]);
    testkit::pushButton(fixture, *screen, true, int(a.x), int(a.y));
    testkit::runFor(fixture, 17, 17);
    l->acceptRelease = true;  // what a drop-down does as it opens its list
    testkit::pushMotion(*screen, int(c.x), int(c.y));
    testkit::pushButton(fixture, *screen, false, int(c.x), int(c.y));
    testkit::runFor(fixture, 17, 17);
    EXPECT_STREQ(l->getSelectItemName(), "c");
    EXPECT_EQ(g_selectionActions, 1);
    // The flag serves for one release and is cleared by it.
    EXPECT_FALSE(l->acceptRelease);
}

TEST_F(sui_selection, selectingByNameAndCloning)
{
    auto l = list(*screen);
    EXPECT_TRUE(l->selectItem("c", false));
    EXPECT_EQ(g_selectionActions, 0);  // code selections report nothing
    auto copy = std::dynamic_pointer_cast<SelectionList>(l->clone());
    ASSERT_TRUE(copy);
    // The copy's selection must be its own third child, not the item of the list it was cloned
    // from.
    EXPECT_EQ(copy->selectedItem, copy->children[2]);
    // An unknown name returns false and also clears the selection that was there. A null name
    // clears it too, but counts as success.
    EXPECT_FALSE(l->selectItem("nope", false));
    EXPECT_STREQ(l->getSelectItemName(), "");
    EXPECT_TRUE(l->selectItem("b", false));
    EXPECT_TRUE(l->selectItem(nullptr, false));
    EXPECT_STREQ(l->getSelectItemName(), "");
}

// Makes one table row with a cell for each width; the unit applies to the widths alone.
std::shared_ptr<Container> row(std::initializer_list<float> widths, Unit unit)
{
    auto r = std::make_shared<Container>();
    r->layout = Horizontal;
    for (float w : widths) {
        auto cell = std::make_shared<Widget>();
        cell->width = w;
        cell->widthUnit = unit;
        r->addChild(cell);
    }
    return r;
}

TEST_F(sui_selection, listBoxNamesRowsAndSelectsTheFirstOnEveryOpening)
{
    auto box = std::make_shared<ListBox>();
    auto headers = std::make_shared<Container>();
    // The box is given its parts by name, headers here and row_holder below, and they are in place
    // before the first Opening event.
    headers->name = "headers";
    auto holder = std::make_shared<Container>();
    holder->name = "row_holder";
    box->addChild(headers);
    box->addChild(holder);
    // The two header widths are plain numbers to be copied to the cells. Rows have three cells, so
    // the third has no header.
    for (float w : { 50.0f, 0.3f }) {
        auto h = std::make_shared<Widget>();
        h->width = w;
        h->widthUnit = Unit::Percent;
        box->addHeaderChild(h);
    }
    for (int i = 0; i < 3; ++i)
        box->addBodyChild(row({ 10, 20, 30 }, Unit::Px));
    // Rows are named by their index, counted from 0.
    EXPECT_EQ(box->bodyChildren[2]->name, "2");
    // The second round starts with row 2 selected, which shows that Opening puts the choice back
    // to row 0 and does not merely fill an empty one.
    for (int opening = 0; opening < 2; ++opening) {
        Event e(EventCode::Opening);
        box->dispatchToBranch(e);
        EXPECT_STREQ(box->getSelectItemName(), "0");
        box->selectItem("2");
    }
    // By now the Opening event has put the body rows into the holder, so the second child is row
    // 1.
    auto* cells = static_cast<Container*>(holder->children[1].get());
    EXPECT_FLOAT_EQ(cells->children[0]->width, 50.0f);
    EXPECT_EQ(cells->children[0]->widthUnit, Unit::Px);  // the cell keeps its own unit
    EXPECT_FLOAT_EQ(cells->children[1]->width, 0.3f);
    EXPECT_FLOAT_EQ(cells->children[2]->width, 30.0f);  // beyond the headers: unchanged
    EXPECT_EQ(box->findRowByName("9"), nullptr);
}

class sui_selection_drop_down : public sui_selection {
protected:
    // Builds a drop-down from its parts: a holder named selectedItem for the chosen item, and an
    // overlay with a list named popupList. A listHeight of 0 lets the list grow with its items; a
    // larger one fixes its height in pixels and makes it scroll vertically.
    std::shared_ptr<DropDown> dropDown(int selectedIndex, std::vector<std::string> items = { "one", "two", "three" },
        float listHeight = 0)
    {
        auto d = std::make_shared<DropDown>();
        d->width = 120;
        d->height = 20;
        auto holder = std::make_shared<Container>();
        holder->name = "selectedItem";
        holder->width = 120;
        holder->height = 20;
        // Calls Container's addChild() by name, so that the holder is added as a plain child
        // whatever DropDown itself does with children. The list goes into the overlay in the same
        // way.
        d->Container::addChild(holder);
        auto popup = std::make_shared<Overlay>();
        popup->gravity = End;  // below the drop-down
        auto l = std::make_shared<SelectionList>();
        l->name = "popupList";
        l->itemTemplate = labelTemplate();
        l->simpleItems = true;
        l->widthUnit = l->heightUnit = Unit::Content;
        if (listHeight > 0) {
            l->heightUnit = Unit::Px;
            l->height = listHeight;
            l->setScrollable(false, true);
        }
        l->addListener(EventCode::Action, &selectionCountAction, nullptr);
        popup->Container::addChild(l);
        d->popupTemplate = popup;
        d->items = std::move(items);
        d->selectedItemIndex = selectedIndex;
        screen->addChild(d);
        // Sent once the parts, the items and the index are all set, because the tests rely on
        // popupList and the shown item being ready after it.
        Event opening(EventCode::Opening);
        d->dispatchToBranch(opening);
        relayout();
        return d;
    }
    // An empty text means that nothing is shown as chosen, and a question mark means that the
    // shown item is not a label.
    std::string shown(DropDown& d)
    {
        if (!d.selectedItemHolder || d.selectedItemHolder->children.empty())
            return "";
        auto* label = dynamic_cast<TextLabel*>(d.selectedItemHolder->children[0].get());
        return label ? label->getText() : "?";
    }
};

TEST_F(sui_selection_drop_down, showsTheInitialItemAndCopiesTheChosenOne)
{
    auto d = dropDown(1);
    EXPECT_EQ(shown(*d), "two");
    EXPECT_EQ(d->selectedItemHolder->children[0]->name, "selected");
    CIwFVec2 at = centre(*d);
    click(int(at.x), int(at.y));
    ASSERT_TRUE(d->popupTemplate->parent);  // showing
    // The list has just appeared, so its rows need a layout before one can be aimed at.
    relayout();
    auto& third = d->popupList->children[2];
    CIwFVec2 c = centre(*third);
    click(int(c.x), int(c.y));
    EXPECT_EQ(shown(*d), "three");
    // The pop-up has a parent while it is showing and none once it is closed; the tests below use
    // this as their sign of open or closed.
    EXPECT_FALSE(d->popupTemplate->parent);
    EXPECT_EQ(g_selectionActions, 1);
}

TEST_F(sui_selection_drop_down, pressingTheOpenDropDownClosesItAndSecondaryPressDoesNothing)
{
    auto d = dropDown(0);
    CIwFVec2 at = centre(*d);
    // The secondary button comes first, while the pop-up is closed, so a pop-up opened by it would
    // show at once. The two primary clicks then open and close it, with the choice unchanged.
    click(int(at.x), int(at.y), SDL_BUTTON_RIGHT);
    EXPECT_FALSE(d->popupTemplate->parent);
    click(int(at.x), int(at.y));
    EXPECT_TRUE(d->popupTemplate->parent);
    click(int(at.x), int(at.y));
    EXPECT_FALSE(d->popupTemplate->parent);
    EXPECT_EQ(shown(*d), "one");
}

// A list closed with Escape leaves every look as the resting pointer has it, as a move would: the
// row the pointer rested on is plain again, and what lies under the pointer once the list has
// gone wears its hover look; once the pointer moves off, the field is plain again.
TEST_F(sui_selection_drop_down, escapeLeavesTheLooksTheRestingPointerGives)
{
    constexpr CIwColour kPlain { 250, 250, 250, 255 }, kOver { 200, 60, 60, 255 };
    auto look = [](CIwColour c) {
        auto w = std::make_shared<Widget>();
        w->backgroundColor = c;
        return w;
    };
    // Gives a widget a normal and a hover look that cannot be mistaken for each other. The widget
    // takes ownership of the new Styles, and its current colour is set to match the normal look it
    // starts in.
    auto giveLooks = [&](Widget& w) {
        auto* styles = new Widget::Styles;
        styles->normal = look(kPlain);
        styles->over = look(kOver);
        w.styles.reset(styles);
        w.backgroundColor = kPlain;
    };
    auto d = dropDown(0);
    giveLooks(*d);
    // The rows exist before the list is first shown, so they can be styled here.
    for (const auto& row : d->popupList->children)
        giveLooks(*row);
    auto other = std::make_shared<Widget>();
    other->width = 120;
    other->height = 20;
    giveLooks(*other);
    screen->addChild(other);
    relayout();
    const auto move = [&](const Widget& w) {
        const CIwFVec2 at = centre(w);
        testkit::pushMotion(*screen, int(at.x), int(at.y));
        testkit::runFor(fixture, 17, 17);
    };

    // Opened, the pointer on its second row, the list closed with Escape.
    move(*d);
    click(int(centre(*d).x), int(centre(*d).y));
    ASSERT_TRUE(d->popupTemplate->parent);
    relayout();
    Widget& row = *d->popupList->children[1];
    move(row);
    ASSERT_EQ(row.backgroundColor, kOver);
    // Kept from before the list closes, to ask afterwards what lies at the spot where the pointer
    // still rests.
    const CIwFVec2 rowAt = centre(row);
    // No pointer motion follows the key, so the looks have to be put right by the closing itself.
    key(SDLK_ESCAPE);
    ASSERT_FALSE(d->popupTemplate->parent);
    EXPECT_EQ(row.backgroundColor, kPlain) << "the row of the gone list keeps its hover look";
    EXPECT_EQ(d->backgroundColor, kPlain);
    // What lay under the list is under the pointer now.
    const bool overOther = other->hitTest(int(rowAt.x), int(rowAt.y));
    // Whether the other widget lies at that spot depends on the layout, so the expected look
    // follows from a hit test.
    EXPECT_EQ(other->backgroundColor, overOther ? kOver : kPlain);

    // Opened again and closed with the pointer resting on the field: its hover look while the
    // pointer is on it, none once it has gone.
    move(*d);
    click(int(centre(*d).x), int(centre(*d).y));
    ASSERT_TRUE(d->popupTemplate->parent);
    key(SDLK_ESCAPE);
    EXPECT_EQ(d->backgroundColor, kOver);
    move(*other);
    EXPECT_EQ(d->backgroundColor, kPlain) << "the field keeps its hover look";
    EXPECT_EQ(other->backgroundColor, kOver);
    for (const auto& r : d->popupList->children)
        EXPECT_EQ(r->backgroundColor, kPlain) << r->name;
}

TEST_F(sui_selection_drop_down, anIndexOutsideTheItemsSelectsNothing)
{
    // With three items the last valid index is 2, so 3 is the first one past the end. In these
    // cases both the field and the list must come up without a choice.
    for (int index : { 3, -1, 100 }) {
        auto d = dropDown(index);
        EXPECT_EQ(shown(*d), "") << index;
        EXPECT_STREQ(d->popupList->getSelectItemName(), "");
    }
}

TEST_F(sui_selection_drop_down, pressesOnItsScrollBarKeepThePopupOpen)
{
    auto d = dropDown(0);
    auto bar = std::make_shared<Container>();
    bar->name = "scrollBar";
    bar->width = 8;
    bar->height = 40;
    auto thumb = std::make_shared<Widget>();
    thumb->width = 8;
    thumb->height = 40;
    bar->addChild(thumb);
    // Here Overlay's own addChild() is used, unlike for the list, and the pointer type has to be
    // cast to reach it.
    static_cast<Overlay*>(d->popupTemplate.get())->addChild(bar);
    CIwFVec2 at = centre(*d);
    click(int(at.x), int(at.y));
    relayout();
    CIwFVec2 t = centre(*thumb);
    // The thumb is inside the pop-up but is not an item: the click must neither close the pop-up
    // nor change the choice.
    click(int(t.x), int(t.y));
    EXPECT_TRUE(d->popupTemplate->parent);
    EXPECT_EQ(shown(*d), "one");
}

TEST_F(sui_selection_drop_down, aLongListOpensAtItsChoice)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("font " + std::to_string(i));
    struct Case {
        int chosen;
        float scroll;  // where the list stands once open: 20-px items in a 100-px list
    };
    // The choice sits in the middle, as far as the list scrolls.
    for (const Case& c : { Case { 30, -560.0f }, Case { 0, 0.0f }, Case { 1, 0.0f }, Case { 39, -700.0f } }) {
        auto d = dropDown(c.chosen, names, 100);
        CIwFVec2 at = centre(*d);
        click(int(at.x), int(at.y));
        ASSERT_TRUE(d->popupTemplate->parent);
        relayout();
        SelectionList& list = *d->popupList;
        EXPECT_FLOAT_EQ(list.scroll.y, c.scroll) << c.chosen;
        Widget& item = *list.selectedItem;
        // Adding the scroll to the item's position makes it comparable with the list's own top and
        // bottom edges.
        const float top = item.pos.y + list.scroll.y;
        EXPECT_GE(top, list.pos.y) << c.chosen;
        EXPECT_LE(top + item.size.y, list.pos.y + list.size.y) << c.chosen;
        // Scrolled away by hand and closed, the list opens at its choice again.
        list.setScrollY(0);
        click(int(at.x), int(at.y));
        ASSERT_FALSE(d->popupTemplate->parent);
        click(int(at.x), int(at.y));
        relayout();
        EXPECT_FLOAT_EQ(list.scroll.y, c.scroll) << c.chosen << " reopened";
        // Closes the pop-up before its drop-down is removed, so the next case begins with a screen
        // that has neither.
        click(int(at.x), int(at.y));
        screen->removeChild(d.get());
    }
}

// A pop-up is placed to fit its window, as desktops place them: below its drop-down where it
// fits, else above it where it fits, else on the roomier side, shortened, its list scrolling;
// never past the window's edge and never over the field it belongs to.
TEST_F(sui_selection_drop_down, aPopupFitsItsWindowBelowOrAboveItsField)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("font " + std::to_string(i));
    struct Case {
        const char* what;
        float fieldTop;  // in the 300-px window
        float listHeight;
        bool below;
        bool shortened;
    };
    // The field is 20 px high in a window of 300. At 20 it leaves 260 below, enough for 200. At
    // 250 it leaves 30 below but 250 above. At 100 it leaves 180 below and 100 above, both less
    // than 260, so the pop-up goes below. At 200 it leaves 80 below and 200 above, so it goes
    // above.
    for (const Case& c : {
             Case { "room below", 20, 200, true, false },
             Case { "near the bottom: above", 250, 200, false, false },
             Case { "room on neither side: the roomier one, shortened", 100, 260, true, true },
             Case { "room on neither side, more above", 200, 260, false, true },
         }) {
        SCOPED_TRACE(c.what);
        // The spacer above pushes the field down to the height the case asks for, and the
        // assertion on its position makes sure that it did.
        auto spacer = std::make_shared<Widget>();
        spacer->height = c.fieldTop;
        spacer->width = 10;
        screen->addChild(spacer);
        auto d = dropDown(30, names, c.listHeight);
        ASSERT_FLOAT_EQ(d->pos.y, c.fieldTop);
        CIwFVec2 at = centre(*d);
        click(int(at.x), int(at.y));
        ASSERT_TRUE(d->popupTemplate->parent);
        relayout();
        const Widget& popup = *d->popupTemplate;
        EXPECT_GE(popup.pos.y, 0.0f);
        EXPECT_LE(popup.pos.y + popup.size.y, 300.0f) << "inside the window";
        if (c.below)
            EXPECT_GE(popup.pos.y, d->pos.y + d->size.y) << "below the field";
        else
            EXPECT_LE(popup.pos.y + popup.size.y, d->pos.y) << "above the field";
        if (c.shortened)
            EXPECT_LT(popup.size.y, c.listHeight);
        else
            EXPECT_FLOAT_EQ(popup.size.y, c.listHeight);
        // The list within shows its choice, wherever the pop-up went.
        SelectionList& list = *d->popupList;
        ASSERT_TRUE(list.selectedItem);
        const float top = list.selectedItem->pos.y + list.scroll.y;
        EXPECT_GE(top, list.pos.y);
        // Half a pixel is allowed here and below for rounding in the layout.
        EXPECT_LE(top + list.selectedItem->size.y, list.pos.y + list.size.y + 0.5f);
        EXPECT_LE(list.pos.y + list.size.y, popup.pos.y + popup.size.y + 0.5f) << "the list stays in its pop-up";
        click(int(at.x), int(at.y));
        screen->removeChild(d.get());
        // The spacer goes too, or the next field would start lower than its case says.
        screen->removeChild(spacer.get());
    }
}

TEST_F(sui_selection_drop_down, aCloneGetsAPopupOfItsOwn)
{
    auto d = dropDown(2);
    auto copy = std::dynamic_pointer_cast<DropDown>(d->clone());
    ASSERT_TRUE(copy && copy->popupTemplate);
    EXPECT_NE(copy->popupTemplate, d->popupTemplate);
    // Listeners on the copied pop-up must not carry the original drop-down as their data, or a
    // choice made in the copy would be reported to the original.
    for (auto& r : copy->popupTemplate->getEventDispatcher()->records)
        EXPECT_NE(r.data, d.get());
}

class sui_selection_template_list : public ::testing::Test, public ScreenTest {
protected:
    // Takes the window from the file and makes it the inherited screen, so that the shared helpers
    // work on it. The focus event is sent before the first frames run.
    sui_selection_template_list()
    {
        const std::string path = t3dtest::fixture("sui/widgets/lists.json");
        SuiFile file(path.c_str());
        SuiModuleCache cache;
        EXPECT_TRUE(file.load(cache, &widgets));
        screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        testkit::pushFocusGained(*screen);
        testkit::runFor(fixture, 100);
    }
    WidgetsMap widgets;
};

TEST_F(sui_selection_template_list, containerItemsAreChosenByThePressOnTheirParts)
{
    auto* icons = dynamic_cast<SelectionList*>(widgets["icons"].get());
    ASSERT_TRUE(icons);
    // Items built from a container are chosen on the press, while the simple items of the tests
    // above wait for the release.
    EXPECT_FALSE(icons->simpleItems);
    icons->addListener(EventCode::Action, &selectionCountAction, nullptr);
    for (const char* n : { "one", "two" })
        icons->addItem(n, "OK", false, nullptr);
    relayout();
    auto* two = dynamic_cast<Container*>(icons->children[1].get());
    ASSERT_TRUE(two);
    auto* label = dynamic_cast<TextLabel*>(two->findWidgetByName("label").get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getText(), "OK");
    // Aims at the label inside the item, so the press on a part has to count for the whole item.
    testkit::pushButton(fixture, *screen, true, int(label->screenPos.x) + 2, int(label->screenPos.y) + 5);
    testkit::runFor(fixture, 17, 17);
    EXPECT_STREQ(icons->getSelectItemName(), "two");  // on the press already
    testkit::pushButton(fixture, *screen, false, int(label->screenPos.x) + 2, int(label->screenPos.y) + 5);
    testkit::runFor(fixture, 17, 17);
    // The release that follows the press must not report the choice a second time.
    EXPECT_EQ(g_selectionActions, 1);
    // Under the pointer the selected item wears its hover look; away from it, the selected template's.
    testkit::pushMotion(*screen, 1, 1);
    testkit::runFor(fixture, 17, 17);
    // Comparing the blue channel is enough to recognise the selected look.
    EXPECT_EQ(two->backgroundColor.b, 0xC9);  // the accent of the selected template
}

TEST_F(sui_selection_template_list, listBoxReadsTitlesAndRowsAndSizesCellsByTheirHeaders)
{
    auto* table = dynamic_cast<ListBox*>(widgets["table"].get());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->headerChildren.size(), 2u);
    ASSERT_EQ(table->bodyChildren.size(), 2u);
    EXPECT_EQ(table->bodyChildren[1]->name, "1");
    ASSERT_TRUE(table->rowHolder && table->headers);
    EXPECT_EQ(table->rowHolder->children.size(), 2u);
    // The first row is selected from the opening of the window on, without a click.
    EXPECT_STREQ(table->getSelectItemName(), "0");
    auto* cells = dynamic_cast<Container*>(table->rowHolder->children[1].get());
    ASSERT_TRUE(cells);
    // The cells of the second row must have the widths 120 and 80, which the test's name ties to
    // the headers.
    EXPECT_FLOAT_EQ(cells->children[0]->width, 120.0f);
    EXPECT_FLOAT_EQ(cells->children[1]->width, 80.0f);
}

}  // namespace
