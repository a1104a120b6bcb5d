// The row of print beds: a tile per print job with its picture, state and printer; a close icon on
// finished jobs that removes them; the automatic selection of the first sliced bed while the
// slicing dialog is up; a selected bed's G-code in the preview and its estimates in the print
// panel; scrolling; and removal while the printer manager's status poll runs on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>

#include "printing/GCODEModelsContainer.h"
#include "printui/AnimatedGCODEPreviewControls.h"
#include "scene/SR3Dcanvas.h"
#include "sui/DropDown.h"
#include "sui/Image.h"
#include "sui/Overlay.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "tests/printui/BedListTestKit.h"

using namespace sui;
using namespace sui::testkit;
using bedlisttest::BedListRig;
using panelstest::midX;
using panelstest::midY;
using t3dtest::TempDir;

namespace {

printingtest::NetSession g_net;

// A short tool path: a square wall of three layers.
const char* const kSquare = "G21\nG90\nG1 F1200 X-10 Y-10 Z0.2\nG1 X10 Y-10 E1\nG1 X10 Y10 E2\nG1 X-10 Y10 E3\n"
                            "G1 Z0.4\nG1 X-10 Y-10 E4\nG1 X10 Y-10 E5\nG1 Z0.6\nG1 X10 Y10 E6\nG1 X-10 Y10 E7\n";

class printui_bedlist : public ::testing::Test {
protected:
    BedListRig rig;

    std::string gcode(const std::string& name = "bed.gcode") { return rig.dir.write(name, kSquare); }
    std::string printTimeText() { return rig.estimate(rig.panel->requiredPrintTimeText); }
    std::string filamentText() { return rig.estimate(rig.panel->filamentRequiredText); }
    // A click, then frames enough for what it changed to be laid out and drawn.
    void click(Widget* w)
    {
        panelstest::clickAt(rig.window.fixture, rig.screen(), midX(*w), midY(*w));
        rig.frames();
    }
    // Selects the tile as the print panel does, then acts on it; the frames lay out what the
    // preview's showing moved.
    void select(const std::string& id)
    {
        rig.list()->selectItem(id.c_str(), false);
        Event none(EventCode::Action);
        rig.row->onPrintBedPressed(none);
        rig.frames();
    }
};

}  // namespace

