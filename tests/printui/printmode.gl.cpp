// Print mode in the whole main window: packing a scene onto beds, one job per bed with its bed
// thumbnail, slicing by the real engine with the progress dialog, the too-big message, jobs that
// cannot be sliced, the profile drop-down re-slicing the current bed, and the way back to design
// mode. Screenshots of print mode go to test-output/printui_printmode.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>
#include <thread>

#include "core/LongWork.h"
#include "core/futils.h"
#include "panels/SlicingBarDialog.h"
#include "printing/BinarySTL.h"
#include "printing/GCODEModelsContainer.h"
#include "printing/PSALink.h"
#include "printing/PSAPrintJob.h"
#include "printui/AnimatedGCODEPreviewControls.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/PrintBedLayoutPanel.h"
#include "sui/BackStack.h"
#include "sui/DropDown.h"
#include "sui/Image.h"
#include "sui/PopupMenu.h"
#include "sui/ProgressBar.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "tests/printui/MainWindowKit.h"

using printuitest::MainWindow;

namespace {

std::string shot(const std::string& name)
{
    return sui::testkit::outputDir("printui_printmode") + "/" + name;
}

std::vector<std::shared_ptr<PSAPrintJob>> jobs(MainWindow& w)
{
    std::vector<std::shared_ptr<PSAPrintJob>> out;
    for (const std::string& id : w.screen->printerManager.getPrintJobList())
        out.push_back(w.screen->printerManager.getPrintJob(id));
    return out;
}

bool settled(const PSAPrintJob& job)
{
    return job.state == PSAPrintJob::kReady || job.state == PSAPrintJob::kError;
}

// Steps the jobs (as the main loop does) until every one is ready or failed.
bool sliceAll(MainWindow& w, int budgetMs = 180000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    while (std::chrono::steady_clock::now() < until) {
        w.screen->printerManager.jobTick();
        bool done = true;
        for (const auto& job : jobs(w))
            done = done && settled(*job);
        if (done)
            return true;
        w.run(17);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int lineCount(const std::string& path)
{
    std::string text = futils::loadFileString(path.c_str());
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

SlicingBarDialog* slicingDialog(MainWindow& w)
{
    return dynamic_cast<SlicingBarDialog*>(w.screen->slicingBarDialog.get());
}

bool menuItemEnabled(MainWindow& w, const char* name)
{
    auto item = w.screen->viewMenu ? w.screen->viewMenu->findItemByName(name) : nullptr;
    return item && item->isEnabled();
}

class printui_printmode : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!t3dtest::haveProgram("CuraEngine"))
            T3D_SKIP_WITHOUT_TOOL("CuraEngine missing");
    }
};

}  // namespace

