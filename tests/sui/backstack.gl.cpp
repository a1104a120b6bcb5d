/*
 * Exercises the back stack, which records dialogs and pages so that going back undoes the latest
 * one, and the dialog that fills its holder from a content template. The fixture makes its own
 * screen the engine's current one; after each step the tests look at that screen's page or at what
 * its modal layer holds. Mouse input goes through the window and needs a layout first, while
 * action events are dispatched straight to a widget and need none.
 */
#include <gtest/gtest.h>

#include "sui/BackStack.h"
#include "sui/Dialog.h"
#include "sui/TextLabel.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

class sui_backstack : public ::testing::Test, public ScreenTest {
protected:
    // ScreenTest is a base class, so its screen is already open when it is handed to the engine
    // here.
    sui_backstack() { engine().setCurrentScreen(screen); }

    // The content shown by the screen's modal layer, or null.
    Widget* dialogContent()
    {
        auto* layer = dynamic_cast<Container*>(screen->modalLayer.get());
        // A missing layer, a layer of another type and an empty layer all give null, so the tests
        // can read null as no dialog showing.
        return layer && !layer->children.empty() ? layer->children[0].get() : nullptr;
    }

    BackStack& stack() { return Screen::getBackStack(); }
};

TEST_F(sui_backstack, dialogsReplaceEachOtherAndGoBackInTurn)
{
    auto a = std::make_shared<Widget>();
    auto b = std::make_shared<Widget>();
    stack().showDialog(a, true);
    // b takes a's place in the layer, but a stays on record, so the first step back shows a again
    // and the second clears the layer.
    stack().showDialog(b, false);
    EXPECT_EQ(dialogContent(), b.get());
    stack().goBack();
    EXPECT_EQ(dialogContent(), a.get());
    stack().goBack();
    EXPECT_EQ(dialogContent(), nullptr);
    stack().goBack();  // empty: nothing
    EXPECT_TRUE(stack().empty());
}

TEST_F(sui_backstack, pagesGoBackWithoutTouchingTheDialogLayer)
{
    auto a = std::make_shared<Widget>();
    stack().showDialog(a, true);
    // The page is recorded on top of the dialog, so one step back returns to page 0 and leaves the
    // dialog's record, the one still counted at the end.
    stack().showPage(2);
    EXPECT_EQ(screen->page, 2);
    stack().goBack();
    EXPECT_EQ(screen->page, 0);
    EXPECT_EQ(dialogContent(), a.get());
    stack().showScreen(screen);  // the current screen: nothing recorded
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(sui_backstack, backButtonActsOnlyWhenReleasedWhereItWasPressed)
{
    auto button = std::make_shared<Widget>();
    button->width = 60;
    button->height = 30;
    auto elsewhere = std::make_shared<Widget>();
    elsewhere->width = 60;
    elsewhere->height = 30;
    screen->addChild(button);
    screen->addChild(elsewhere);
    // Gives both widgets the screenPos that the mouse positions below are worked out from.
    relayout();
    // Puts something on the stack to go back from: a page still at 1 means that the button did not
    // act, and 0 that it did.
    stack().showPage(1);
    stack().registerBackButton(button, true);
    const int x = static_cast<int>(button->screenPos.x) + 5;
    testkit::pushButton(fixture, *screen, true, x, static_cast<int>(button->screenPos.y) + 5);
    testkit::runFor(fixture, 17, 17);
    const int y2 = static_cast<int>(elsewhere->screenPos.y) + 5;
    // The press began on the button but the release lands on the other widget, so the page must
    // stay.
    testkit::pushMotion(*screen, x, y2);
    testkit::pushButton(fixture, *screen, false, x, y2);
    testkit::runFor(fixture, 17, 17);
    EXPECT_EQ(screen->page, 1);
    click(x, static_cast<int>(button->screenPos.y) + 5);
    EXPECT_EQ(screen->page, 0);
    stack().registerBackButton(button);  // on its action event
    stack().showPage(3);
    Event action(EventCode::Action);
    button->dispatch(action, Event::AtTarget);
    EXPECT_EQ(screen->page, 0);
    EXPECT_EQ(action.level, 102);
    // The button was registered twice, in two ways; an empty dispatcher shows that neither
    // registration left a listener behind.
    stack().unregisterBackButton(button);
    EXPECT_TRUE(button->getEventDispatcher()->empty());
}

// dialog_main > content_holder > text, dialog_main > cancel_button
std::shared_ptr<Dialog> dialogFrame()
{
    auto d = std::make_shared<Dialog>();
    auto main = std::make_shared<Container>();
    main->name = "dialog_main";
    auto holder = std::make_shared<Container>();
    holder->name = "content_holder";
    auto text = std::make_shared<TextLabel>();
    text->name = "text";
    text->setText("from the template");
    holder->addChild(text);
    auto cancel = std::make_shared<Widget>();
    cancel->name = "cancel_button";
    main->addChild(holder);
    main->addChild(cancel);
    d->addChild(main);
    return d;
}

TEST_F(sui_backstack, dialogOpensWithAFreshCopyOfItsContentAndOneCancelRecord)
{
    // No contentTemplate is set yet, so the holder still has the text it was built with.
    auto d = dialogFrame();
    EXPECT_EQ(static_cast<TextLabel*>(static_cast<Container*>(d->getHolder())->children[0].get())->getText(),
        "from the template");
    auto content = std::make_shared<TextLabel>();
    content->setText("content");
    d->contentTemplate = content;
    Widget* first = nullptr;
    // Opens twice to show that the holder is refilled and not added to: it has one child each
    // time, and that child is never the template itself.
    for (int opening = 0; opening < 2; ++opening) {
        Event e(EventCode::Opening);
        d->dispatchToBranch(e);
        auto* holder = static_cast<Container*>(d->getHolder());
        ASSERT_EQ(holder->children.size(), 1u);
        EXPECT_NE(holder->children[0].get(), content.get());
        EXPECT_NE(holder->children[0].get(), first);
        first = holder->children[0].get();
    }
    auto* main = static_cast<Container*>(d->findWidgetByName("dialog_main").get());
    Widget* cancel = main->findWidgetByName("cancel_button").get();
    // One record after two openings: a listener added at every opening would run the cancel more
    // than once for a single click.
    EXPECT_EQ(cancel->getEventDispatcher()->size(), 1u);
    d->show();
    EXPECT_EQ(d->visibility, Overlapping);
    Event action(EventCode::Action);
    cancel->dispatch(action, Event::AtTarget);
    EXPECT_EQ(d->visibility, Collapsed);
}

}  // namespace