TEST(printui_bedlist_texts, printTimeAndFilamentAsThePanelShowsThem)
{
    const std::pair<double, const char*> times[] = {
        { 3725.5, "1:02:05" }, { 0.0, "0:00:00" }, { 90000.0, "25:00:00" }, { 59.999, "0:00:59" }, { -5.0, "0:00:00" },
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(printTime(seconds), text) << seconds;
    // The length follows the filament's diameter, the weight its density where it is known.
    struct Case {
        float volume;
        FilamentStock stock;
        const char* shown;
    };
    const Case filament[] = {
        { 4349.0f, { 1.75, 0 }, "1.81\u00a0m" },        { 12345.0f, { 1.75, 0 }, "5.13\u00a0m" },
        { 0.0f, { 1.75, 0 }, "0.00\u00a0m" },           { 4349.0f, { 2.85, 0 }, "0.68\u00a0m" },
        { 4349.0f, { 1.75, 1.24 }, "1.81\u00a0m (5.4\u00a0g)" }, { 250000.0f, { 1.75, 1.24 }, "103.94\u00a0m (310.0\u00a0g)" },
        { 4349.0f, { 0, 1.24 }, "\u2013" },
    };
    for (const Case& c : filament)
        EXPECT_EQ(filamentFigure(c.volume, c.stock), c.shown) << c.volume << " mm3 of " << c.stock.diameter << " mm";
}

TEST_F(printui_bedlist, findsItsPartsInTheMainFile)
{
    ASSERT_TRUE(rig.row);
    EXPECT_TRUE(rig.row->bedSelectionList);
    EXPECT_TRUE(rig.row->bedButtonTemplate);
    EXPECT_TRUE(dynamic_cast<Overlay*>(rig.row->closeIconTemplate));
    EXPECT_EQ(rig.row->designScreen, rig.window.screen.get());
    ASSERT_TRUE(rig.preview && rig.dialog && rig.panel);
}

TEST_F(printui_bedlist, anEmptyJobListLeavesTheRowEmpty)
{
    ASSERT_TRUE(rig.row);
    rig.frames(200);
    EXPECT_EQ(rig.tileCount(), 0);
    EXPECT_STREQ(rig.list()->getSelectItemName(), "");
}

TEST_F(printui_bedlist, aTilePerJobWithItsPictureStateAndPrinter)
{
    ASSERT_TRUE(rig.row);
    auto preparing = rig.addJob(PSAPrintJob::kPreparing);
    auto slicing = rig.addJob(PSAPrintJob::kSlicing);
    auto printing = rig.addJob(PSAPrintJob::kPrinting);
    printing->printerKey = "Kovo-KV0001";
    printing->sendAnswered = true;
    auto sending = rig.addJob(PSAPrintJob::kPrinting);
    rig.frames();

    ASSERT_EQ(rig.tileCount(), 4);
    // In the job list's order.
    EXPECT_EQ(rig.list()->children[0]->name, preparing->id);
    EXPECT_EQ(rig.list()->children[2]->name, printing->id);
    PrintBedButton* tile = rig.tile(printing->id);
    ASSERT_TRUE(tile && tile->messageLabel && tile->printerIdLabel && tile->icon);
    EXPECT_EQ(tile->messageLabel->getTextKey(), "mPrinting");
    EXPECT_EQ(rig.tile(preparing->id)->messageLabel->getTextKey(), "mPreping");
    EXPECT_EQ(rig.tile(slicing->id)->messageLabel->getTextKey(), "mSlicing");
    // A print the agent has not taken yet is only being sent.
    EXPECT_EQ(rig.tile(sending->id)->getMessage(), "Sending…");
    EXPECT_EQ(tile->getPrinterID(), "Kovo-KV0001");
    // The tile's own parts, not its template's.
    EXPECT_NE(tile->messageLabel, rig.row->bedButtonTemplate->messageLabel);
    // The icon shows the job's uploaded picture.
    ASSERT_TRUE(tile->icon->getImage());
    EXPECT_NE(printing->thumbnail.texture(), 0u);
    EXPECT_EQ(tile->icon->getImage()->getName(), printing->thumbnail.texture());
    EXPECT_EQ(tile->icon->getImage()->getWidth(), 256u);

    // Later refreshes follow the state; the printer text keeps what it was when the tile was made.
    slicing->state = PSAPrintJob::kSliced;
    printing->printerKey = "Kovo-KV0002";
    rig.frames();
    EXPECT_EQ(rig.tile(slicing->id)->messageLabel->getTextKey(), "mSliced");
    EXPECT_EQ(rig.tile(slicing->id)->getMessage(), "Sliced");
    EXPECT_EQ(tile->getPrinterID(), "Kovo-KV0001");
    EXPECT_EQ(rig.tileCount(), 4);
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedlist") + "/tiles.png"));
}

TEST_F(printui_bedlist, aFinishedJobGetsOneCloseIconOnItsTile)
{
    ASSERT_TRUE(rig.row);
    auto job = rig.addJob(PSAPrintJob::kPrinting);
    rig.frames();
    EXPECT_FALSE(rig.closeIcon(job->id));
    rig.printers().setPrintJobState(job->id, PSAPrintJob::kFinished);
    rig.frames(200);
    auto* close = dynamic_cast<Overlay*>(rig.closeIcon(job->id));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->anchor.get(), rig.tile(job->id));
    EXPECT_EQ(rig.list()->children.size(), 2u) << "one close icon however many refreshes";
    EXPECT_EQ(rig.tile(job->id)->messageLabel->getTextKey(), "mFinished");
    // Placed on the tile's top right corner.
    PrintBedButton* tile = rig.tile(job->id);
    EXPECT_GT(close->screenPos.x, tile->screenPos.x + tile->size.x / 2);
    EXPECT_LE(close->screenPos.x + close->size.x, tile->screenPos.x + tile->size.x);
    EXPECT_GE(close->screenPos.y, tile->screenPos.y);
}

TEST_F(printui_bedlist, theFirstSlicedBedIsSelectedByItselfAndClosesTheSlicingDialog)
{
    ASSERT_TRUE(rig.row);
    auto first = rig.addJob(PSAPrintJob::kSlicing, gcode("first.gcode"));
    auto second = rig.addJob(PSAPrintJob::kSlicing, gcode("second.gcode"));
    second->printTime = 3725.5;
    second->filamentVolume = 12345.0f;
    second->filamentStock = { 1.75, 0 };
    second->profileName = "Draft (PLA)";
    // No bed chosen yet: the captions show a dash, never their bare placeholder.
    EXPECT_EQ(printTimeText(), "Print time: \u2013");
    EXPECT_EQ(filamentText(), "Filament: \u2013");
    SlicingBarDialog::open(rig.dialog);
    rig.frames();
    ASSERT_TRUE(rig.dialog->isShown);
    EXPECT_STREQ(rig.list()->getSelectItemName(), "");

    second->state = PSAPrintJob::kReady;
    rig.frames();
    EXPECT_STREQ(rig.list()->getSelectItemName(), second->id.c_str());
    EXPECT_EQ(rig.printers().selectedPrintJobId, second->id);
    EXPECT_FALSE(rig.dialog->isShown);
    // Its G-code is in the preview, its profile and estimates in the print panel.
    ASSERT_TRUE(rig.preview->gcodeContainer);
    EXPECT_EQ(rig.preview->gcodeContainer, second->previewModels.lock());
    EXPECT_TRUE(rig.preview->gcodeContainer->loaded);
    EXPECT_EQ(second->gcodeLineCount, rig.preview->gcodeContainer->lineCount);
    EXPECT_GT(second->gcodeLineCount, 0);
    EXPECT_EQ(rig.panel->getSelectedPrintProfileName(), "Draft (PLA)");
    EXPECT_EQ(printTimeText(), "Print time: 1:02:05");
    EXPECT_EQ(filamentText(), "Filament: 5.13\u00a0m");
    EXPECT_EQ(rig.usageEvents(), "[{\"gcode_size\":" + std::to_string(second->gcodeLineCount) + "}");
    // The preview is shown in place of the 3D view, the whole tool path.
    EXPECT_TRUE(rig.preview->isDrawn());
    EXPECT_FALSE(rig.window.screen->canvasWidget->isDrawn());
    EXPECT_FLOAT_EQ(rig.preview->previewControls->getValue(), 1.0f);

    // With the dialog gone, a later sliced bed is not selected by itself.
    first->state = PSAPrintJob::kReady;
    rig.frames(200);
    EXPECT_STREQ(rig.list()->getSelectItemName(), second->id.c_str());
    EXPECT_EQ(rig.preview->gcodeContainer, second->previewModels.lock());
}