TEST_F(printui_printmode, TwoModelsGiveTwoBedsSlicedByTheEngine)
{
    MainWindow w;
    w.addBox({ 10, 10, 10 }, -30, 0);
    w.addBox({ 6, 15, 6 }, 30, 10);
    w.screen->setPrintMode();

    SRscene& scene = w.scene();
    EXPECT_TRUE(scene.printMode);
    std::vector<std::shared_ptr<PSAPrintJob>> all = jobs(w);
    ASSERT_EQ(all.size(), 2u);
    for (const auto& job : all) {
        EXPECT_NE(job->state.load(), uint32_t(PSAPrintJob::kError)) << job->failureText;
        EXPECT_EQ(job->profileName, "Standard (PLA)");
        // The bed went straight into its STL: a box is 12 facets, and no list of them is held.
        ASSERT_TRUE(job->bedSTL);
        const std::string stl = futils::loadFileString(job->bedSTL->path.c_str());
        EXPECT_EQ(stl.size(), binarystl::facetOffset(12)) << job->bedSTL->path;
        ASSERT_GE(stl.size(), binarystl::kHeaderBytes);
        EXPECT_EQ(uint8_t(stl[80]), 12u) << "the facet count";
        EXPECT_TRUE(job->triangles.empty());
        // The bed's picture waits for the engines: drawn now it would take their processors.
        EXPECT_TRUE(job->thumbnail.IsEmpty());
        EXPECT_GE(job->thumbnailBed, 0);
        // Each bed's STL and engine are under way, not left for the job's next turn of the main
        // loop.
        EXPECT_EQ(job->subStep, 2u);
        EXPECT_TRUE(job->stlExportResult.valid());
        EXPECT_TRUE(job->slicingResult.valid());
        EXPECT_TRUE(job->volumeChecked);
    }
    // The slicing progress dialog with its text, the print side shown, the View menu swapped.
    SlicingBarDialog* dialog = slicingDialog(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isShown);
    ASSERT_NE(dialog->displayText, nullptr);
    EXPECT_EQ(dialog->displayText->getText(), "Slicing the model…");
    EXPECT_EQ(w.panel()->visibility, sui::Visible);
    auto* pages = dynamic_cast<sui::Container*>(w.screen->printBedLayoutPanelPagesContainer);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->children.size(), 1u);
    EXPECT_EQ(pages->children.front()->name, "printBedLayoutPanel");
    // Each bed's tile is there for print mode's first frame: made at the list's first look, the
    // tiles would lay the window out and draw it whole once more while the engines start.
    auto* firstList = dynamic_cast<PrintBedLayoutPanel*>(pages->children.front().get());
    ASSERT_NE(firstList, nullptr);
    ASSERT_NE(firstList->bedSelectionList, nullptr);
    for (const auto& job : all)
        EXPECT_NE(firstList->bedSelectionList->findWidgetByName(job->id.c_str()), nullptr) << "no tile for " << job->id;
    EXPECT_EQ(w.screen->canvasWidget->visibility, sui::Collapsed);
    EXPECT_EQ(w.screen->gcodePreviewWidget->visibility, sui::Visible);
    EXPECT_EQ(w.screen->leftToolbar->visibility, sui::Collapsed);
    EXPECT_TRUE(menuItemEnabled(w, "ShowDesignArea"));
    EXPECT_FALSE(menuItemEnabled(w, "Show3DPrintPreview"));
    EXPECT_TRUE(w.screen->isPrintMode());
    w.turns(300);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("slicing.png")));
    for (const auto& job : jobs(w))
        if (!settled(*job)) {
            EXPECT_TRUE(job->thumbnail.IsEmpty()) << "drawn while a bed was being sliced";
        }

    ASSERT_TRUE(sliceAll(w));
    for (const auto& job : jobs(w)) {
        ASSERT_EQ(job->state.load(), uint32_t(PSAPrintJob::kReady)) << job->failureText;
        std::string gcode = futils::loadFileString(job->gcodePath.c_str());
        EXPECT_NE(gcode.find(";LAYER_COUNT:"), std::string::npos) << job->gcodePath;
        EXPECT_GT(job->printTime, 0.0);
    }
    // The taller model needs more layers than the other.
    std::vector<std::shared_ptr<PSAPrintJob>> done = jobs(w);
    EXPECT_NE(lineCount(done[0]->gcodePath), lineCount(done[1]->gcodePath));

    SlicingBarDialog::close(dialog);
    w.turns(500);
    // Once the engines are done and the dialog has gone, each bed has its picture, and its tile
    // shows it.
    auto* bedList = dynamic_cast<PrintBedLayoutPanel*>(pages->children.front().get());
    ASSERT_NE(bedList, nullptr);
    sui::SelectionList* tiles = bedList->bedSelectionList;
    ASSERT_NE(tiles, nullptr);
    for (const auto& job : jobs(w)) {
        EXPECT_EQ(job->thumbnailBed, -1);
        ASSERT_FALSE(job->thumbnail.IsEmpty());
        EXPECT_EQ(job->thumbnail.surface()->w, 256);
        EXPECT_EQ(job->thumbnail.surface()->h, 256);
        EXPECT_NE(job->thumbnail.texture(), 0u);
        auto* tile = dynamic_cast<PrintBedButton*>(tiles->findWidgetByName(job->id.c_str()).get());
        ASSERT_NE(tile, nullptr);
        ASSERT_NE(tile->icon->getImage(), nullptr);
        EXPECT_EQ(tile->icon->getImage()->getName(), job->thumbnail.texture());
    }
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("print_mode.png")));
    // The beds' pictures were drawn in 3D between frames: the window after them still shows every
    // widget's own shade, the light ones included.
    for (const char* id : { "designButton", "storeButton" }) {
        SCOPED_TRACE(id);
        const std::shared_ptr<sui::Widget> widget = w.screen->widgets[id];
        ASSERT_TRUE(widget);
        const CIwColour shade = widget->backgroundColor;
        ASSERT_NE(shade.a, 0);
        const int x = int(widget->screenPos.x) + 4;
        const int y = int(widget->screenPos.y + widget->size.y / 2.0f);
        const uint32_t drawn = sui::testkit::pixelAt(*w.screen, x, y) & 0xffffffu;
        const uint32_t wanted = uint32_t(shade.r) | uint32_t(shade.g) << 8 | uint32_t(shade.b) << 16;
        EXPECT_EQ(drawn, wanted) << std::hex << drawn << " at " << std::dec << x << "," << y;
    }
}

