// The printer and the print profile a user chose come back with the next run, even when the run
// before was killed: the restored printer's bed is the one the beds are packed on, previewed and
// sliced for, and its profile is the one the beds are sliced with. The files a killed run leaves
// are the files as they stand while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/futils.h"
#include "printing/CuraSlicing.h"
#include "printing/PSAPrintJob.h"
#include "printui/GCODEModelsWidget.h"
#include "scene/grid3d.h"
#include "sui/DropDown.h"
#include "sui/SelectionList.h"
#include "tests/printui/MainWindowKit.h"
#include "tests/support/TempDir.h"

using printuitest::MainWindow;

namespace {

constexpr const char* kChosenProfile = "High Quality (PLA)";

std::string chosenProfilesFile(const t3dtest::IsolatedHome& home)
{
    return futils::loadFileString((home.configHome() + "/Corvantis/Tarnivell 3D/printProfileChoices").c_str());
}

}  // namespace

TEST(printui_printerrestart, aCustomPrinterAndItsProfileComeBackAfterTheRunWasKilled)
{
    if (!t3dtest::haveProgram("CuraEngine"))
        T3D_SKIP_WITHOUT_TOOL("CuraEngine missing");
    t3dtest::TempDir left;
    const std::string leftConfig = left.path() + "/config";
    std::string big;
    {
        MainWindow w;
        PrinterManager& printers = w.screen->printerManager;
        big = printers.addCustPrinter(PSAPrinter("", "Big300", false, { 300, 300, 300 }, true, 0, "", "", true));
        ASSERT_EQ(big, "Big300-?");
        MultiPrintPanel* panel = w.panel();
        ASSERT_TRUE(panel && panel->profileDropDown && panel->profileDropDown->popupList);
        panel->adoptSelectedPrinter(big);
        // The user picks the profile from the panel's list.
        ASSERT_TRUE(panel->profileDropDown->popupList->selectItem(kChosenProfile, true));
        panel->profileDropDown->SelectItem();
        sui::Event action(sui::EventCode::Action);
        action.data = panel;
        MultiPrintPanel::onPrintProfileDropDownListPtrAction(action);
        w.run(200);
        ASSERT_EQ(panel->getSelectedPrintProfileName(), kChosenProfile);
        // Killed now: what it leaves on disk is what there is at this moment.
        std::filesystem::copy(w.home.configHome(), leftConfig, std::filesystem::copy_options::recursive);
    }

    MainWindow later([&](t3dtest::IsolatedHome& home) {
        std::filesystem::create_directories(home.configHome());
        std::filesystem::copy(leftConfig, home.configHome(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    });
    PrinterManager& printers = later.screen->printerManager;
    MultiPrintPanel* panel = later.panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(printers.getSelectedPrinterKey(), big);
    EXPECT_EQ(panel->getSelectedPrintProfileName(), kChosenProfile);
    // The 3D view shows the printer's square bed, not the predefined round one.
    ASSERT_TRUE(later.scene().grid);
    EXPECT_FALSE(later.scene().grid->isRound());
    EXPECT_EQ(later.scene().grid->size.x, 300.0f);

    later.addBox({ 10, 10, 10 });
    later.screen->setPrintMode();
    const std::vector<std::string> ids = printers.getPrintJobList();
    ASSERT_EQ(ids.size(), 1u);
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(ids[0]);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->profileName, kChosenProfile);
    EXPECT_TRUE(job->buildVolume == BuildVolume::of(printers.getPrinter(big)));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < until && job->state != PSAPrintJob::kReady && job->state != PSAPrintJob::kError) {
        printers.jobTick();
        later.run(17);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(job->state, PSAPrintJob::kReady) << job->failureText;
    later.run(300);
    EXPECT_EQ(panel->getSelectedPrintProfileName(), kChosenProfile);
    EXPECT_NE(chosenProfilesFile(later.home).find(std::string("\"Big300-?\":\"") + kChosenProfile + "\""), std::string::npos)
        << chosenProfilesFile(later.home);

    // The G-code is the chosen profile's, on the printer's bed: it lies round the bed's centre,
    // where the preview's bed is drawn.
    const std::string gcode = futils::loadFileString(job->gcodePath.c_str());
    EXPECT_NE(gcode.find(";Layer height: 0.1\n"), std::string::npos);
    SliceEstimates bounds;
    ASSERT_EQ(checkSlicedGcode(job->gcodePath, job->buildVolume, bounds), "");
    EXPECT_NEAR((bounds.minimum[0] + bounds.maximum[0]) * 0.5, 150.0, 2.0);
    EXPECT_NEAR((bounds.minimum[1] + bounds.maximum[1]) * 0.5, 150.0, 2.0);
    auto* preview = dynamic_cast<GCODEModelsWidget*>(later.screen->widgets["GCODEpreviewWidget"].get());
    ASSERT_TRUE(preview && preview->grid);
    EXPECT_FALSE(preview->grid->isRound());
    EXPECT_EQ(preview->grid->origin.x, 150.0f);
    EXPECT_EQ(preview->grid->size.x, 300.0f);
    EXPECT_TRUE(sui::testkit::screenshot(*later.screen, sui::testkit::outputDir("printui_printerrestart") + "/restored.png"));
}