// While the slicing dialog waits on beds whose jobs do not change, the row polls the jobs without
// drawing the window each time: the frames are the dialog bar's own eight steps a second, which
// leave the processors to the slicing engine. A bed sliced meanwhile is still taken at once.
TEST_F(printui_bedlist, whileTheSlicingDialogWaitsTheRowDrawsNoFramesOfItsOwn)
{
    ASSERT_TRUE(rig.row);
    auto job = rig.addJob(PSAPrintJob::kSlicing, gcode());
    SlicingBarDialog::open(rig.dialog);
    rig.frames();
    ASSERT_TRUE(rig.dialog->isShown);
    rig.window.turns(200);
    const uint64_t before = sui::engine().framesDrawn;
    rig.window.turns(2000);
    const uint64_t drawn = sui::engine().framesDrawn - before;
    EXPECT_LE(drawn, 20u) << "the window was drawn at every turn while nothing changed";
    EXPECT_TRUE(rig.dialog->isShown);

    // A bed sliced meanwhile is taken on the next turns, with or without frames.
    job->state = PSAPrintJob::kReady;
    rig.window.turns(200);
    EXPECT_FALSE(rig.dialog->isShown);
    EXPECT_STREQ(rig.list()->getSelectItemName(), job->id.c_str());
}

// A tile whose job moves on while the slicing dialog waits (a bed's engine starting) is drawn
// from the changed picture's signature in the next frame, which draws the window under the dialog
// once and keeps it: asking for a frame of its own drew the whole window instead and dropped the
// kept picture, so the bar's next step drew the window again. A look that finds nothing new asks
// for nothing.
TEST_F(printui_bedlist, aTileChangedUnderTheSlicingDialogIsDrawnOnceUnderIt)
{
    ASSERT_TRUE(rig.row);
    auto job = rig.addJob(PSAPrintJob::kPreparing, gcode());
    SlicingBarDialog::open(rig.dialog);
    // A bar with a value stands still: the frames below are the row's alone.
    SlicingBarDialog::updatePercentage(rig.dialog, 0.1f);
    rig.frames();
    ASSERT_TRUE(rig.dialog->isShown);
    rig.window.turns(600);
    ASSERT_EQ(rig.tile(job->id)->getMessage(), "Preparing…");

    struct Look {
        const char* what;
        uint32_t state;
        const char* message;
        bool frame;
    };
    const Look looks[] = {
        { "nothing new", PSAPrintJob::kPreparing, "Preparing…", false },
        { "the engine started", PSAPrintJob::kSlicing, "Slicing…", true },
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        job->state = look.state;
        // Turns until the row has looked, each without the frame of its pass.
        bool asked = false;
        bool wanted = false;
        for (int turn = 0; turn < 40 && !wanted; ++turn) {
            sui::engine().nextFrameTime = UINT64_MAX;
            sui::engine().step();
            asked = asked || sui::engine().redrawWanted;
            wanted = sui::engine().frameWanted();
            rig.window.fixture.clock.advance(17);
        }
        EXPECT_EQ(rig.tile(job->id)->getMessage(), look.message);
        EXPECT_FALSE(asked) << "the row asked for a whole frame";
        EXPECT_EQ(wanted, look.frame);
        sui::engine().nextFrameTime = 0;
        rig.window.turns(400);
    }
    // The bar's next values draw the picture kept under the dialog, the changed tile in it.
    const uint64_t framesBefore = sui::engine().framesDrawn;
    const uint64_t keptBefore = sui::engine().framesOverKeptPicture;
    for (const float fraction : { 0.2f, 0.3f, 0.4f }) {
        SlicingBarDialog::updatePercentage(rig.dialog, fraction);
        rig.window.turns(200);
    }
    EXPECT_EQ(sui::engine().framesDrawn - framesBefore, 3u);
    EXPECT_EQ(sui::engine().framesOverKeptPicture - keptBefore, sui::engine().framesDrawn - framesBefore);
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedlist") + "/slicing-dialog.png"));
    SlicingBarDialog::close(rig.dialog);
}

