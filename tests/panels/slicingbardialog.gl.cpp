// The slicing progress dialog: open shows it at once with a moving bar; progress reports show a
// hidden dialog only after more than a second; the bar never passes 1 and OK replaces cancel at
// the end; the buttons only ask the owner to close; close hides it the way it was shown.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "panels/SlicingBarDialog.h"
#include "sui/BackStack.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"

using namespace sui;
using namespace sui::testkit;

namespace {

int64_t g_slicingBarDialogNow = 0;
int64_t slicingBarDialogSteppedClock() { return g_slicingBarDialogNow; }

class panels_slicingbardialog : public ::testing::Test {
protected:
    panels_slicingbardialog()
    {
        screen->setWindowWidth(640, Unit::Px);
        screen->setWindowHeight(360, Unit::Px);
        screen->backgroundColor = CIwColour { 0xF4, 0xF5, 0xF7, 0xFF };
        panelstest::show(fixture, screen);
        engine().setCurrentScreen(screen);
        dialog = std::dynamic_pointer_cast<SlicingBarDialog>(file.widgets["slicingBarDialog"]);
        if (!dialog)
            return;
        dialog->init(nullptr, screen.get());
        g_slicingBarDialogNow = 1'700'000'000'000'000;
        dialog->clock = &slicingBarDialogSteppedClock;
    }
    bool shown() const { return screen->modalLayer != nullptr; }
    void report(float fraction, int64_t microsecondsLater = 0)
    {
        g_slicingBarDialogNow += microsecondsLater;
        SlicingBarDialog::updatePercentage(dialog.get(), fraction);
        runFor(fixture, 34);
    }
    int visibility(const std::shared_ptr<Widget>& button) const { return button->visibility; }

    EngineFixture fixture { resourcesDir() };
    panelstest::MainFile file;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<SlicingBarDialog> dialog;
};

TEST_F(panels_slicingbardialog, openShowsOneDialogWithAMovingBar)
{
    ASSERT_TRUE(file.loaded);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->progressBar && dialog->displayText && dialog->cancelButton && dialog->okButton);
    const size_t backSteps = Screen::getBackStack().size();
    SlicingBarDialog::open(dialog.get());
    const std::shared_ptr<Widget> layer = screen->modalLayer;
    SlicingBarDialog::open(dialog.get());
    EXPECT_TRUE(dialog->isShown);
    EXPECT_EQ(screen->modalLayer, layer) << "the second open adds nothing";
    EXPECT_TRUE(dialog->progressBar->isIndeterminate());
    EXPECT_EQ(Screen::getBackStack().size(), backSteps);
    SlicingBarDialog::updateText(dialog.get(), "slicingModel");
    EXPECT_EQ(dialog->displayText->getText(), "Slicing the model…");
    runFor(fixture, 100);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_slicingbardialog") + "/opened.png"));

    SlicingBarDialog::close(dialog.get());
    EXPECT_FALSE(dialog->isShown);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(dialog->progressBar->isIndeterminate());
}

// The waiting bar moves a round in two seconds in eight steps, each one frame: its smooth
// movement drew the window, and the view under the dialog, at the fast frame rate while an engine
// sliced, and eight steps a second still took a good part of a processor from the engine.
TEST_F(panels_slicingbardialog, theWaitingBarMovesInAFewFramesASecond)
{
    ASSERT_TRUE(file.loaded);
    ASSERT_TRUE(dialog && dialog->progressBar);
    SlicingBarDialog::open(dialog.get());
    // Two seconds of passes, 2 ms apart.
    auto framesOverTwoSeconds = [&](std::set<float>* phases) {
        const uint64_t before = engine().framesDrawn;
        for (int pass = 0; pass < 1000; ++pass) {
            engine().step();
            fixture.clock.advance(2);
            if (phases)
                phases->insert(dialog->progressBar->phase);
        }
        return engine().framesDrawn - before;
    };
    framesOverTwoSeconds(nullptr);  // the dialog's first layout and frames
    std::set<float> phases;
    const uint64_t frames = framesOverTwoSeconds(&phases);
    EXPECT_GE(phases.size(), 7u) << "the bar stands still";
    EXPECT_GE(frames, 7u);
    EXPECT_LE(frames, 10u) << "the window is drawn more often than four times a second";
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_slicingbardialog") + "/waiting.png"));

    // Closed, the dialog leaves no step behind that would go on waking the loop.
    SlicingBarDialog::close(dialog.get());
    framesOverTwoSeconds(nullptr);
    EXPECT_EQ(framesOverTwoSeconds(nullptr), 0u);
}