// While the beds' models are gathered behind the progress, the window shows print mode's view of
// the bed in place of the models, which a large scene would take the gathering's processors to
// draw once more; a cancelled gathering gives the models' view back.
TEST_F(printui_printmode, BehindThePreparingProgressTheWindowShowsThePrintViewNotTheModels)
{
    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel ? "cancelled" : "gathered");
        MainWindow w;
        w.addBox({ 10, 10, 10 }, 0, 0);
        w.run(100);
        bool presented = false;
        int canvas = sui::Visible, preview = sui::Collapsed;
        LongWork::setPresenter([&](const std::shared_ptr<LongWork::State>& state) {
            presented = true;
            canvas = w.screen->canvasWidget->visibility;
            preview = w.screen->gcodePreviewWidget->visibility;
            if (!cancel) {
                EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("preparing.png")));
            }
            while (!cancel && !state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return !cancel;
        });
        w.screen->setPrintMode();
        LongWork::setPresenter(nullptr);
        ASSERT_TRUE(presented);
        EXPECT_EQ(canvas, sui::Collapsed) << "the models were shown behind the progress";
        EXPECT_EQ(preview, sui::Visible);
        EXPECT_EQ(w.screen->isPrintMode(), !cancel);
        EXPECT_EQ(w.screen->canvasWidget->visibility, cancel ? sui::Visible : sui::Collapsed);
        EXPECT_EQ(w.screen->gcodePreviewWidget->visibility, cancel ? sui::Collapsed : sui::Visible);
        LongWork::waitIdle(60000);
    }
}

TEST_F(printui_printmode, ModelsTooBigForTheBedShowTheMessage)
{
    MainWindow w;
    w.addBox({ 80, 5, 80 });
    w.screen->setPrintMode();
    std::vector<std::shared_ptr<PSAPrintJob>> all = jobs(w);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->state.load(), uint32_t(PSAPrintJob::kError));
    EXPECT_EQ(all[0]->failureText, "modelsTooWide");
    EXPECT_EQ(all[0]->failureArgs, (std::vector<std::string> { "160.0\u00a0\u00d7\u00a0160.0", "\u00d8\u00a0124.0" }));
    EXPECT_FALSE(slicingDialog(w)->isShown);
    ASSERT_TRUE(w.screen->printTooBigError);
    EXPECT_NE(w.screen->printTooBigError->parent, nullptr) << "the message is shown";
    EXPECT_EQ(w.screen->printTooBigError->visibility, sui::Visible);
    auto* caption = dynamic_cast<sui::TextLabel*>(w.screen->printTooBigErrorCaption);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getText(), "Too big for the print bed");
    // The print side is shown all the same, with the bed chosen and why it cannot be printed:
    // behind the message there is no bed to wait for.
    EXPECT_EQ(w.panel()->visibility, sui::Visible);
    EXPECT_EQ(w.screen->printerManager.selectedPrintJobId, all[0]->id);
    auto* why = dynamic_cast<sui::TextLabel*>(w.panel()->bedFailureText);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->visibility, sui::Visible);
    EXPECT_EQ(why->getText(), "The models measure 160.0\u00a0\u00d7\u00a0160.0\u00a0mm on the bed, but this printer leaves them only "
                              "\u00d8\u00a0124.0\u00a0mm. Make them smaller or choose a larger printer.");
    EXPECT_FALSE(slicingDialog(w)->isShown) << "the bed's failure is in the panel, not in a second dialog";
    w.run(300);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("too_big.png")));
    sui::Screen::getBackStack().goBack();
    w.run(300);
    EXPECT_FALSE(slicingDialog(w)->isShown);
    EXPECT_EQ(w.screen->printerManager.selectedPrintJobId, all[0]->id);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("too_big_dismissed.png")));
}