// Once a bed's engine has ended (the slicing thread wakes the loop), the row looks at once and the
// job takes its last steps there: the bed is shown, and the dialog closed, on the first turn after
// the slice came back, not at the row's next paced look after the job's turns in the printers'
// poll.
TEST_F(printui_bedlist, aBedWhoseSliceHasComeBackIsShownOnTheNextTurn)
{
    ASSERT_TRUE(rig.row);
    auto job = rig.addJob(PSAPrintJob::kSlicing);
    const std::string path = gcode();
    job->stlPath = path.substr(0, path.size() - std::string(".gcode").size());
    SlicingBarDialog::open(rig.dialog);
    rig.frames();
    rig.window.turns(200);
    // Two turns with the clock standing still: the row's paced look, if due, is spent.
    sui::engine().step();
    sui::engine().step();
    ASSERT_TRUE(rig.dialog->isShown);
    // The engine's run has ended: its result is there.
    std::promise<std::string> result;
    job->slicingResult = result.get_future();
    result.set_value("finished;\nPrint time (s): 3725\n");
    sui::engine().step();
    EXPECT_EQ(job->state, PSAPrintJob::kReady);
    EXPECT_EQ(job->gcodePath, path);
    EXPECT_DOUBLE_EQ(job->printTime, 3725.0);
    EXPECT_FALSE(rig.dialog->isShown);
    EXPECT_STREQ(rig.list()->getSelectItemName(), job->id.c_str());
}

TEST_F(printui_bedlist, cancelInTheSlicingDialogStopsEveryBedStillSlicing)
{
    ASSERT_TRUE(rig.row);
    auto slicing = rig.addJob(PSAPrintJob::kSlicing);
    auto preparing = rig.addJob(PSAPrintJob::kPreparing);
    auto sliced = rig.addJob(PSAPrintJob::kFinished, gcode());
    rig.dialog->openWithText("slicingModel");
    rig.frames();
    ASSERT_TRUE(rig.dialog->isShown);
    ASSERT_TRUE(rig.dialog->cancelButton->isReallyVisible());
    click(rig.dialog->cancelButton.get());

    EXPECT_FALSE(rig.dialog->isShown);
    for (const auto& job : { slicing, preparing }) {
        EXPECT_EQ(job->state, PSAPrintJob::kError);
        EXPECT_EQ(rig.tile(job->id)->getMessage(), "Cancelled");
        EXPECT_EQ(rig.tile(job->id)->toolTip, "Slicing was cancelled.");
    }
    EXPECT_EQ(sliced->state, PSAPrintJob::kFinished);
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedlist") + "/cancelled.png"));
}

TEST_F(printui_bedlist, aBedSlicedAgainShowsNoEstimatesUntilItsNewSliceIsDone)
{
    ASSERT_TRUE(rig.row);
    auto job = rig.addJob(PSAPrintJob::kReady, gcode());
    job->printTime = 3725.5;
    job->filamentVolume = 12345.0f;
    job->filamentStock = { 1.75, 0 };
    rig.frames();
    select(job->id);
    ASSERT_EQ(printTimeText(), "Print time: 1:02:05");
    // Sliced again (another profile): the figures of the slice before are not this bed's.
    for (uint32_t state : { PSAPrintJob::kCreated, PSAPrintJob::kPreparing, PSAPrintJob::kSlicing }) {
        job->state = state;
        rig.frames();
        EXPECT_EQ(printTimeText(), "Print time: \u2013") << state;
        EXPECT_EQ(filamentText(), "Filament: \u2013") << state;
    }
    job->printTime = 60;
    job->filamentVolume = 20000.0f;
    job->filamentStock = { 2.85, 1.24 };
    job->state = PSAPrintJob::kReady;
    rig.frames();
    EXPECT_EQ(printTimeText(), "Print time: 0:01:00");
    EXPECT_EQ(filamentText(), "Filament: 3.14\u00a0m (24.8\u00a0g)");
}

TEST_F(printui_bedlist, aPausedPrintSaysPausedOnItsTileAsOnItsPrintersCard)
{
    ASSERT_TRUE(rig.row);
    auto job = rig.addJob(PSAPrintJob::kPrinting);
    job->printerKey = "Kovo-KV0001";
    job->sendAnswered = true;
    auto report = [&](const char* status) {
        PSALink::PSALinkesponce reply;
        reply.response = std::string(R"({"response":{"status":"ok","data":{"KV0001":{"printerstatus":")") + status
            + R"(","jobuuid":")" + job->id + R"("}}}})";
        rig.printers().mergeStatusReply(reply);
        rig.frames();
    };
    for (const auto& [status, tileText] : { std::pair { "paused", "Paused" }, std::pair { "printing", "Printing" } }) {
        report(status);
        EXPECT_EQ(rig.tile(job->id)->getMessage(), tileText) << status;
    }
}

