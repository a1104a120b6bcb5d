// The print panel and its manager in the whole main window: the active panel, the profile
// drop-down, the bed grids a printer gives, when a printer change re-slices, the switch between
// the 3D view and the G-code preview, and the refresh timer.
#include <gtest/gtest.h>

#include <algorithm>

#include "printing/PSAPrinter.h"
#include "printing/PrintProfileManager.h"
#include "scene/OrientationCube.h"
#include "printui/GCODEModelsWidget.h"
#include "sui/DropDown.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "tests/printui/MainWindowKit.h"

using printuitest::MainWindow;

namespace {

std::vector<std::string> itemNames(const MultiPrintPanel& panel)
{
    std::vector<std::string> names;
    for (const auto& child : panel.profileDropDown->popupList->children)
        if (child->isDrawn() || child->takesSpace())
            names.push_back(child->name);
    return names;
}

PSAPrinter printer(float x, float y, float z, int shape, const std::string& start = "G28")
{
    PSAPrinter p;
    p.bedX = x;
    p.bedY = y;
    p.bedZ = z;
    p.bedShape = shape;
    p.originX = -x / 2;
    p.originY = -y / 2;
    p.myStartGcode = start;
    p.myEndGcode = "M84";
    return p;
}

}  // namespace

TEST(printui_printpanel, ManagerBeforeInitHasNoPanelAndNoBrim)
{
    PrintPanelsManager::instance.reset();
    std::shared_ptr<PrintPanelsManager> first = PrintPanelsManager::getInstance();
    EXPECT_EQ(first->getActivePrintPanel(), nullptr);
    EXPECT_EQ(PrintPanelsManager::getInstance().get(), first.get());
    PrintPanelsManager::instance.reset();
}

TEST(printui_printpanel, ActivePanelSitsInTheMainContainerAndFillsItsProfiles)
{
    MainWindow w;
    MultiPrintPanel* panel = w.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name, "multiPrintPanel");
    EXPECT_EQ(panel->parent, w.screen->mainScreenContainer.get());
    EXPECT_EQ(w.screen->getBrimWidth(), 0.0f);
    // Design mode hides the panel.
    EXPECT_EQ(panel->visibility, sui::Collapsed);

    ASSERT_NE(panel->profileDropDown, nullptr);
    // The shipped profiles under their header; no user profile, so the second header is hidden.
    std::vector<std::string> names = itemNames(*panel);
    auto* heading = dynamic_cast<sui::TextLabel*>(panel->profileDropDown->popupList->children.front().get());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->getText(), "Tarnivell 3D profiles");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[1], "Draft (PLA)");
    EXPECT_EQ(names[2], "High Quality (PLA)");
    EXPECT_EQ(names[3], "Standard (PLA)");
    EXPECT_EQ(panel->getSelectedPrintProfileName(), "Standard (PLA)");
    ASSERT_TRUE(panel->userProfilesHeader);
    EXPECT_EQ(panel->userProfilesHeader->visibility, sui::Collapsed);

    // A user profile appended, then removed: the header is collapsed again and the profile gone.
    panel->userProfilesHeader->visibility = sui::Visible;
    panel->addNewPrintProfile("Mine", "Mine");
    EXPECT_EQ(itemNames(*panel).back(), "Mine");
    panel->removePrintProfile("Mine");
    EXPECT_EQ(panel->userProfilesHeader->visibility, sui::Collapsed);
    panel->addNewPrintProfile("Other", "Other");
    EXPECT_EQ(panel->userProfilesHeader->visibility, sui::Collapsed);
    panel->removePrintProfile("Other");

    // The user's first profile, made while the list holds none: it is listed under its own
    // header, never under the shipped profiles' one.
    PrintProfileManager& store = w.screen->printProfileStore();
    ASSERT_TRUE(store.addProfileAdvanced("MyPLA", store.getAdvancedProfile("Standard (PLA)")->toString(), true));
    panel->addNewPrintProfile("MyPLA", "MyPLA");
    EXPECT_EQ(panel->userProfilesHeader->visibility, sui::Visible);
    const auto& items = panel->profileDropDown->popupList->children;
    auto at = [&items](const sui::Widget* widget) {
        return std::find_if(items.begin(), items.end(), [widget](const auto& c) { return c.get() == widget; }) - items.begin();
    };
    const auto mine = panel->profileDropDown->popupList->findWidgetByName("MyPLA");
    ASSERT_TRUE(mine);
    EXPECT_LT(at(panel->userProfilesHeader.get()), at(mine.get()));
    EXPECT_EQ(itemNames(*panel).back(), "MyPLA");

    panel->selectPrintProfile("Draft (PLA)", false);
    EXPECT_EQ(panel->getSelectedPrintProfileName(), "Draft (PLA)");
}