TEST_F(printui_printmode, TheTooBigMessageNamesTheHeightWhenOnlyTheHeightIsWrong)
{
    // The placeholder's printer builds 130 mm high on its round bed.
    struct Case {
        const char* name;
        CIwFVec3 halfExtents;
        const char* text;
        bool inches = false;
    };
    const Case cases[] = {
        { "only too tall", { 10, 80, 10 },
          "The model is 160.0\u00a0mm tall, but this printer prints only up to 130.0\u00a0mm. Make it smaller or choose a taller printer." },
        // The round bed of 65 mm radius leaves 124 mm across, less the margin kept round its rim.
        { "too wide", { 80, 5, 80 },
          "The models measure 160.0\u00a0\u00d7\u00a0160.0\u00a0mm on the bed, but this printer leaves them only \u00d8\u00a0124.0\u00a0mm. "
          "Make them smaller or choose a larger printer." },
        { "a 300 mm bar", { 150, 5, 10 },
          "The models measure 300.0\u00a0\u00d7\u00a020.0\u00a0mm on the bed, but this printer leaves them only \u00d8\u00a0124.0\u00a0mm. "
          "Make them smaller or choose a larger printer." },
        // A user who works in inches reads the sizes in inches.
        { "only too tall, in inches", { 10, 80, 10 },
          "The model is 6.30\u00a0in tall, but this printer prints only up to 5.12\u00a0in. Make it smaller or choose a taller printer.",
          true },
        { "too wide, in inches", { 80, 5, 80 },
          "The models measure 6.30\u00a0\u00d7\u00a06.30\u00a0in on the bed, but this printer leaves them only \u00d8\u00a04.88\u00a0in. "
          "Make them smaller or choose a larger printer.",
          true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow w;
        if (c.inches)
            w.screen->changeUnits("inch");
        w.addBox(c.halfExtents);
        w.screen->setPrintMode();
        ASSERT_TRUE(w.screen->printTooBigError);
        ASSERT_NE(w.screen->printTooBigError->parent, nullptr) << "the message is shown";
        auto* body = dynamic_cast<sui::Container*>(w.screen->printTooBigError->findWidgetByName("body").get());
        ASSERT_NE(body, nullptr);
        auto* text = dynamic_cast<sui::TextLabel*>(body->findWidgetByName("text").get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getText(), c.text);
        if (c.halfExtents.y > 50) {
            w.run(300);
            EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot(c.inches ? "too_tall_inches.png" : "too_tall.png")));
        }
        sui::Screen::getBackStack().goBack();
    }
}

TEST_F(printui_printmode, EmptySceneShowsThePrintSideWithoutJobsOrDialogs)
{
    MainWindow w;
    w.screen->setPrintMode();
    EXPECT_TRUE(jobs(w).empty());
    EXPECT_FALSE(slicingDialog(w)->isShown);
    EXPECT_EQ(w.screen->printTooBigError->parent, nullptr);
    EXPECT_EQ(w.panel()->visibility, sui::Visible);
    // No job: the 3D view stays.
    EXPECT_EQ(w.screen->canvasWidget->visibility, sui::Visible);
    EXPECT_EQ(w.screen->gcodePreviewWidget->visibility, sui::Collapsed);
}

