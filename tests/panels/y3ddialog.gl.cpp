// The question dialog: built around a clone of the dialog template, it reports the button that
// closed it once; closing its window reports "cancelButton" and says it was a window close.
#include <gtest/gtest.h>

#include "graphics/SDLwindow.h"
#include "panels/Y3DDialog.h"
#include "sui/MultiStateButton.h"
#include "sui/TextButton.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

// What the dialog's listener saw at the moment of the report. The count tells a single report from
// a repeated one, and the open state is sampled inside the callback because it may differ once the
// test looks again.
struct Y3ddialogReport {
    int count { 0 };
    std::string name;
    bool byWindow { false };
    bool openWhenReported { false };
};

class Y3DDialogTest : public ::testing::Test {
protected:
    // Hands out a fresh clone each time, so a test may add buttons to it or open two dialogs side
    // by side without touching the loaded template.
    std::shared_ptr<Container> content()
    {
        auto c = std::dynamic_pointer_cast<Container>(file.widgets["y3dDialogCnt"]->clone());
        c->visibility = sui::Visible;
        return c;
    }
    // Opens the question, hooks the fixture's report to it and runs some frames, so positions and
    // sizes are laid out when the caller reads them. Every dialog asked in one test writes into
    // the same report. The result is null when create() refuses the content.
    std::shared_ptr<Y3DDialog> ask(const std::shared_ptr<Container>& c, const char* cancelKey,
        const std::shared_ptr<Widget>& extra = nullptr)
    {
        auto d = Y3DDialog::create(c, "vQuestionTitle", "All recovered designs will be deleted.", "OK", cancelKey, extra);
        // The listener captures nothing: the address of the report is handed over beside it and
        // comes back as e.data.
        if (d)
            d->addListener(EventCode::Action, [](Event& e) {
                auto* r = static_cast<Y3ddialogReport*>(e.data);
                auto* dialog = static_cast<Y3DDialog*>(e.source);
                ++r->count;
                r->name = dialog->pressedButtonName;
                r->byWindow = dialog->closedByWindow;
                // Tells the two ways out apart: a button reports while the window is still open, a
                // window close reports after it has gone.
                r->openWhenReported = dialog->IsOpen();
            }, &report);
        runFor(fixture, 100);
        return d;
    }
    // Looks in the button row of the dialog's first child. The name must exist there, as the
    // result is dereferenced unchecked, and the reference is good only while something keeps the
    // widget alive.
    Widget& button(Y3DDialog& d, const char* name)
    {
        auto buttons = std::dynamic_pointer_cast<Container>(static_cast<Container*>(d.children.front().get())->findWidgetByName("buttons"));
        return *buttons->findWidgetByName(name);
    }

    // Members are built in this order and destroyed in reverse, so the engine is there before the
    // file is loaded and goes last.
    EngineFixture fixture { resourcesDir() };
    panelstest::MainFile file;
    Y3ddialogReport report;
};

TEST_F(Y3DDialogTest, showsTitleMessageAndBothButtonsAndIsSaved)
{
    ASSERT_TRUE(file.loaded);
    auto d = ask(content(), "Cancel");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->IsOpen());
    // The title is given as a key and shown as its text, while the message appears just as it was
    // passed.
    EXPECT_EQ(d->title->getText(), "Are you sure?");
    EXPECT_EQ(d->message->getText(), "All recovered designs will be deleted.");
    EXPECT_EQ(d->cancelButton->visibility, sui::Visible);
    // The default button sits right of cancel.
    EXPECT_LT(d->cancelButton->screenPos.x, d->continueButton->screenPos.x);
    ASSERT_TRUE(screenshot(*d, outputDir("panels_y3ddialog") + "/question.png"));
}

TEST_F(Y3DDialogTest, aButtonReportsItsNameOnceAndThenTheWindowCloses)
{
    auto d = ask(content(), "Cancel");
    panelstest::clickAt(fixture, *d, midX(*d->cancelButton), midY(*d->cancelButton));
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.name, "cancelButton");
    EXPECT_FALSE(report.byWindow);
    EXPECT_TRUE(report.openWhenReported);
    EXPECT_TRUE(d->pressed("cancelButton"));
    EXPECT_FALSE(d->IsOpen());
}