// While an engine slices, what the dialog changes is drawn over the picture kept under it: the
// bar's steps lay nothing out and draw only the dialog, and so does a new value of the bar. Only
// a change of the dialog's shape (its text, its buttons) lays the window out again; the same text
// again changes nothing. The first step comes a whole step after the dialog's first frame.
TEST_F(panels_slicingbardialog, theBarsStepsDrawOnlyTheDialogOverTheKeptPicture)
{
    ASSERT_TRUE(file.loaded);
    ASSERT_TRUE(dialog && dialog->progressBar);
    SlicingBarDialog::open(dialog.get());
    SlicingBarDialog::updateText(dialog.get(), "slicingModel");
    // The dialog's first frame: nothing moves until a step's time has come.
    engine().step();
    const float firstPhase = dialog->progressBar->phase;
    fixture.clock.advance(200);
    engine().step();
    EXPECT_FLOAT_EQ(dialog->progressBar->phase, firstPhase) << "the bar stepped right after it was shown";

    // Four steps of the bar, a pass every 2 ms: after the step that keeps the picture, each frame
    // draws the kept picture and the dialog over it, and no pass lays the window out.
    for (int pass = 0; pass < 300; ++pass) {
        engine().step();
        fixture.clock.advance(2);
    }
    const uint64_t framesBefore = engine().framesDrawn;
    const uint64_t keptBefore = engine().framesOverKeptPicture;
    bool laidOut = false;
    for (int pass = 0; pass < 500; ++pass) {
        engine().step();
        laidOut = laidOut || screen->needsLayout;
        fixture.clock.advance(2);
    }
    const uint64_t frames = engine().framesDrawn - framesBefore;
    EXPECT_GE(frames, 3u) << "the bar stands still";
    EXPECT_EQ(engine().framesOverKeptPicture - keptBefore, frames) << "a step drew the whole window";
    EXPECT_FALSE(laidOut) << "a step laid the window out";

    struct Change {
        const char* what;
        std::function<void()> make;
        bool laysOut;
        bool drawn;
    };
    const Change changes[] = {
        { "a first value", [&] { SlicingBarDialog::updatePercentage(dialog.get(), 0.3f); }, false, true },
        { "the same text", [&] { SlicingBarDialog::updateText(dialog.get(), "slicingModel"); }, false, false },
        { "a new value", [&] { SlicingBarDialog::updatePercentage(dialog.get(), 0.6f); }, false, true },
        { "a new text", [&] { SlicingBarDialog::updateText(dialog.get(), "vSlicingFailedText"); }, true, true },
        { "the end, OK for Cancel", [&] { SlicingBarDialog::updatePercentage(dialog.get(), 1.0f); }, true, true },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        runFor(fixture, 100);
        ASSERT_FALSE(screen->needsLayout);
        const uint64_t before = engine().framesDrawn;
        change.make();
        EXPECT_EQ(screen->needsLayout, change.laysOut);
        engine().nextFrameTime = 0;
        engine().step();
        EXPECT_EQ(engine().framesDrawn, before + (change.drawn ? 1 : 0));
    }
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 1.0f);
    EXPECT_EQ(visibility(dialog->okButton), sui::Visible);
    SlicingBarDialog::close(dialog.get());
}

TEST_F(panels_slicingbardialog, closeWhenHiddenOnlyEndsTheMeasurement)
{
    ASSERT_TRUE(dialog);
    report(0.2f);
    EXPECT_TRUE(dialog->progressStarted);
    SlicingBarDialog::close(dialog.get());
    EXPECT_FALSE(dialog->progressStarted);
    EXPECT_FALSE(shown());
}

TEST_F(panels_slicingbardialog, hiddenDialogShowsOnlyAfterMoreThanASecondOfReports)
{
    ASSERT_TRUE(dialog);
    // The first report starts the clock; 1.000999 s later the dialog is still hidden.
    report(0.1f);
    EXPECT_FALSE(shown());
    report(0.3f, 1'000'999);
    EXPECT_FALSE(dialog->isShown);
    EXPECT_FALSE(shown());
    report(0.4f, 1);
    EXPECT_TRUE(dialog->isShown) << "1.001 s after the first report";
    EXPECT_TRUE(shown());
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 0.4f);
    EXPECT_EQ(visibility(dialog->cancelButton), sui::Visible);
    EXPECT_EQ(visibility(dialog->okButton), Collapsed);
    SlicingBarDialog::updateText(dialog.get(), "slicingModel");
    runFor(fixture, 100);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_slicingbardialog") + "/progress.png"));
}

TEST_F(panels_slicingbardialog, aQuickRunToTheEndNeverShowsTheDialog)
{
    ASSERT_TRUE(dialog);
    report(1.0f);
    EXPECT_FALSE(shown());
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 1.0f);
    EXPECT_EQ(visibility(dialog->okButton), sui::Visible);
    EXPECT_EQ(visibility(dialog->cancelButton), Collapsed);
}