TEST_F(printui_printmode, UnknownProfileOrNoPrintPanelLeavesTheJobInError)
{
    {
        MainWindow w;
        w.addBox({ 10, 10, 10 });
        w.screen->printProfileStore().removedProfileAdvanced("Standard (PLA)");
        w.screen->setPrintMode();
        std::vector<std::shared_ptr<PSAPrintJob>> all = jobs(w);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]->state.load(), uint32_t(PSAPrintJob::kError));
        EXPECT_EQ(all[0]->failureText, "unknownPrintProfile");
        // The bed fits: this is no too-big case, and nothing is sliced. The bed is chosen, so
        // that the panel says why.
        EXPECT_EQ(w.screen->printTooBigError->parent, nullptr);
        EXPECT_FALSE(slicingDialog(w)->isShown);
        EXPECT_EQ(w.screen->printerManager.selectedPrintJobId, all[0]->id);
    }
    {
        MainWindow w;
        w.addBox({ 10, 10, 10 });
        PrintPanelsManager::instance.reset();
        w.screen->setPrintMode();
        std::vector<std::shared_ptr<PSAPrintJob>> all = jobs(w);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]->state.load(), uint32_t(PSAPrintJob::kError));
        EXPECT_EQ(all[0]->failureText, "unknownPrintProfile");
        EXPECT_EQ(w.screen->getBrimWidth(), 0.0f);
    }
}

TEST_F(printui_printmode, ProfileDropDownReslicesTheCurrentBed)
{
    MainWindow w;
    w.addBox({ 10, 10, 10 });
    w.screen->setPrintMode();
    ASSERT_TRUE(sliceAll(w));
    std::shared_ptr<PSAPrintJob> job = jobs(w).at(0);
    ASSERT_EQ(job->state.load(), uint32_t(PSAPrintJob::kReady)) << job->failureText;
    const int standardLines = lineCount(job->gcodePath);
    SlicingBarDialog* dialog = slicingDialog(w);
    SlicingBarDialog::close(dialog);

    MultiPrintPanel* panel = w.panel();
    sui::SelectionList* list = panel->profileDropDown->popupList;
    auto choose = [&](const char* name) {
        ASSERT_TRUE(panel->profileDropDown->selectItem(name));
        sui::Event action(sui::EventCode::Action);
        action.source = list;
        list->dispatch(action, 0);
    };
    // The drop-down opened by a click: the shipped profiles under their heading.
    w.run(100);
    sui::Widget* dropDown = panel->profileDropDown;
    sui::testkit::click(w.fixture, *w.screen, int(dropDown->screenPos.x + dropDown->size.x / 2),
                        int(dropDown->screenPos.y + dropDown->size.y / 2));
    w.run(200);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("profiles.png")));
    sui::engine().hidePopup();
    w.run(100);

    // No current job selected in the bed list: the choice alone slices nothing. (The bed list
    // selects the first bed sliced while the dialog is up, which it may have done meanwhile.)
    w.screen->printerManager.selectedPrintJobId.clear();
    choose("Draft (PLA)");
    EXPECT_EQ(job->state.load(), uint32_t(PSAPrintJob::kReady));
    EXPECT_FALSE(dialog->isShown);

    // The bed shown with its tool path and playback bar, as the user sees it before choosing.
    auto* preview = dynamic_cast<GCODEModelsWidget*>(w.screen->gcodePreviewWidget);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->previewControls, nullptr);
    auto* row = dynamic_cast<PrintBedLayoutPanel*>(panel->getPrintBedLayoutPanel());
    ASSERT_NE(row, nullptr);
    row->bedSelectionList->selectItem(job->id.c_str(), false);
    sui::Event pressed(sui::EventCode::Action);
    row->onPrintBedPressed(pressed);
    const std::shared_ptr<GCODEModelsContainer> before = preview->gcodeContainer;
    ASSERT_TRUE(before);
    EXPECT_EQ(preview->previewControls->visibility, sui::Visible);

    choose("Draft (PLA)");
    EXPECT_EQ(job->profileName, "Draft (PLA)");
    EXPECT_NE(job->state.load(), uint32_t(PSAPrintJob::kReady));
    EXPECT_TRUE(dialog->isShown);
    // While the bed is sliced again, the slice before is not offered as current: no tool path
    // of it, and no playback bar with its time.
    EXPECT_EQ(preview->gcodeContainer, nullptr);
    EXPECT_NE(preview->previewControls->visibility, sui::Visible);
    w.run(100);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("reslicing.png")));
    ASSERT_TRUE(sliceAll(w));
    ASSERT_EQ(job->state.load(), uint32_t(PSAPrintJob::kReady)) << job->failureText;
    // The new slice comes back with its own tool path and the bar to play it.
    w.turns(300);
    ASSERT_TRUE(preview->gcodeContainer);
    EXPECT_NE(preview->gcodeContainer, before);
    EXPECT_EQ(preview->gcodeContainer, job->previewModels.lock());
    EXPECT_EQ(preview->previewControls->visibility, sui::Visible);
    // Thicker layers: fewer lines of G-code for the same box.
    EXPECT_LT(lineCount(job->gcodePath), standardLines);
    SlicingBarDialog::close(dialog);

    // A printer with another bed re-slices the current job; the same bed again does not.
    PrinterManager& printers = w.screen->printerManager;
    PSAPrinter square = printers.getEmptyTemplate("Square", "1");
    square.bedX = 200;
    square.bedY = 200;
    square.bedZ = 200;
    square.bedShape = 0;
    square.originX = -100;
    square.originY = -100;
    const std::string key = printers.addCustPrinter(square);
    ASSERT_FALSE(key.empty());
    panel->adoptSelectedPrinter(key);
    EXPECT_NE(job->state.load(), uint32_t(PSAPrintJob::kReady));
    EXPECT_EQ(job->xOffset, -100.0f);
    ASSERT_TRUE(sliceAll(w));
    EXPECT_EQ(job->state.load(), uint32_t(PSAPrintJob::kReady)) << job->failureText;
    panel->adoptSelectedPrinter(key);
    EXPECT_EQ(job->state.load(), uint32_t(PSAPrintJob::kReady));
    SlicingBarDialog::close(dialog);
}