TEST_F(printui_bedlist, theSlicingDialogOffersCancelAgainForTheNextSliceAndOkStopsNothing)
{
    ASSERT_TRUE(rig.row);
    // A first slice that ended: the dialog's only button is OK, which only closes it.
    rig.dialog->openWithText("slicingModel");
    SlicingBarDialog::updatePercentage(rig.dialog, 1.0f);
    rig.frames();
    ASSERT_TRUE(rig.dialog->okButton->isReallyVisible());
    auto slicing = rig.addJob(PSAPrintJob::kSlicing);
    click(rig.dialog->okButton.get());
    EXPECT_FALSE(rig.dialog->isShown);
    EXPECT_EQ(slicing->state, PSAPrintJob::kSlicing);

    // Slicing again: Cancel, not the OK of the slice before.
    rig.dialog->openWithText("slicingModel");
    rig.frames();
    EXPECT_TRUE(rig.dialog->cancelButton->isReallyVisible());
    EXPECT_FALSE(rig.dialog->okButton->isReallyVisible());
}

TEST_F(printui_bedlist, aBedSlicedAgainIsSelectedAgainAndItsNewGcodeRead)
{
    ASSERT_TRUE(rig.row);
    auto job = rig.addJob(PSAPrintJob::kSlicing, gcode());
    SlicingBarDialog::open(rig.dialog);
    job->state = PSAPrintJob::kReady;
    rig.frames();
    std::weak_ptr<GCODEModelsContainer> before = rig.preview->gcodeContainer;
    ASSERT_FALSE(before.expired());

    // A profile change slices the selected bed again: its preview reference goes, the dialog opens.
    job->state = PSAPrintJob::kSlicing;
    job->previewModels.reset();
    SlicingBarDialog::open(rig.dialog);
    rig.frames();
    EXPECT_TRUE(rig.dialog->isShown);
    job->state = PSAPrintJob::kReady;
    rig.frames();
    EXPECT_FALSE(rig.dialog->isShown);
    EXPECT_TRUE(before.expired()) << "the new container replaced the old one in the preview";
    EXPECT_EQ(rig.preview->gcodeContainer, job->previewModels.lock());
    EXPECT_NE(rig.usageEvents().find("},{"), std::string::npos) << "a second usage event";
}

TEST_F(printui_bedlist, clickingATileSelectsItsJobAndAgainChangesNothing)
{
    ASSERT_TRUE(rig.row);
    auto sliced = rig.addJob(PSAPrintJob::kReady, gcode("a.gcode"));
    auto slicing = rig.addJob(PSAPrintJob::kSlicing);
    slicing->printTime = 61.0;
    slicing->profileName = "High Quality (PLA)";
    auto printing = rig.addJob(PSAPrintJob::kPrinting, gcode("c.gcode"));
    rig.frames();

    PrintBedButton* tile = rig.tile(sliced->id);
    click(tile);
    EXPECT_EQ(rig.printers().selectedPrintJobId, sliced->id);
    ASSERT_TRUE(rig.preview->gcodeContainer);
    EXPECT_EQ(rig.preview->gcodeContainer, sliced->previewModels.lock());
    const std::string oneEvent = rig.usageEvents();
    EXPECT_EQ(oneEvent.find("gcode_size"), 3u);
    // The selected tile again: no change event, nothing read again.
    click(tile);
    EXPECT_EQ(rig.usageEvents(), oneEvent);
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedlist") + "/selected.png"));

    // A bed still slicing: its profile, no estimates yet, and no tool path: the other bed's
    // must not stand in for it, nor the playback bar offer that bed's time.
    EXPECT_EQ(rig.preview->previewControls->visibility, sui::Visible);
    PrintBedButton* other = rig.tile(slicing->id);
    click(other);
    EXPECT_EQ(rig.printers().selectedPrintJobId, slicing->id);
    EXPECT_EQ(rig.panel->getSelectedPrintProfileName(), "High Quality (PLA)");
    EXPECT_EQ(printTimeText(), "Print time: \u2013");
    EXPECT_FALSE(rig.preview->gcodeContainer);
    EXPECT_NE(rig.preview->previewControls->visibility, sui::Visible);
    EXPECT_TRUE(rig.panel->profileDropDown->touchEnabled);

    // A printing bed keeps its profile: the drop-down is disabled, and enabled again after.
    PrintBedButton* third = rig.tile(printing->id);
    click(third);
    EXPECT_FALSE(rig.panel->profileDropDown->touchEnabled);
    click(tile);
    EXPECT_TRUE(rig.panel->profileDropDown->touchEnabled);
    // The first bed's container went with the preview's switch, so it was read again.
    EXPECT_NE(rig.usageEvents().find("},{"), std::string::npos);
}

