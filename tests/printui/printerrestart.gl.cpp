// The printer and the print profile a user chose come back with the next run, even when the run
// before was killed: the restored printer's bed is the one the beds are packed on, previewed and
// sliced for, and its profile is the one the beds are sliced with. The files a killed run leaves
// are the files as they stand while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <filesystem>
#include <thread>

#include "core/futils.h"
#include "graphics/AlertSink.h"
#include "printing/CuraSlicing.h"
#include "printing/PSAPrintJob.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "scene/grid3d.h"
#include "sui/DropDown.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "tests/printui/MainWindowKit.h"
#include "tests/support/TempDir.h"

using printuitest::MainWindow;

namespace {

constexpr const char* kChosenProfile = "High Quality (PLA)";

std::string chosenProfilesFile(const t3dtest::IsolatedHome& home)
{
    return futils::loadFileString((home.configHome() + "/Corvantis/Tarnivell 3D/printProfileChoices").c_str());
}

// The card list of the print panel, its cards rebuilt as the panel does when the printers changed.
PrinterInfoList* cardsOf(MainWindow& w)
{
    if (MultiPrintPanel* panel = w.panel())
        panel->updateMe(true);
    w.run(100);
    return dynamic_cast<PrinterInfoList*>(w.screen->widgets["printerInfoList"].get());
}

// What a card offers and says: its status text, and which of its controls are there to press.
std::string lookOf(const PrinterWidget& card)
{
    std::string look = "status \"" + card.statusText() + "\"";
    const std::pair<const char*, const sui::Widget*> controls[] = {
        { "remove", card.printerInfoRemovePrinter },         { "controls", card.printerInfoControls.get() },
        { "live", card.printerInfoLiveControls.get() },      { "home", card.printerHomeIcon.get() },
        { "move", card.printerManualIcon.get() },            { "calibrate", card.printerMaintenanceIcon.get() },
        { "filament", card.changeFilamentButton.get() },     { "print", card.printButton.get() },
    };
    for (const auto& [name, widget] : controls) {
        if (!widget)
            continue;
        const bool shown = widget->visibility == sui::Visible || widget->visibility == sui::Overlapping;
        look += std::string(", ") + name + (shown ? (widget->touchEnabled ? " offered" : " shown disabled") : " hidden");
    }
    return look;
}

// Copies what a run left in its home's settings folder into the next run's.
std::function<void(t3dtest::IsolatedHome&)> restartFrom(const std::string& leftConfig)
{
    return [leftConfig](t3dtest::IsolatedHome& home) {
        std::filesystem::create_directories(home.configHome());
        std::filesystem::copy(leftConfig, home.configHome(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    };
}

}  // namespace

// A custom printer's card shows from the moment the printer is added what it shows after a
// restart: nothing drives the printer, so it says "Disconnected" and offers its removal, and
// none of the agent's controls (home, move, bed calibration, filament, print). A newly added
// printer's card used to offer all of them, the filament guide naming another printer model.
TEST(printui_printerrestart, aCustomPrintersCardIsTheSameRightAfterAddingAndAfterARestart)
{
    t3dtest::TempDir left;
    const std::string leftConfig = left.path() + "/config";
    std::string key;
    std::string added;
    {
        MainWindow w;
        PrinterManager& printers = w.screen->printerManager;
        key = printers.addCustPrinter(PSAPrinter("", "Square 200", false, { 200, 200, 200 }, true, 0, "", "", false));
        ASSERT_EQ(key, "Square 200-?");
        PrinterInfoList* list = cardsOf(w);
        ASSERT_TRUE(list);
        PrinterWidget* card = list->card(key);
        ASSERT_TRUE(card);
        added = lookOf(*card);
        w.screen->setPrintMode();
        w.run(300);
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("printui_printerrestart") + "/added.png"));
        std::filesystem::copy(w.home.configHome(), leftConfig, std::filesystem::copy_options::recursive);
    }
    MainWindow later(restartFrom(leftConfig));
    PrinterInfoList* list = cardsOf(later);
    ASSERT_TRUE(list);
    PrinterWidget* card = list->card(key);
    ASSERT_TRUE(card);
    const std::string restarted = lookOf(*card);
    later.screen->setPrintMode();
    later.run(300);
    EXPECT_TRUE(sui::testkit::screenshot(*later.screen, sui::testkit::outputDir("printui_printerrestart") + "/added_restarted.png"));
    EXPECT_EQ(added, restarted);
    EXPECT_EQ(restarted, "status \"Disconnected\", remove offered, controls offered, live hidden, home hidden, move hidden, "
                         "calibrate hidden, filament hidden, print hidden");
}