// A model thinner than the first layer: the engine ends well but its G-code has no layer to
// print. The bed fails with that reason, and the slicing dialog stops waiting and says so, with
// OK to dismiss it.
TEST_F(printui_printmode, AModelTooThinToPrintSaysWhyInTheSlicingDialog)
{
    MainWindow w;
    w.addBox({ 10, 0.02f, 10 });
    w.screen->setPrintMode();
    SlicingBarDialog* dialog = slicingDialog(w);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isShown);
    ASSERT_TRUE(sliceAll(w));
    std::shared_ptr<PSAPrintJob> job = jobs(w).at(0);
    ASSERT_EQ(job->state.load(), uint32_t(PSAPrintJob::kError));
    EXPECT_EQ(job->failureText, kNothingToPrintKey);
    // The bed list's looks follow on the loop's turns.
    w.turns(300);
    EXPECT_EQ(w.screen->printerManager.selectedPrintJobId, job->id);
    ASSERT_TRUE(dialog->isShown);
    EXPECT_EQ(dialog->displayText->getText(), "The model is too small or too thin to print: slicing it left no layer "
                                              "to print. Make it larger and try again.");
    EXPECT_FLOAT_EQ(dialog->progressBar->getValue(), 1.0f);
    // Nothing is under way: a full bar under the reason would read as work done.
    EXPECT_FALSE(dialog->progressBar->isReallyVisible()) << "the failure keeps a bar under its text";
    EXPECT_EQ(dialog->okButton->visibility, sui::Visible);
    EXPECT_EQ(dialog->cancelButton->visibility, sui::Collapsed);
    w.run(300);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("too_thin.png")));
    // The next slice shows the bar again.
    SlicingBarDialog::open(dialog);
    EXPECT_TRUE(dialog->progressBar->isReallyVisible());
    SlicingBarDialog::close(dialog);
}

