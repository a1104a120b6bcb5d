// The download progress dialog: open shows it at once with its message and a moving bar; reports
// make the bar determinate and a hidden dialog shows only after 1,000,999 microseconds of reports;
// cancel only flags the transfer; close restores what was shown before.
#include <gtest/gtest.h>

#include "panels/LoadingModelDialog.h"
#include "sui/BackStack.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"

using namespace sui;
using namespace sui::testkit;

namespace {

// The dialog's clock in microseconds. It is a global because the dialog takes a plain function
// pointer, which can't carry the fixture with it. Only the constructor and report change it, so
// frames run with runFor never count towards the dialog's delay.
int64_t g_now = 0;
int64_t steppedClock() { return g_now; }

class panels_loadingmodeldialog : public ::testing::Test {
protected:
    panels_loadingmodeldialog()
    {
        screen->setWindowWidth(640, Unit::Px);
        screen->setWindowHeight(360, Unit::Px);
        screen->backgroundColor = CIwColour { 0xF4, 0xF5, 0xF7, 0xFF };
        panelstest::show(fixture, screen);
        engine().setCurrentScreen(screen);
        // The cast gives null when the widget is missing or of another type. The constructor then
        // returns with dialog unset, and each test asserts dialog before using it.
        dialog = std::dynamic_pointer_cast<LoadingModelDialog>(file.widgets["loadingModelDialog"]);
        if (!dialog)
            return;
        dialog->init(nullptr);
        // Set anew for each test, so time stepped by an earlier test does not carry over.
        g_now = 1'700'000'000'000'000;
        dialog->clock = &steppedClock;
    }
    // True for any modal layer on the screen, not just this dialog's. Where another dialog is open
    // too, the layers themselves have to be compared.
    bool onScreen() const { return screen->modalLayer != nullptr; }
    // Time moves before the report is made, so the report itself already sees the later time. With
    // the default of 0 it comes at the same moment as the one before. The 34 ms of frames
    // afterwards let the screen take up the change without moving the dialog's clock.
    void report(float fraction, int64_t microsecondsLater = 0)
    {
        g_now += microsecondsLater;
        LoadingModelDialog::updatePercentage(dialog.get(), fraction);
        runFor(fixture, 34);
    }
    // A missing label, or a widget of another type under that name, gives an empty text, so the
    // comparison fails instead of a null pointer being followed.
    std::string message() const
    {
        auto* label = dynamic_cast<TextLabel*>(dialog->findWidgetByName("message").get());
        return label ? label->getText() : std::string();
    }

    // Members are built in this order and destroyed in reverse, so the engine exists before the
    // widgets are loaded and outlives them.
    EngineFixture fixture { resourcesDir() };
    panelstest::MainFile file;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<LoadingModelDialog> dialog;
};

TEST_F(panels_loadingmodeldialog, openShowsTheMessageWithAMovingBarAndReportsFillIt)
{
    ASSERT_TRUE(file.loaded);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->progressBar && dialog->cancelButton);
    // The back stack is reached through a static call and is not owned by the fixture, so steps
    // are counted from this value rather than from zero.
    const size_t backSteps = Screen::getBackStack().size();

    LoadingModelDialog::open(dialog.get(), true);
    EXPECT_TRUE(dialog->shown);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(message(), "Downloading font…");
    EXPECT_TRUE(dialog->progressBar->isIndeterminate());
    EXPECT_EQ(Screen::getBackStack().size(), backSteps + 1);
    runFor(fixture, 100);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_loadingmodeldialog") + "/font_opened.png"));

    report(0.2f);
    EXPECT_FALSE(dialog->progressBar->isIndeterminate());
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 0.2f);
    report(0.7f);
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 0.7f);
    // A report of 0 or below leaves the bar where it was.
    report(0.0f);
    report(-0.5f);
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 0.7f);
    runFor(fixture, 100);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_loadingmodeldialog") + "/progress.png"));

    LoadingModelDialog::close(dialog.get());
    EXPECT_FALSE(dialog->shown);
    EXPECT_FALSE(dialog->started);
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(Screen::getBackStack().size(), backSteps);

    // A design download says so; a second open while shown keeps a single step to close.
    LoadingModelDialog::open(dialog.get(), false);
    LoadingModelDialog::open(dialog.get(), false);
    EXPECT_EQ(message(), "Loading model…");
    EXPECT_TRUE(dialog->progressBar->isIndeterminate());
    // The same bar stood at 0.7 in the first download, so 0 here shows that open starts it afresh.
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 0.0f);
    EXPECT_EQ(Screen::getBackStack().size(), backSteps + 1);
    runFor(fixture, 100);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_loadingmodeldialog") + "/model_opened.png"));
    LoadingModelDialog::close(dialog.get());
    EXPECT_EQ(Screen::getBackStack().size(), backSteps);
    EXPECT_FALSE(onScreen());
}