TEST_F(Y3DDialogTest, closingTheWindowReportsCancelButMarksItAsNoButtonPressed)
{
    // No cancel button at all: the close still answers "cancelButton", after the window went.
    auto d = ask(content(), nullptr);
    pushClose(*d);
    runFor(fixture, 34);
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.name, "cancelButton");
    EXPECT_TRUE(report.byWindow);
    EXPECT_FALSE(report.openWhenReported);
    // An owner whose cancel button carries the destructive choice asks pressed().
    EXPECT_FALSE(d->pressed("cancelButton"));
    // The reported name is "cancelButton" here, yet pressed() denies both names, so it depends on
    // more than that name.
    EXPECT_FALSE(d->pressed("continueButton"));
}

TEST_F(Y3DDialogTest, withoutACancelKeyTheCancelButtonTakesNoRoom)
{
    auto with = ask(content(), "Cancel");
    // Both dialogs come from equal clones, so the cancel key is the only difference that could
    // move the continue button.
    auto without = ask(content(), nullptr);
    EXPECT_EQ(without->cancelButton->visibility, Collapsed);
    // The continue button stays at the right edge; nothing is left where cancel was.
    EXPECT_FLOAT_EQ(without->continueButton->screenPos.x, with->continueButton->screenPos.x);
    ASSERT_TRUE(screenshot(*without, outputDir("panels_y3ddialog") + "/notice.png"));
}

TEST_F(Y3DDialogTest, onlyAPressAndReleaseOnOneButtonReport)
{
    auto d = ask(content(), "Cancel");
    Widget& cancel = *d->cancelButton;
    Widget& cont = *d->continueButton;
    // Released on the empty part of the button row.
    panelstest::clickAt(fixture, *d, static_cast<int>(cancel.screenPos.x) - 20, midY(cancel));
    // Pressed on one button, released on the other.
    pushButton(fixture, *d, true, midX(cancel), midY(cancel));
    // The press is handled in frames of its own before the pointer moves, so press and release
    // really arrive over different buttons.
    runFor(fixture, 17);
    pushMotion(*d, midX(cont), midY(cont));
    pushButton(fixture, *d, false, midX(cont), midY(cont));
    runFor(fixture, 17);
    // One count covers both gestures above: neither may have reported.
    EXPECT_EQ(report.count, 0);
    EXPECT_TRUE(d->IsOpen());
}

TEST_F(Y3DDialogTest, aThirdButtonReportsItsOwnNameAndTheExtraWidgetEndsTheBody)
{
    auto c = content();
    auto buttons = std::dynamic_pointer_cast<Container>(c->findWidgetByName("buttons"));
    // The throwaway dialog lives until the end of this statement, long enough for its button to be
    // cloned. Cancel is collapsed there, which is why the clone is made visible below.
    auto help = std::dynamic_pointer_cast<TextButton>(button(*ask(content(), nullptr), "cancelButton").clone());
    help->name = "helpButton";
    help->visibility = sui::Visible;
    help->setText("Help");
    // The button joins the row before the dialog is created from this content. Index 0 puts it
    // ahead of the existing ones.
    buttons->addChildAt(help, 0);
    auto extra = std::make_shared<Widget>();
    extra->width = 100;
    extra->height = 24;
    // The throwaway dialog was hooked to the same report, so counting starts afresh for the one
    // under test.
    report = {};
    auto d = ask(c, "Cancel", extra);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->body->children.back(), extra);
    panelstest::clickAt(fixture, *d, midX(*help), midY(*help));
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.name, "helpButton");
}