TEST_F(printui_bedlist, aFailedJobShowsItsMessageInTheSlicingDialog)
{
    ASSERT_TRUE(rig.row);
    auto failed = rig.addJob(PSAPrintJob::kError);
    failed->failureText = "slicingModel";
    rig.frames();
    EXPECT_EQ(rig.tile(failed->id)->messageLabel->getTextKey(), "mError");
    select(failed->id);
    EXPECT_TRUE(rig.dialog->isShown || rig.dialog->progressStarted);
    EXPECT_EQ(rig.dialog->displayText->getText(), "Slicing the model…");
    EXPECT_FALSE(rig.preview->gcodeContainer);
}

// Once no bed is being sliced any more, the slicing dialog never goes on waiting: a ready bed is
// shown and the dialog closed; with none ready, the failed bed is selected and the dialog says
// why it failed, finished, with OK in place of Cancel. The beds end one after the other, the
// first while the other is still being sliced.
TEST_F(printui_bedlist, theSlicingDialogEndsWhenNoBedIsLeftToSlice)
{
    constexpr uint32_t kFails = PSAPrintJob::kError;
    constexpr uint32_t kReady = PSAPrintJob::kReady;
    const std::string nothingToPrint =
        "The model is too small or too thin to print: slicing it left no layer to print. Make it larger and try again.";
    struct Case {
        const char* name;
        std::vector<uint32_t> ends;
        // Which bed is selected at the end, and whether the dialog stays to tell why.
        std::size_t selected;
        bool failureShown;
    };
    const Case cases[] = {
        { "one bed that failed", { kFails }, 0, true },
        { "a failed bed and a ready one", { kFails, kReady }, 1, false },
        { "a ready bed and a failed one", { kReady, kFails }, 0, false },
        { "two failed beds", { kFails, kFails }, 0, true },
    };
    ASSERT_TRUE(rig.row);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.enterPrintMode();
        ASSERT_TRUE(rig.row);
        std::vector<std::shared_ptr<PSAPrintJob>> beds;
        for (std::size_t i = 0; i < c.ends.size(); ++i)
            beds.push_back(rig.addJob(PSAPrintJob::kSlicing, gcode("bed" + std::to_string(i) + ".gcode")));
        rig.dialog->openWithText("slicingModel");
        rig.frames();
        ASSERT_TRUE(rig.dialog->isShown);

        for (std::size_t i = 0; i < beds.size(); ++i) {
            // Each failed bed has a reason of its own: the first's is the engine's empty slice.
            if (c.ends[i] == kFails)
                beds[i]->failureText = i == 0 ? kNothingToPrintKey : "unknownPrintProfile";
            beds[i]->state = c.ends[i];
            rig.frames();
            if (i + 1 < beds.size() && c.ends[i] == kFails) {
                // Another bed is still being sliced: the dialog waits on it.
                EXPECT_TRUE(rig.dialog->isShown);
                EXPECT_TRUE(rig.dialog->cancelButton->isReallyVisible());
                EXPECT_EQ(rig.dialog->displayText->getText(), "Slicing the model…");
            }
        }
        const std::string chosen = beds[c.selected]->id;
        EXPECT_STREQ(rig.list()->getSelectItemName(), chosen.c_str());
        EXPECT_EQ(rig.printers().selectedPrintJobId, chosen);
        EXPECT_EQ(rig.dialog->isShown, c.failureShown);
        if (c.failureShown) {
            EXPECT_EQ(rig.dialog->displayText->getText(), nothingToPrint);
            EXPECT_FLOAT_EQ(rig.dialog->progressBar->getValue(), 1.0f);
            EXPECT_FALSE(rig.dialog->progressBar->isIndeterminate());
            EXPECT_TRUE(rig.dialog->okButton->isReallyVisible());
            EXPECT_FALSE(rig.dialog->cancelButton->isReallyVisible());
            EXPECT_FALSE(rig.preview->gcodeContainer) << "a failed bed has no tool path to show";
            if (c.ends.size() == 1) {
                ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedlist") + "/failed_bed.png"));
            }
            // Shown once: the later looks leave the dialog as it is, and OK dismisses it.
            rig.frames(300);
            EXPECT_TRUE(rig.dialog->isShown);
            click(rig.dialog->okButton.get());
            EXPECT_FALSE(rig.dialog->isShown);
            EXPECT_STREQ(rig.list()->getSelectItemName(), chosen.c_str());
        } else {
            EXPECT_EQ(rig.preview->gcodeContainer, beds[c.selected]->previewModels.lock());
        }
        // Each failed bed's tile is marked, with its reason as the tip (laid out by a frame).
        rig.frames();
        for (const auto& bed : beds)
            if (bed->state == kFails) {
                PrintBedButton* tile = rig.tile(bed->id);
                ASSERT_TRUE(tile);
                EXPECT_EQ(tile->errorIcon->visibility, sui::Overlapping);
                // The mark sits in the row of the word it goes with, clear of the picture's frame.
                const sui::Widget& mark = *tile->errorIcon;
                const sui::Widget& frame = *tile->icon->parent;
                const sui::Widget& word = *tile->messageLabel;
                EXPECT_GE(mark.screenPos.y, frame.screenPos.y + frame.size.y);
                EXPECT_GE(mark.screenPos.y, word.screenPos.y);
                EXPECT_LE(mark.screenPos.y + mark.size.y, word.screenPos.y + word.size.y);
                EXPECT_EQ(tile->toolTip, bed->failureText == kNothingToPrintKey ? nothingToPrint
                                                                                 : "The chosen print profile cannot be found.");
            }
        if (rig.dialog->isShown)
            SlicingBarDialog::close(rig.dialog);
        for (const auto& bed : beds)
            rig.printers().removePrintJob(bed->id);
    }
}