TEST_F(printui_printmode, DesignModeAfterPrintModeRestoresTheEditor)
{
    MainWindow w;
    w.addBox({ 10, 10, 10 });
    w.settings->libraryPanelExpanded = false;
    w.screen->setPrintMode();
    SlicingBarDialog::close(slicingDialog(w));
    w.screen->setSceneMode();
    EXPECT_FALSE(w.scene().printMode);
    EXPECT_EQ(w.scene().printBed, 0);
    auto* pages = dynamic_cast<sui::Container*>(w.screen->printBedLayoutPanelPagesContainer);
    EXPECT_TRUE(pages->children.empty());
    EXPECT_EQ(pages->visibility, sui::Collapsed);
    EXPECT_EQ(w.panel()->visibility, sui::Collapsed);
    EXPECT_EQ(w.screen->canvasWidget->visibility, sui::Visible);
    EXPECT_EQ(w.screen->gcodePreviewWidget->visibility, sui::Collapsed);
    EXPECT_EQ(w.screen->leftToolbar->visibility, sui::Overlapping);
    EXPECT_EQ(w.screen->libraryExplorer->visibility, sui::Collapsed);
    EXPECT_FALSE(w.screen->isPrintMode());
    EXPECT_FALSE(menuItemEnabled(w, "ShowDesignArea"));
    EXPECT_TRUE(menuItemEnabled(w, "Show3DPrintPreview"));
    w.run(200);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("design_mode_after_print.png")));
}

// Back in design mode the beds of print mode are gone, and with them every copy of a bed the
// job folder held for their slices.
TEST_F(printui_printmode, DesignModeLeavesNoCopyOfTheBedsBehind)
{
    MainWindow w;
    w.addBox({ 10, 10, 10 }, -30, 0);
    w.addBox({ 8, 8, 8 }, 30, 0);
    w.screen->setPrintMode();
    std::vector<std::shared_ptr<PSAPrintJob>> all = jobs(w);
    ASSERT_EQ(all.size(), 2u);
    const std::string folder = w.screen->printerManager.jobFolder();
    auto bedCopies = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".stl") || name.ends_with(".stl.bed"))
                names.push_back(name);
        }
        return names;
    };
    ASSERT_TRUE(sliceAll(w)) << "the beds were not sliced";
    EXPECT_FALSE(bedCopies().empty()) << "each bed keeps its file for a slice with another profile";
    w.screen->setSceneMode();
    all.clear();
    EXPECT_TRUE(w.screen->printerManager.getPrintJobList().empty());
    EXPECT_EQ(bedCopies(), std::vector<std::string>());
}

// Print mode entered again: the beds before are gone with their jobs, and so are their figures.
// The panel shows none while the new bed is being sliced, and the new bed's own once it is.
TEST_F(printui_printmode, PrintModeEnteredAgainShowsNoFiguresOfTheBedsBefore)
{
    MainWindow w;
    w.addBox({ 10, 10, 10 });
    auto printTime = [&w] {
        auto* label = dynamic_cast<sui::TextLabel*>(w.panel()->requiredPrintTimeText);
        return label ? label->getText() : std::string("(no label)");
    };
    const std::string none = "Print time: \u2013";
    w.screen->setPrintMode();
    ASSERT_TRUE(sliceAll(w));
    // The bed list chooses the bed sliced under the dialog in its looks, on the loop's turns, and
    // the panel shows its figures.
    w.turns(300);
    ASSERT_NE(printTime(), none);
    SlicingBarDialog::close(slicingDialog(w));

    w.screen->setSceneMode();
    w.screen->setPrintMode();
    EXPECT_EQ(printTime(), none) << "the figures of a bed that is gone";
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("entered_again_slicing.png")));
    ASSERT_TRUE(sliceAll(w));
    w.turns(300);
    EXPECT_NE(printTime(), none);
    SlicingBarDialog::close(slicingDialog(w));
}

namespace {

// The translation file as a table: each key's text in each language.
struct PrintModeTranslations {
    std::vector<std::string> languages;
    std::map<std::string, std::vector<std::string>> rows;  // key: texts in file order

    PrintModeTranslations()
    {
        std::istringstream file(futils::loadFileString((t3dtest::sourceDir() + "/resources/langfile.txt").c_str()));
        std::string line;
        bool header = true;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::vector<std::string> cells;
            std::istringstream row(line);
            std::string cell;
            while (std::getline(row, cell, '\t'))
                cells.push_back(cell);
            if (cells.size() < 2)
                continue;
            if (header) {
                languages.assign(cells.begin() + 1, cells.end());
                header = false;
                continue;
            }
            rows[cells[0]].assign(cells.begin() + 1, cells.end());
        }
    }