// A bed that failed at once reports its end to the closed dialog; the next run opens it again,
// waiting, and its own end fills the bar rather than leaving the waiting pattern under OK.
TEST_F(panels_slicingbardialog, aReportToTheClosedDialogLeavesTheNextRunsEndFull)
{
    ASSERT_TRUE(dialog);
    report(1.0f);
    SlicingBarDialog::open(dialog.get());
    EXPECT_TRUE(dialog->progressBar->isIndeterminate());
    EXPECT_EQ(visibility(dialog->okButton), Collapsed);
    report(1.0f);
    EXPECT_FALSE(dialog->progressBar->isIndeterminate());
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 1.0f);
    EXPECT_EQ(visibility(dialog->okButton), sui::Visible);
    SlicingBarDialog::close(dialog.get());
}

TEST_F(panels_slicingbardialog, progressPastTheEndStopsAtOneWithOnlyOk)
{
    ASSERT_TRUE(dialog);
    SlicingBarDialog::open(dialog.get());
    report(1.5f);
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 1.0f);
    EXPECT_EQ(visibility(dialog->okButton), sui::Visible);
    EXPECT_EQ(visibility(dialog->cancelButton), Collapsed);
    // Nothing at or below 0 changes the bar or the buttons.
    report(0.0f);
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 1.0f);
    EXPECT_EQ(visibility(dialog->okButton), sui::Visible);
    SlicingBarDialog::updateText(dialog.get(), "slicingModel");
    runFor(fixture, 100);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_slicingbardialog") + "/finished.png"));
}

TEST_F(panels_slicingbardialog, okOnlyAsksTheOwnerToClose)
{
    ASSERT_TRUE(dialog);
    SlicingBarDialog::open(dialog.get());
    report(1.0f);
    runFor(fixture, 100);
    Widget& ok = *dialog->okButton;
    panelstest::clickAt(fixture, *screen, panelstest::midX(ok), panelstest::midY(ok));
    EXPECT_TRUE(dialog->closeRequested);
    EXPECT_TRUE(shown()) << "the owner closes it";
    SlicingBarDialog::close(dialog.get());
    EXPECT_TRUE(dialog->closeRequested) << "kept until the next open";
    SlicingBarDialog::open(dialog.get());
    EXPECT_FALSE(dialog->closeRequested);
}

TEST_F(panels_slicingbardialog, closingALateDialogLeavesNoStaleBackStep)
{
    ASSERT_TRUE(dialog);
    // A message was showing when slicing reported late progress.
    auto message = std::make_shared<Container>();
    Screen::getBackStack().showDialog(message, true);
    const std::shared_ptr<Widget> messageLayer = screen->modalLayer;
    const size_t backSteps = Screen::getBackStack().size();
    report(0.1f);
    report(0.5f, 2'000'000);
    ASSERT_TRUE(dialog->isShown);
    EXPECT_EQ(Screen::getBackStack().size(), backSteps + 1);
    SlicingBarDialog::close(dialog.get());
    EXPECT_EQ(Screen::getBackStack().size(), backSteps) << "the step the dialog took is given back";
    EXPECT_EQ(screen->modalLayer, messageLayer) << "the message is shown again";
}

}  // namespace

// A failed run ends with its reason and OK, without a bar: full under the reason it read as work
// done. The next run's open, or its first progress, brings the bar back.
TEST_F(panels_slicingbardialog, aFailureShowsItsReasonWithOkAndNoBar)
{
    ASSERT_TRUE(dialog);
    struct Next {
        const char* what;
        std::function<void()> start;
    };
    const Next nexts[] = {
        { "opened again", [this] { SlicingBarDialog::open(dialog.get()); } },
        { "progress reported", [this] { report(0.5f); } },
    };
    for (const Next& next : nexts) {
        SCOPED_TRACE(next.what);
        SlicingBarDialog::open(dialog.get());
        report(0.4f);
        SlicingBarDialog::showFailure(dialog.get(), "slicingModel");
        runFor(fixture, 100);
        EXPECT_TRUE(dialog->isShown);
        EXPECT_EQ(dialog->displayText->getText(), "Slicing the model…");
        EXPECT_EQ(dialog->progressBar->visibility, Collapsed);
        EXPECT_EQ(visibility(dialog->okButton), sui::Visible);
        EXPECT_EQ(visibility(dialog->cancelButton), Collapsed);
        ASSERT_TRUE(screenshot(*screen, outputDir("panels_slicingbardialog") + "/failed.png"));
        next.start();
        EXPECT_EQ(dialog->progressBar->visibility, sui::Visible);
        SlicingBarDialog::close(dialog.get());
    }
}