TEST_F(printui_bedlist, theCloseIconRemovesTheJobItsTileAndThePreviewOfIt)
{
    ASSERT_TRUE(rig.row);
    auto kept = rig.addJob(PSAPrintJob::kFinished, gcode("kept.gcode"));
    auto done = rig.addJob(PSAPrintJob::kFinished, gcode("done.gcode"), 0xFF2EB82E);
    rig.frames();
    select(done->id);
    ASSERT_TRUE(rig.preview->gcodeContainer);
    std::weak_ptr<PSAPrintJob> watch = done;
    const std::string id = done->id;
    done.reset();

    // The status poll goes on meanwhile, on its own thread, finishing jobs by id.
    std::atomic<bool> stop { false };
    std::thread poll([&] {
        while (!stop) {
            rig.printers().setPrintJobState(id, PSAPrintJob::kFinished);
            rig.printers().setPrintJobState(kept->id, PSAPrintJob::kFinished);
        }
    });
    Widget* close = rig.closeIcon(id);
    ASSERT_TRUE(close);
    click(close);
    rig.frames();
    stop = true;
    poll.join();

    EXPECT_EQ(rig.printers().getPrintJob(id), nullptr);
    EXPECT_TRUE(watch.expired()) << "the job and its picture are freed";
    EXPECT_FALSE(rig.tile(id));
    EXPECT_FALSE(rig.closeIcon(id));
    EXPECT_EQ(rig.printers().selectedPrintJobId, "");
    EXPECT_STREQ(rig.list()->getSelectItemName(), "");
    EXPECT_FALSE(rig.preview->gcodeContainer);
    // The other finished bed stays, with its icon.
    EXPECT_TRUE(rig.tile(kept->id));
    EXPECT_TRUE(rig.closeIcon(kept->id));
    EXPECT_EQ(rig.tileCount(), 1);
}

// The bed's picture as the scene draws it lies on a clear ground, so its tile shows it on the
// theme's own picture ground: white in the light theme, the view's dark ground in the dark one,
// and a theme chosen while the row is shown recolours the tile at once.
TEST_F(printui_bedlist, theBedsPictureLiesOnTheThemesGround)
{
    ASSERT_TRUE(rig.row);
    rig.window.addBox({ 12, 12, 12 });
    SRscene& scene = rig.window.scene();
    ASSERT_EQ(scene.packModelsInToBeds(), 1u);
    auto job = rig.addJob(PSAPrintJob::kReady);
    job->thumbnail = PrintBedButtonThumbnail();
    ASSERT_TRUE(scene.renderBedThumbnail(job->thumbnail, 0));
    SDL_Surface* picture = job->thumbnail.surface();
    ASSERT_TRUE(picture);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ABGR8888, 0);
    ASSERT_TRUE(rgba);
    const auto alphaAt = [&](int x, int y) { return static_cast<const uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3]; };
    EXPECT_EQ(alphaAt(2, 2), 0) << "the ground around the models is clear";
    EXPECT_EQ(alphaAt(rgba->w / 2, rgba->h / 2), 255) << "the model itself is opaque";
    SDL_FreeSurface(rgba);

    struct Ground {
        const char* theme;
        uint32_t colour;  // 0xBBGGRR, as the window's pixels read
    };
    for (const Ground& ground : { Ground { "light", 0xFFFFFF }, Ground { "dark", 0x26211E }, Ground { "light", 0xFFFFFF } }) {
        SCOPED_TRACE(ground.theme);
        rig.window.settings->theme = ground.theme;
        rig.window.screen->changeTheme();
        rig.frames();
        PrintBedButton* tile = rig.tile(job->id);
        ASSERT_TRUE(tile && tile->icon);
        ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedlist") + "/picture_ground_" + ground.theme + ".png"));
        const Widget& icon = *tile->icon;
        const int left = int(icon.screenPos.x), top = int(icon.screenPos.y);
        const int right = left + int(icon.size.x) - 1, bottom = top + int(icon.size.y) - 1;
        for (const auto& [x, y] : { std::pair { left + 2, top + 2 }, std::pair { right - 2, bottom - 2 } })
            EXPECT_EQ(pixelAt(rig.screen(), x, y) & 0xFFFFFFu, ground.colour) << std::hex << "at " << std::dec << x << "," << y;
        const uint32_t middle = pixelAt(rig.screen(), (left + right) / 2, (top + bottom) / 2) & 0xFFFFFFu;
        EXPECT_NE(middle, ground.colour) << "the model shows in the middle";
    }
}

