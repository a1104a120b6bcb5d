// The text-entry dialog: shown through the back stack with its text selected and the counter
// hidden; typing replaces the text and shows "n of N"; OK reports once and closes, cancel closes
// without a report.
#include <gtest/gtest.h>

#include "panels/TextEditDialog.h"
#include "sui/BackStack.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

// Filled by the Action listener through its data pointer. Each test gets a new fixture object, so
// the count starts at 0 every time.
struct Report {
    int count { 0 };
    std::string text;
};

class TextEditDialogTest : public ::testing::Test {
protected:
    // The screen is shown and made current before the dialog is set up, because showWith opens the
    // dialog over it. ASSERT macros cannot be used in a constructor, so a missing dialog only ends
    // the set-up early, and each test asserts the pointer before using it.
    TextEditDialogTest()
    {
        screen->setWindowWidth(640, Unit::Px);
        screen->setWindowHeight(360, Unit::Px);
        screen->backgroundColor = CIwColour { 0xF4, 0xF5, 0xF7, 0xFF };
        panelstest::show(fixture, screen);
        engine().setCurrentScreen(screen);
        dialog = std::dynamic_pointer_cast<TextEditDialog>(file.widgets["textToolDialog"]);
        if (!dialog)
            return;
        dialog->init(nullptr);
        // The lambda captures nothing and reaches the report through e.data. It copies the text
        // while the event is being handled, so the tests can compare it after the dialog has
        // closed.
        dialog->addListener(EventCode::Action, [](Event& e) {
            auto* r = static_cast<Report*>(e.data);
            ++r->count;
            r->text = static_cast<TextEditDialog*>(e.source)->getText();
        }, &report);
    }
    // The dialog goes onto the back stack first, then onShow gives it the text, and the frames run
    // last so that focus, selection and layout have settled before a test looks at them.
    void showWith(const std::string& text)
    {
        Screen::getBackStack().showDialog(dialog, true);
        dialog->onShow(text);
        runFor(fixture, 100);
    }
    void type(const std::string& text)
    {
        pushText(*screen, text);
        runFor(fixture, 34);
    }
    // Looks the button up level by level, body, then buttons, then the name. No step checks for
    // null, so renaming one of these containers in the layout crashes the tests rather than
    // failing an expectation.
    Widget* button(const char* name)
    {
        auto* body = static_cast<Container*>(dialog->findWidgetByName("body").get());
        auto* buttons = static_cast<Container*>(body->findWidgetByName("buttons").get());
        return buttons->findWidgetByName(name).get();
    }
    bool shown() const { return screen->modalLayer != nullptr; }

    // Members are built in this order and destroyed in reverse, so the engine exists before the
    // widgets and outlives them.
    EngineFixture fixture { resourcesDir() };
    panelstest::MainFile file;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<TextEditDialog> dialog;
    Report report;
};

TEST_F(TextEditDialogTest, opensWithTheTextSelectedAndTheCounterHidden)
{
    ASSERT_TRUE(file.loaded);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->textInput && dialog->charactersCounter && dialog->okButton && dialog->scrollPanel);
    showWith("Hello");
    EXPECT_TRUE(shown());
    EXPECT_STREQ(dialog->getText(), "Hello");
    EXPECT_EQ(engine().getKeyboardFocus(), dialog->textInputWidget);
    // Anchor 0 and caret 5 span all five letters of "Hello".
    EXPECT_EQ(dialog->textInput->getSelectionAnchor(), 0);
    EXPECT_EQ(dialog->textInput->getCaretPos(), 5);
    EXPECT_EQ(dialog->charactersCounter->visibility, Hidden);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_texteditdialog") + "/opened.png"));
}

TEST_F(TextEditDialogTest, typingReplacesTheSelectionAndShowsTheCount)
{
    ASSERT_TRUE(dialog);
    showWith("Hello");
    type("Tarn");
    // Text inserted at the caret without replacing the selection would give "HelloTarn".
    EXPECT_STREQ(dialog->getText(), "Tarn");
    EXPECT_EQ(dialog->charactersCounter->visibility, sui::Visible);
    EXPECT_EQ(dialog->charactersCounter->getText(), "4 of 100 characters");
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_texteditdialog") + "/typing.png"));
}

TEST_F(TextEditDialogTest, okReportsOnceWithTheTextThenCloses)
{
    ASSERT_TRUE(dialog);
    showWith("Hello");
    type("Hi");
    Widget* ok = button("okButton");
    panelstest::clickAt(fixture, *screen, midX(*ok), midY(*ok));
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.text, "Hi");
    EXPECT_FALSE(shown());
}

TEST_F(TextEditDialogTest, cancelClosesWithoutAReport)
{
    ASSERT_TRUE(dialog);
    showWith("Hello");
    Widget* cancel = button("cancelButton");
    panelstest::clickAt(fixture, *screen, midX(*cancel), midY(*cancel));
    EXPECT_EQ(report.count, 0);
    EXPECT_FALSE(shown());
}

TEST_F(TextEditDialogTest, anEmptyTextCountsZeroAndReportsEmpty)
{
    ASSERT_TRUE(dialog);
    showWith("Hello");
    // One backspace empties the field because the whole word is selected; with only a caret at the
    // end it would leave "Hell".
    pushKey(*screen, SDLK_BACKSPACE);
    runFor(fixture, 34);
    EXPECT_STREQ(dialog->getText(), "");
    EXPECT_EQ(dialog->charactersCounter->getText(), "0 of 100 characters");
    Widget* ok = button("okButton");
    panelstest::clickAt(fixture, *screen, midX(*ok), midY(*ok));
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.text, "");
}

TEST_F(TextEditDialogTest, aPressOnThePanelFocusesTheField)
{
    ASSERT_TRUE(dialog);
    showWith("Hello");
    // Opening leaves the field focused, so focus is cleared first; otherwise the check would pass
    // without the press doing anything.
    engine().setKeyboardFocus(nullptr);
    TouchEvent press(EventCode::Press, 0, 0, 0.0f, nullptr, 1);
    dialog->scrollPanel->dispatch(press, Event::AtTarget);
    EXPECT_EQ(engine().getKeyboardFocus(), dialog->textInputWidget);
}

}  // namespace