TEST_F(panels_loadingmodeldialog, reportsWithoutOpenShowTheDialogOnlyAfterTheDelay)
{
    ASSERT_TRUE(dialog);
    // The first report starts the clock; up to 1,000,999 microseconds later it stays hidden.
    report(0.1f);
    EXPECT_TRUE(dialog->started);
    EXPECT_FALSE(dialog->shown);
    report(0.3f, 1'000'000);
    // 1,000,000 + 999 = 1,000,999 microseconds since the first report, the last moment at which
    // the dialog is still hidden.
    report(0.35f, 999);
    EXPECT_FALSE(dialog->shown);
    EXPECT_FALSE(onScreen());
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 0.35f) << "the hidden bar keeps up";
    // One more makes 1,001,000, which is past the limit.
    report(0.4f, 1);
    EXPECT_TRUE(dialog->shown) << "the first report after 1,000,999 microseconds";
    EXPECT_TRUE(onScreen());
    EXPECT_FALSE(dialog->progressBar->isIndeterminate());
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 0.4f);
    LoadingModelDialog::close(dialog.get());
    EXPECT_FALSE(onScreen());

    // After a close the next report starts a new measurement.
    report(0.5f, 5'000'000);
    // Counted from the earlier start, the 5,000,000 step would be far past the delay. Staying
    // hidden shows that close dropped that start.
    EXPECT_FALSE(dialog->shown);
    report(0.6f, 1'001'000);
    EXPECT_TRUE(dialog->shown);
    LoadingModelDialog::close(dialog.get());
}

TEST_F(panels_loadingmodeldialog, closeWithoutOpenOnlyEndsTheMeasurement)
{
    ASSERT_TRUE(dialog);
    const size_t backSteps = Screen::getBackStack().size();
    // Nothing was opened, so close must not take away a back step that belongs to something else.
    LoadingModelDialog::close(dialog.get());
    EXPECT_EQ(Screen::getBackStack().size(), backSteps);
    // This report starts the measurement without showing the dialog, so the next close has started
    // to clear but no back step to remove.
    report(0.2f);
    LoadingModelDialog::close(dialog.get());
    EXPECT_FALSE(dialog->started);
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(Screen::getBackStack().size(), backSteps);
}

TEST_F(panels_loadingmodeldialog, cancelFlagsTheTransferAndTheDialogStaysUntilClosed)
{
    ASSERT_TRUE(dialog);
    LoadingModelDialog::open(dialog.get(), false);
    report(0.3f);
    // The button needs its place on the screen before its middle can be worked out for the click.
    runFor(fixture, 100);
    Widget& cancel = *dialog->cancelButton;
    panelstest::clickAt(fixture, *screen, panelstest::midX(cancel), panelstest::midY(cancel));
    EXPECT_TRUE(dialog->cancelled);
    EXPECT_TRUE(onScreen()) << "the downloader closes it";
    report(0.4f);
    EXPECT_TRUE(dialog->cancelled) << "read by the downloader after each report";
    LoadingModelDialog::close(dialog.get());
    EXPECT_TRUE(dialog->cancelled) << "kept until the next open";
    // The same dialog serves the next download, which would look cancelled from its first report
    // if the flag were kept.
    LoadingModelDialog::open(dialog.get(), false);
    EXPECT_FALSE(dialog->cancelled);
    LoadingModelDialog::close(dialog.get());
}

TEST_F(panels_loadingmodeldialog, closeRestoresTheDialogShownBefore)
{
    ASSERT_TRUE(dialog);
    auto messageBox = std::make_shared<Container>();
    Screen::getBackStack().showDialog(messageBox, true);
    // Holding the layer keeps it alive while the other dialog is up, so an equal pointer later
    // means the very same layer and not a new one at a reused address.
    const std::shared_ptr<Widget> messageLayer = screen->modalLayer;
    const size_t backSteps = Screen::getBackStack().size();
    LoadingModelDialog::open(dialog.get(), false);
    EXPECT_NE(screen->modalLayer, messageLayer);
    LoadingModelDialog::close(dialog.get());
    EXPECT_EQ(Screen::getBackStack().size(), backSteps);
    EXPECT_EQ(screen->modalLayer, messageLayer) << "the earlier dialog is shown again";
    // Takes the message box off again, so its step is not left on the back stack.
    Screen::getBackStack().goBack();
}

}  // namespace