TEST_F(Y3DDialogTest, dragsAboveTheTitlesBottomEdgeOnly)
{
    auto d = ask(content(), "Cancel");
    const float bottom = d->title->screenPos.y + d->title->size.y;
    auto hit = [&](int x, int y) {
        // Calls the hit test directly with the dialog as its user data; no native window is
        // passed.
        SDL_Point p { x, y };
        return Y3DDialog::sdlWinHitTest(nullptr, &p, d.get());
    };
    EXPECT_EQ(hit(2, 2), SDL_HITTEST_DRAGGABLE);
    // The bottom edge itself no longer drags: with the title ending at 40, y 39 is draggable and y
    // 40 is normal.
    EXPECT_EQ(hit(390, static_cast<int>(bottom) - 1), SDL_HITTEST_DRAGGABLE);
    EXPECT_EQ(hit(2, static_cast<int>(bottom)), SDL_HITTEST_NORMAL);
    EXPECT_EQ(hit(midX(*d->continueButton), midY(*d->continueButton)), SDL_HITTEST_NORMAL);
}

TEST_F(Y3DDialogTest, isCentredOnTheFirstDisplayForItsFinalSize)
{
    auto d = ask(content(), "Cancel");
    const Widget& c = *d->children.front();
    int x = -1, y = -1;
    SDL_GetWindowPosition(d->getWindow()->getSDLWindow(), &x, &y);
    // Half of the space left over, cut to a whole pixel: a display 1920 wide and content 405 wide
    // give 757.5, so x is 757.
    EXPECT_EQ(x, static_cast<int>((static_cast<float>(engine().displayWidth) - c.size.x) * 0.5f));
    EXPECT_EQ(y, static_cast<int>((static_cast<float>(engine().displayHeight) - c.size.y) * 0.5f));
}

TEST_F(Y3DDialogTest, contentWithoutTheDialogPartsMakesNoDialog)
{
    auto bare = std::make_shared<Container>();
    // A container lacking the expected parts and no container at all both give a null result, not
    // a half-built dialog.
    EXPECT_FALSE(Y3DDialog::create(bare, nullptr, "text", "OK", nullptr, nullptr));
    EXPECT_FALSE(Y3DDialog::create(nullptr, nullptr, "text", "OK", nullptr, nullptr));
}

}  // namespace

namespace {

// The dialog's own native window is square: its corners show the dialog's panel, not the black
// of an uncovered window.
TEST_F(Y3DDialogTest, theWindowsCornersShowThePanel)
{
    auto c = content();
    // Without rounded corners the pixel comparison below would prove nothing.
    ASSERT_GT(c->cornerRadius, 0.0f);
    auto d = ask(c, "Cancel");
    ASSERT_TRUE(d);
    runFor(fixture, 100);
    ASSERT_TRUE(screenshot(*d, outputDir("panels_y3ddialog") + "/corners.png"));
    const int w = static_cast<int>(c->size.x);
    const int h = static_cast<int>(c->size.y);
    // The reference colour is taken at the middle of the top edge, away from the rounding.
    const uint32_t panel = pixelAt(*d, w / 2, 2);
    // Each point lies one pixel inside its corner: for a width of 400 the last column is 399 and
    // 398 is read. The mask leaves the top byte out of the comparison.
    for (auto [x, y] : std::vector<std::pair<int, int>> { { 1, 1 }, { w - 2, 1 }, { 1, h - 2 }, { w - 2, h - 2 } })
        EXPECT_EQ(pixelAt(*d, x, y) & 0xFFFFFFu, panel & 0xFFFFFFu) << "corner " << x << "," << y;
}

}  // namespace