TEST(printui_printpanel, BedGridOfAPrinter)
{
    MultiPrintPanel::BedGrid round = MultiPrintPanel::bedGridFor(printer(200, 200, 180, 1));
    EXPECT_EQ(round.kind, 0u);
    EXPECT_EQ(round.first[0], 0.0f);
    EXPECT_EQ(round.first[1], 0.0f);
    EXPECT_EQ(round.first[2], 0.0f);
    EXPECT_EQ(round.second[0], 100.0f);
    EXPECT_EQ(round.second[1], 100.0f);
    EXPECT_EQ(round.second[2], 180.0f);

    MultiPrintPanel::BedGrid square = MultiPrintPanel::bedGridFor(printer(220, 200, 250, 0));
    EXPECT_EQ(square.kind, 1u);
    EXPECT_EQ(square.first[0], -110.0f);
    EXPECT_EQ(square.first[1], -100.0f);
    EXPECT_EQ(square.second[0], 220.0f);
    EXPECT_EQ(square.second[1], 200.0f);
    EXPECT_EQ(square.second[2], 250.0f);
}

TEST(printui_printpanel, ResliceOnlyWhenTheBedOrItsGcodeDiffer)
{
    const PSAPrinter base = printer(200, 200, 180, 1);
    struct Case {
        const char* what;
        PSAPrinter other;
        bool reslice;
    };
    PSAPrinter renamed = base;
    renamed.myPrinterName = "Another";
    renamed.originX = 5;
    PSAPrinter otherStart = base;
    otherStart.myStartGcode = "G28\nG29";
    PSAPrinter otherEnd = base;
    otherEnd.myEndGcode = "M84\nM104 S0";
    PSAPrinter square = base;
    square.bedShape = 0;
    for (const Case& c : { Case { "same bed, other name and origin", renamed, false },
                           Case { "other start G-code", otherStart, true }, Case { "other end G-code", otherEnd, true },
                           Case { "wider", printer(201, 200, 180, 1), true },
                           Case { "deeper", printer(200, 201, 180, 1), true },
                           Case { "taller", printer(200, 200, 181, 1), true }, Case { "square", square, true } })
        EXPECT_EQ(MultiPrintPanel::needsReslice(base, c.other), c.reslice) << c.what;
}

TEST(printui_printpanel, ChoosingAPrinterRebuildsBothGrids)
{
    MainWindow w;
    MultiPrintPanel* panel = w.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->gcodePreview, nullptr);
    PrinterManager& printers = w.screen->printerManager;
    std::string key = printers.addCustPrinter(printer(200, 200, 180, 1));
    ASSERT_FALSE(key.empty());
    panel->adoptSelectedPrinter(key);
    EXPECT_EQ(printers.getSelectedPrinterKey(), key);
    grid3d& grid = w.screen->canvasWidget->grid;
    EXPECT_EQ(grid.shape, 0u);
    EXPECT_FLOAT_EQ(grid.size.x, 100.0f);
    EXPECT_FLOAT_EQ(grid.size.z, 180.0f);
    EXPECT_EQ(panel->gcodePreview->grid->shape, 0u);
    EXPECT_FLOAT_EQ(panel->gcodePreview->grid->size.y, 100.0f);

    std::string wide = printers.addCustPrinter(printer(300, 250, 200, 0));
    panel->adoptSelectedPrinter(wide);
    EXPECT_EQ(grid.shape, 1u);
    EXPECT_FLOAT_EQ(grid.origin.x, -150.0f);
    EXPECT_FLOAT_EQ(grid.size.x, 300.0f);
    EXPECT_FLOAT_EQ(grid.size.y, 250.0f);
}

TEST(printui_printpanel, DetermineModeShowsThePreviewOnlyWithJobs)
{
    MainWindow w;
    MultiPrintPanel* panel = w.panel();
    ASSERT_NE(panel, nullptr);
    sui::Widget* canvas = w.screen->canvasWidget;
    sui::Widget* preview = w.screen->gcodePreviewWidget;
    panel->determineMode();
    EXPECT_EQ(canvas->visibility, sui::Visible);
    EXPECT_EQ(preview->visibility, sui::Collapsed);

    w.screen->printerManager.createPrintJob("{}");
    panel->determineMode();
    EXPECT_EQ(canvas->visibility, sui::Collapsed);
    EXPECT_EQ(preview->visibility, sui::Visible);

    // Back to the 3D view, then the preview by request: the cube and tool bar go with the view.
    canvas->visibility = sui::Visible;
    panel->viewGCODEPreview();
    EXPECT_EQ(canvas->visibility, sui::Collapsed);
    EXPECT_EQ(preview->visibility, sui::Visible);
    EXPECT_EQ(w.screen->orientationCubeWidget->visibility, sui::Collapsed);
    EXPECT_EQ(w.screen->dynamicToolbar->visibility, sui::Collapsed);
}

bool timerPending(const sui::Widget* widget)
{
    std::lock_guard<std::mutex> lock(sui::engine().timersMutex);
    for (const auto& timer : sui::engine().timers)
        if (timer->target == widget)
            return true;
    return false;
}