    std::string text(const std::vector<std::string>& row, const std::string& code) const
    {
        for (size_t i = 0; i < languages.size() && i < row.size(); ++i)
            if (languages[i] == code)
                return row[i];
        return {};
    }

    // Why a shown text reads in English where the language has words of its own: the key whose
    // English text (or the English words before its first placeholder) it shows; empty when it
    // does not.
    std::string englishLeftIn(const std::string& shown, const std::string& code) const
    {
        if (shown.empty())
            return {};
        bool ownText = false;
        std::string english;
        for (const auto& [key, row] : rows) {
            const std::string en = text(row, "en");
            const std::string own = text(row, code);
            if (own == shown)
                ownText = true;
            if (en.empty() || own.empty() || own == en)
                continue;
            const size_t placeholder = en.find("%1");
            if (placeholder == std::string::npos) {
                if (shown == en)
                    english = key;
            } else if (placeholder >= 4 && shown.rfind(en.substr(0, placeholder), 0) == 0
                       && own.rfind(en.substr(0, placeholder), 0) != 0) {
                english = key;
            }
        }
        return ownText ? std::string() : english;
    }
};

// Every label drawn in the widget's subtree, with its name.
void drawnLabelsOf(sui::Widget* widget, std::vector<sui::TextLabel*>& out)
{
    if (!widget || !widget->isDrawn())
        return;
    if (auto* label = dynamic_cast<sui::TextLabel*>(widget))
        out.push_back(label);
    if (auto* container = dynamic_cast<sui::Container*>(widget))
        for (const auto& child : container->children)
            drawnLabelsOf(child.get(), out);
}

}  // namespace

// A language chosen while print mode shows a sliced bed and a printer ready for it: every text of
// the print panel and of the printer card reads in the new language (the card's buttons, the
// estimates, the headings), and in English again when English is chosen back. Every other
// language is chosen as the preferences choose it, the others by the toolkit alone, which the
// panel follows at its next refresh. The printer's own name is its own.
TEST_F(printui_printmode, EveryTextOfThePanelAndTheCardFollowsALanguageChosenMeanwhile)
{
    MainWindow w;
    w.addBox({ 10, 10, 10 });
    PSALink::PSALinkesponce reply;
    reply.response = R"({"command":"kovoprops","response":{"status":"ok","data":{"KV0001":{"printerstatus":"ready","extruder0temp":24.0}}}})";
    w.screen->printerManager.mergeStatusReply(reply);
    w.screen->setPrintMode();
    ASSERT_TRUE(sliceAll(w));
    w.turns(300);
    SlicingBarDialog::close(slicingDialog(w));
    w.turns(300);
    ASSERT_NE(w.panel(), nullptr);

    const PrintModeTranslations table;
    ASSERT_EQ(table.languages.size(), 8u);
    std::vector<std::string> codes;
    for (const std::string& code : table.languages)
        if (code != "en")
            codes.push_back(code);
    codes.push_back("en");
    bool byPreferences = true;
    for (const std::string& code : codes) {
        SCOPED_TRACE(code + (byPreferences ? " by the preferences" : " by the toolkit alone"));
        if (byPreferences)
            w.screen->changeLanguage(code.c_str());
        else
            sui::engine().changeLanguageAndFont(code.c_str(), false);
        byPreferences = !byPreferences;
        w.turns(2 * MultiPrintPanel::kShownRefreshMs);
        std::vector<sui::TextLabel*> labels;
        drawnLabelsOf(w.panel(), labels);
        bool sawPrintButton = false;
        for (sui::TextLabel* label : labels) {
            if (label->name == "printButton" && label->getText() == table.text(table.rows.at("vPrintAction"), code))
                sawPrintButton = true;
            if (code == "en")
                continue;
            const std::string english = table.englishLeftIn(label->getText(), code);
            EXPECT_TRUE(english.empty()) << label->name << " reads \"" << label->getText() << "\" (" << english << ")";
        }
        EXPECT_TRUE(sawPrintButton) << "the card's Print button is shown in the language";
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot("live_language_" + code + ".png")));
    }
}