// The keyboard reaches every control: Tab and Shift+Tab move a ring round the extra widget's tick
// box and the buttons (from the default button, wrapping round), Space presses what the ring marks.
TEST_F(Y3DDialogTest, tabMovesTheFocusRingAndSpacePressesTheControlItMarks)
{
    auto tick = std::dynamic_pointer_cast<MultiStateButton>(file.widgets["dimLock"]->clone());
    ASSERT_NE(tick, nullptr);
    tick->visibility = sui::Visible;
    auto d = ask(content(), "Cancel", tick);
    ASSERT_TRUE(d);
    pushFocusGained(*d);
    runFor(fixture, 30);
    // Sends a full press and release with the same modifier, then runs frames so the effect can be
    // checked at once.
    auto key = [&](SDL_Keycode k, uint16_t mod = 0) {
        pushKey(*d, k, mod);
        pushKey(*d, k, mod, false);
        runFor(fixture, 30);
    };
    EXPECT_EQ(d->focusedControl(), d->continueButton) << "the focus starts on the default button";
    // The ring runs tick box, cancel, continue. Starting on continue, the last, one Tab wraps to
    // the tick box.
    key(SDLK_TAB);
    EXPECT_EQ(d->focusedControl(), tick.get()) << "Tab wraps round to the first control";
    const unsigned before = tick->getState();
    key(SDLK_SPACE);
    EXPECT_NE(tick->getState(), before) << "Space ticks the box";
    EXPECT_EQ(report.count, 0) << "and answers nothing";
    ASSERT_TRUE(screenshot(*d, outputDir("panels_y3ddialog") + "/focus-on-tick.png"));
    key(SDLK_TAB);
    EXPECT_EQ(d->focusedControl(), d->cancelButton);
    key(SDLK_TAB, KMOD_SHIFT);
    EXPECT_EQ(d->focusedControl(), tick.get());
    // The ring is on the tick box again, so this Tab brings it to cancel before Space is pressed.
    key(SDLK_TAB);
    key(SDLK_SPACE);
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.name, "cancelButton") << "Space presses the marked button, not the default";
}

// The window a question is asked over waits, dimmed, until it is answered, closed or dropped: a
// click on it reaches nothing there, and each way out gives the window back undimmed.
TEST_F(Y3DDialogTest, theWindowBehindIsDimmedAndWaitsUntilTheAnswer)
{
    auto owner = openScreen(480, 360);
    auto target = std::make_shared<Widget>();
    target->width = 200;
    target->height = 100;
    target->backgroundColor = CIwColour { 255, 255, 255, 255 };
    int presses = 0;
    target->addListener(EventCode::Press, [](Event& e) { ++*static_cast<int*>(e.data); }, &presses);
    owner->addChild(target);
    runFor(fixture, 34);
    // The layer must be a child of the owner and not fully transparent.
    const auto dimmedBy = [&](const Y3DDialog& d) {
        return d.dimming && d.dimming->parent == owner.get() && d.dimming->backgroundColor.a > 0;
    };
    // Searches the owner rather than the dialog, so it still works once the dialog has been
    // released.
    const auto undimmed = [&] { return owner->findWidgetByName("questionDimming") == nullptr; };

    // Answered by a button.
    engine().setCurrentScreen(owner);
    // The owner is made the current screen before each question, and the dimming is then expected
    // on it.
    auto d = ask(content(), "Cancel");
    ASSERT_TRUE(d);
    EXPECT_TRUE(dimmedBy(*d));
    panelstest::clickAt(fixture, *owner, midX(*target), midY(*target));
    EXPECT_EQ(presses, 0) << "the window waits for the answer";
    panelstest::clickAt(fixture, *d, midX(*d->cancelButton), midY(*d->cancelButton));
    EXPECT_EQ(report.name, "cancelButton");
    EXPECT_TRUE(undimmed());
    EXPECT_FALSE(d->dimming);
    // The same click as before the answer, so only the lifted dimming can explain that it now
    // counts.
    panelstest::clickAt(fixture, *owner, midX(*target), midY(*target));
    EXPECT_EQ(presses, 1) << "the window works again";

    // Closed by its window's close box.
    engine().setCurrentScreen(owner);
    d = ask(content(), nullptr);
    ASSERT_TRUE(d && dimmedBy(*d));
    pushClose(*d);
    runFor(fixture, 34);
    EXPECT_TRUE(undimmed());

    // Dropped unanswered.
    engine().setCurrentScreen(owner);
    d = ask(content(), "Cancel");
    ASSERT_TRUE(d && dimmedBy(*d));
    // Takes the dialog from the engine and then drops the test's own reference, with no button or
    // close event involved.
    engine().removeScreen(d);
    d.reset();
    runFor(fixture, 34);
    EXPECT_TRUE(undimmed());
    engine().removeScreen(owner);
}