// Remove printer asks first, in the application's own question; Cancel keeps the printer. A
// removed printer that was the chosen one is no longer remembered: the next start opens on the
// printer chosen in its place, and the removed printer comes back neither as a card nor as the
// choice.
TEST(printui_printerrestart, aRemovedPrinterIsAskedForAndIsNeitherBackNorChosenAtTheNextStart)
{
    t3dtest::TempDir left;
    const std::string leftConfig = left.path() + "/config";
    const std::string square = "Square 200-?";
    const std::string bench = "Bench 150-?";
    std::string chosenAfter;
    {
        gfx::ScopedAlertScript alerts;
        MainWindow w;
        PrinterManager& printers = w.screen->printerManager;
        ASSERT_EQ(printers.addCustPrinter(PSAPrinter("", "Bench 150", false, { 150, 150, 150 }, false, 0, "", "", false)), bench);
        ASSERT_EQ(printers.addCustPrinter(PSAPrinter("", "Square 200", false, { 200, 200, 200 }, true, 0, "", "", false)), square);
        MultiPrintPanel* panel = w.panel();
        ASSERT_TRUE(panel);
        panel->adoptSelectedPrinter(square);
        ASSERT_EQ(printers.getSelectedPrinterKey(), square);
        ASSERT_EQ(futils::loadFileString(printers.selectedPrinterPath().c_str()), square);
        ASSERT_EQ(printers.selectedPrinterPath().rfind(w.home.configHome(), 0), 0u) << "the choice is kept with the settings";
        PrinterInfoList* list = cardsOf(w);
        ASSERT_TRUE(list && list->card(square));
        gfx::AlertSink::takeRecords();

        // The card's Remove, as a click on it raises it.
        auto pressRemove = [&] {
            sui::Widget* remove = list->card(square)->printerInfoRemovePrinter;
            ASSERT_TRUE(remove);
            sui::Event click(sui::EventCode::Click);
            click.source = click.target = remove;
            remove->dispatch(click, sui::Event::AtTarget);
            w.run(100);
        };
        gfx::AlertSink::pushAnswer(0);
        pressRemove();
        std::vector<gfx::AlertRecord> asked = gfx::AlertSink::takeRecords();
        ASSERT_EQ(asked.size(), 1u) << "Remove asks first";
        EXPECT_EQ(asked[0].title, "Remove the printer?");
        EXPECT_NE(asked[0].message.find("Square 200"), std::string::npos) << asked[0].message;
        EXPECT_EQ(asked[0].answer, 0);
        EXPECT_TRUE(printers.hasPrinter(square)) << "Cancel keeps the printer";
        EXPECT_EQ(printers.getSelectedPrinterKey(), square);

        gfx::AlertSink::pushAnswer(1);
        pressRemove();
        ASSERT_EQ(gfx::AlertSink::takeRecords().size(), 1u);
        EXPECT_FALSE(printers.hasPrinter(square));
        list = cardsOf(w);
        ASSERT_TRUE(list);
        const PrinterWidget* gone = list->card(square);
        EXPECT_TRUE(!gone || gone->visibility == sui::Collapsed) << "the removed printer's card is still shown";
        chosenAfter = printers.getSelectedPrinterKey();
        EXPECT_NE(chosenAfter, square);
        EXPECT_NE(futils::loadFileString(printers.selectedPrinterPath().c_str()), square) << "the choice names the removed printer";
        std::filesystem::copy(w.home.configHome(), leftConfig, std::filesystem::copy_options::recursive);
    }
    MainWindow later(restartFrom(leftConfig));
    PrinterManager& printers = later.screen->printerManager;
    EXPECT_FALSE(printers.hasPrinter(square));
    EXPECT_TRUE(printers.hasPrinter(bench));
    EXPECT_EQ(printers.getSelectedPrinterKey(), chosenAfter);
    EXPECT_NE(futils::loadFileString(printers.selectedPrinterPath().c_str()), square);
    PrinterInfoList* list = cardsOf(later);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->card(square), nullptr);
    EXPECT_TRUE(list->card(bench));
}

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