TEST(printui_printpanel, RefreshRunsWhileShownAndStopsWhenHidden)
{
    MainWindow w;
    MultiPrintPanel* panel = w.panel();
    ASSERT_NE(panel, nullptr);
    // Hidden in design mode with no active printer: no refresh is pending, none runs.
    w.turns(1200);
    EXPECT_FALSE(timerPending(panel));
    EXPECT_EQ(panel->refreshPace(), sui::Engine::kNoPace);
    uint64_t refreshedAt = panel->lastStepRefresh;
    w.turns(1200);
    EXPECT_EQ(panel->lastStepRefresh, refreshedAt);
    // Shown: laid out with a size, it refreshes once a second in the loop's turns, with no timer
    // of its own to wake the loop.
    w.screen->setPrintMode();
    w.run(100);
    ASSERT_GT(panel->size.x, 0);
    EXPECT_GE(panel->refreshStep.id, 0);
    EXPECT_EQ(panel->refreshPace(), MultiPrintPanel::kRestRefreshMs);
    refreshedAt = panel->lastStepRefresh;
    w.turns(1100);
    EXPECT_GT(panel->lastStepRefresh, refreshedAt);
    EXPECT_FALSE(timerPending(panel));
    // Hidden again: no more refreshes.
    w.screen->setSceneMode();
    w.turns(600);
    EXPECT_EQ(panel->refreshPace(), sui::Engine::kNoPace);
    refreshedAt = panel->lastStepRefresh;
    w.turns(2000);
    EXPECT_EQ(panel->lastStepRefresh, refreshedAt);
}

// Shown for print mode, the panel brings the printers' cards up to date at once, so that the
// print side's first frame shows them as they are. Left to the panel's timer, their rebuilding
// laid the window out and drew it whole once more a moment later, while a bed was being sliced.
TEST(printui_printpanel, ThePrintSideShowsThePrintersCardsUpToDateFromItsFirstFrame)
{
    MainWindow w;
    MultiPrintPanel* panel = w.panel();
    ASSERT_NE(panel, nullptr);
    PrinterManager& printers = w.screen->printerManager;
    w.run(100);
    // The printer list moved since the cards were last built.
    panel->lastListChangeStamp = printers.listChangeStamp.load() - 1;
    const int full = panel->fullRefreshCount;
    w.screen->setPrintMode();
    EXPECT_EQ(panel->fullRefreshCount, full + 1) << "the cards were not rebuilt as the print side was shown";
    EXPECT_EQ(panel->lastListChangeStamp, printers.listChangeStamp.load());
    // Two seconds of the loop's turns, the panel's timer among them: the cards stand.
    w.turns(2000);
    EXPECT_EQ(panel->fullRefreshCount, full + 1) << "the cards were rebuilt again after the first frame";
    ASSERT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("printui_printpanel") + "/print-side.png"));
}

TEST(printui_printpanel, StatusRefreshIsThrottledAndCardsRebuiltWhenTheListMoves)
{
    MainWindow w;
    MultiPrintPanel* panel = w.panel();
    ASSERT_NE(panel, nullptr);
    PrinterManager& printers = w.screen->printerManager;
    panel->visibility = sui::Visible;
    panel->lastListChangeStamp = printers.listChangeStamp.load();
    panel->lastStatusStamp = printers.statusStamp.load();
    // Refreshed just now and no status change: nothing.
    panel->lastStatusRefresh = std::time(nullptr);
    const int status = panel->statusRefreshCount;
    const int full = panel->fullRefreshCount;
    panel->updateMe(false);
    EXPECT_EQ(panel->statusRefreshCount, status);
    // The status time moved: the cards' status at once.
    panel->lastStatusStamp -= 1;
    panel->updateMe(false);
    EXPECT_EQ(panel->statusRefreshCount, status + 1);
    // Last refresh two seconds ago: refreshed even with no change.
    panel->lastStatusRefresh = std::time(nullptr) - 2;
    panel->updateMe(false);
    EXPECT_EQ(panel->statusRefreshCount, status + 2);
    EXPECT_EQ(panel->fullRefreshCount, full);
    // The printer list moved: the cards are rebuilt, not merely refreshed.
    panel->lastListChangeStamp -= 1;
    panel->updateMe(false);
    EXPECT_EQ(panel->fullRefreshCount, full + 1);
    EXPECT_EQ(panel->statusRefreshCount, status + 2);
    // Collapsed, a moved list waits; a forced refresh rebuilds.
    panel->visibility = sui::Collapsed;
    panel->lastListChangeStamp -= 1;
    panel->lastStatusRefresh = std::time(nullptr);
    panel->updateMe(false);
    EXPECT_EQ(panel->fullRefreshCount, full + 1);
    panel->updateMe(true);
    EXPECT_EQ(panel->fullRefreshCount, full + 2);
}