// Each click on ">" or "<" brings the next tile the row cuts or hides on that side wholly into
// view, even when its press and release come together before any frame (a quick hand, a click
// made by a tool); held, the button goes on tile after tile after a pause until it is released.
TEST_F(printui_bedlist, eachClickOnAScrollButtonBringsTheNextTileIntoViewAndHoldingGoesOn)
{
    ASSERT_TRUE(rig.row);
    for (int i = 0; i < 16; ++i)
        rig.addJob(PSAPrintJob::kSliced);
    rig.frames();
    SelectionList* list = rig.list();
    ASSERT_LT(list->scrollMin.x, -300.0f) << "sixteen tiles overflow the row";
    EXPECT_EQ(list->scroll.x, 0.0f);
    auto* right = rig.row->findWidgetByName("scrollRightButton").get();
    auto* left = rig.row->findWidgetByName("scrollLeftButton").get();
    ASSERT_TRUE(right && left);
    const float rowEnd = list->screenPos.x + list->size.x;

    // Quick clicks on ">" walk the row to its end, a whole tile each.
    int clicks = 0;
    for (; clicks < 30 && list->scroll.x > list->scrollMin.x; ++clicks) {
        // The tile the click should show: the first one the row's end cuts or hides. Close
        // icons lie over their tiles and take no place of their own.
        // Tiles out of view are not drawn: where the row lays them out tells.
        Widget* next = nullptr;
        for (const auto& child : list->children)
            if ((child->visibility & VisTakesSpace) && child->pos.x + child->size.x + list->scroll.x > list->pos.x + list->size.x + 1.0f
                && (!next || child->pos.x < next->pos.x))
                next = child.get();
        pushMotion(rig.screen(), midX(*right), midY(*right) - 150);
        runFor(rig.window.fixture, 50);
        const float before = list->scroll.x;
        sui::testkit::click(rig.window.fixture, rig.screen(), midX(*right), midY(*right));
        engine().runOnce(true);
        ASSERT_LT(list->scroll.x, before) << "click " << clicks + 1 << " was lost";
        rig.frames();
        if (next)
            EXPECT_NEAR(next->screenPos.x + next->size.x, rowEnd, 0.5f) << "click " << clicks + 1 << " shows the next tile whole";
        else
            EXPECT_EQ(list->scroll.x, list->scrollMin.x) << "every tile whole, the click shows the row's end";
    }
    EXPECT_GE(clicks, 3);
    EXPECT_EQ(list->scroll.x, list->scrollMin.x) << "the clicks reached the row's end";
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedlist") + "/scrolled_to_end.png"));

    // Holding "<": a tile at the press, a pause, then more until the release.
    pushButton(rig.window.fixture, rig.screen(), true, midX(*left), midY(*left));
    runFor(rig.window.fixture, 17, 17);
    const float once = list->scroll.x;
    EXPECT_GT(once, list->scrollMin.x) << "the press scrolls at once";
    runFor(rig.window.fixture, 300, 17);
    EXPECT_EQ(list->scroll.x, once) << "a pause before the press repeats";
    runFor(rig.window.fixture, 300, 17);
    const float held = list->scroll.x;
    EXPECT_GT(held, once) << "held, it repeats";
    EXPECT_LT(held, 0.0f) << "still short of the start";
    pushButton(rig.window.fixture, rig.screen(), false, midX(*left), midY(*left));
    runFor(rig.window.fixture, 500, 17);
    EXPECT_EQ(list->scroll.x, held) << "releasing stops at once";
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedlist") + "/scrolled.png"));
}

TEST_F(printui_bedlist, usageEventsAreWrittenOnlyWithConsent)
{
    Logger& logger = *Logger::getInstance();
    std::remove(logger.eventsFilePath().c_str());
    GCodeDataLog event(4200);
    rig.window.settings->pip = 2;
    logger.logEvent(event);
    EXPECT_EQ(rig.usageEvents(), "");
    // Not asked yet is no consent either.
    rig.window.settings->pip = 0;
    logger.logEvent(event);
    EXPECT_EQ(rig.usageEvents(), "");
    rig.window.settings->pip = 1;
    logger.logEvent(event);
    GCodeDataLog second(7);
    logger.logEvent(second);
    EXPECT_EQ(rig.usageEvents(), "[{\"gcode_size\":4200},{\"gcode_size\":7}");
}
