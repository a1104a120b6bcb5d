// The print road in the whole main window, with the real slicing engine: a model taller than the
// chosen printer refused before slicing with the reason in the print panel, the G-code of a bed
// sliced for a custom printer saved from its card through the save dialog and read back, the
// profile choice kept through the settings window and printer switches, and the drop-down showing
// a new choice while the bed is sliced again with it.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "printing/CuraSlicing.h"
#include "printui/AdvancedPrintSettings.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "sui/DropDown.h"
#include "sui/TextLabel.h"
#include "sui/platform/NfdScript.h"
#include "tests/printui/BedListTestKit.h"

using namespace sui;
using namespace sui::testkit;
using bedlisttest::BedListRig;
using sui::nfd::NfdScript;
using sui::nfd::ScopedNfdScript;
using t3dtest::TempDir;

namespace {

printingtest::NetSession g_printroadNet;

// A rectangular custom printer, its origin at the bed's corner.
PSAPrinter workshopPrinter(PrinterManager& printers, float height)
{
    PSAPrinter p = printers.getEmptyTemplate("Workshop", "W1");
    p.myPrinterName = "Workshop";
    p.bedShape = 0;
    p.bedX = 150;
    p.bedY = 150;
    p.bedZ = height;
    p.originX = 75;
    p.originY = 75;
    return p;
}

class PrintRoad : public ::testing::Test {
protected:
    // Main-loop turns until every job of print mode is sliced or failed.
    bool sliceAll(int seconds = 120)
    {
        PrinterManager& printers = rig.printers();
        auto done = [&] {
            for (const std::string& id : printers.getPrintJobList()) {
                auto job = printers.getPrintJob(id);
                if (job && job->state != PSAPrintJob::kReady && job->state != PSAPrintJob::kError)
                    return false;
            }
            return true;
        };
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            printers.jobTick();
            rig.frames(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        rig.frames();
        return done();
    }

    std::shared_ptr<PSAPrintJob> onlyJob()
    {
        auto ids = rig.printers().getPrintJobList();
        return ids.size() == 1 ? rig.printers().getPrintJob(ids.front()) : nullptr;
    }

    std::string text(Widget* label) { return rig.estimate(label); }

    BedListRig rig;
};

}  // namespace

TEST_F(PrintRoad, aModelTallerThanThePrinterIsRefusedBeforeSlicingWithBothHeights)
{
    // The printer of the placeholder card builds 130 mm high; the box stands 160 mm.
    rig.window.addBox({ 10, 80, 10 });
    rig.enterPrintMode();
    ASSERT_TRUE(rig.panel && rig.row && rig.preview);
    auto job = onlyJob();
    ASSERT_TRUE(job);
    ASSERT_TRUE(sliceAll());
    EXPECT_EQ(job->state, PSAPrintJob::kError);
    EXPECT_EQ(job->failureText, "modelTooTall");
    EXPECT_FALSE(std::filesystem::exists(job->stlPath + ".gcode")) << "nothing was sliced";

    // The bed is chosen: the panel says why, shows no estimates and no tool path, and no card
    // offers to print it.
    rig.list()->selectItem(job->id.c_str(), false);
    Event none(EventCode::Action);
    rig.row->onPrintBedPressed(none);
    rig.frames();
    EXPECT_TRUE(rig.panel->bedFailureText->isReallyVisible());
    EXPECT_EQ(text(rig.panel->bedFailureText),
              "The model is 160.0\u00a0mm tall, but this printer prints only up to 130.0\u00a0mm. Make it smaller or choose a taller printer.");
    EXPECT_EQ(text(rig.panel->requiredPrintTimeText), "Print time: \u2013");
    EXPECT_EQ(text(rig.panel->filamentRequiredText), "Filament: \u2013");
    EXPECT_FALSE(rig.preview->gcodeContainer);
    EXPECT_EQ(rig.tile(job->id)->getMessage(), "Failed");
    auto* cards = dynamic_cast<PrinterInfoList*>(rig.panel->printerInfoList);
    ASSERT_TRUE(cards);
    cards->refreshStatus();
    for (const auto& key : rig.printers().getPrinterList()) {
        if (PrinterWidget* card = cards->card(key)) {
            EXPECT_FALSE(card->printButton->touchEnabled) << key;
        }
    }
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_printroad") + "/too-tall.png"));
}

TEST_F(PrintRoad, theGcodeOfABedSlicedForACustomPrinterIsSavedFromItsCard)
{
    PrinterManager& printers = rig.printers();
    const PSAPrinter workshop = workshopPrinter(printers, 130);
    const std::string key = printers.addCustPrinter(workshop);
    ASSERT_FALSE(key.empty());
    rig.panel->adoptSelectedPrinter(key);
    rig.window.addBox({ 10, 10, 10 });
    rig.enterPrintMode();
    auto job = onlyJob();
    ASSERT_TRUE(job);
    ASSERT_TRUE(sliceAll());
    ASSERT_EQ(job->state, PSAPrintJob::kReady) << job->failureText;
    rig.frames();

    auto* cards = dynamic_cast<PrinterInfoList*>(rig.panel->printerInfoList);
    ASSERT_TRUE(cards);
    cards->refresh();
    cards->refreshStatus();
    rig.frames();
    PrinterWidget* card = cards->card(key);
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->exportGcodeButton->isReallyVisible()) << "the selected printer's card offers the save";
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_printroad") + "/save-gcode.png"));

    // Through the save dialog, to a file of the user's choice.
    ScopedNfdScript dialogs;
    const std::string target = rig.dir.file("workshop part.gcode");
    NfdScript::pushAnswer("ok:" + target);
    PrinterWidgetEvent save(PrinterAction::ExportGcode, key, &card->record);
    save.source = card;
    cards->dispatch(save, Event::AtTarget);
    EXPECT_FALSE(save.cancel);

    // Read back: layers, every extruding move inside the printer's volume, the real estimates.
    const std::string gcode = TempDir::read(target);
    ASSERT_GT(gcode.size(), 1000u);
    EXPECT_NE(gcode.find(";LAYER:0"), std::string::npos);
    EXPECT_NE(gcode.find(";LAYER:10"), std::string::npos);
    EXPECT_EQ(checkSlicedGcode(target, BuildVolume::of(workshop)), "");
    EXPECT_EQ(gcode.find("6666"), std::string::npos) << "no placeholder is left";
    EXPECT_EQ(gcode.find(";Filament used: 0m\n"), std::string::npos);
    EXPECT_NE(gcode.find(";TIME:" + std::to_string(std::llround(job->printTime)) + "\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));

    // A cancelled dialog writes nothing.
    NfdScript::pushAnswer("cancel");
    const std::string other = rig.dir.file("other.gcode");
    cards->dispatch(save, Event::AtTarget);
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(PrintRoad, theProfileStaysChosenThroughTheSettingsWindowPrinterSwitchesAndARestart)
{
    PrinterManager& printers = rig.printers();
    MultiPrintPanel* panel = rig.panel;
    ASSERT_TRUE(panel && panel->profileDropDown);
    const std::string kovo = printers.addPrinter(printers.getEmptyTemplate("Kovo", "KV0001"));
    const std::string workshop = printers.addCustPrinter(workshopPrinter(printers, 130));
    ASSERT_EQ(kovo, "Kovo-KV0001");
    panel->adoptSelectedPrinter(kovo);

    // The user picks a profile from the list.
    auto choose = [&](const char* name) {
        ASSERT_TRUE(panel->profileDropDown->popupList->selectItem(name, true));
        panel->profileDropDown->SelectItem();
        Event action(EventCode::Action);
        action.data = panel;
        MultiPrintPanel::onPrintProfileDropDownListPtrAction(action);
    };
    const std::vector<std::string> names = rig.window.screen->printProfileStore().getProfileList();
    ASSERT_GE(names.size(), 2u);
    const std::string first = names[0] == "Standard (PLA)" ? names[1] : names[0];
    choose(first.c_str());
    EXPECT_EQ(panel->getSelectedPrintProfileName(), first);

    // The settings window opens and closes on it.
    if (auto* settings = dynamic_cast<AdvancedPrintSettings*>(rig.window.screen->advancedPrintSettings.get())) {
        settings->open();
        rig.frames();
        settings->close();
        rig.frames();
    }
    EXPECT_EQ(panel->getSelectedPrintProfileName(), first);
    // Names the list does not hold leave the choice alone.
    panel->selectPrintProfile("", false);
    panel->selectPrintProfile("no such profile", true);
    EXPECT_EQ(panel->getSelectedPrintProfileName(), first);

    // Another printer, another profile; back again, the first comes back.
    panel->adoptSelectedPrinter(workshop);
    choose("Standard (PLA)");
    panel->adoptSelectedPrinter(kovo);
    EXPECT_EQ(panel->getSelectedPrintProfileName(), first);
    panel->adoptSelectedPrinter(workshop);
    EXPECT_EQ(panel->getSelectedPrintProfileName(), "Standard (PLA)");
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_printroad") + "/profile.png"));

    // A later run reads the same choices from the settings file.
    PrinterManager later;
    EXPECT_EQ(later.rememberedProfile(kovo), first);
    EXPECT_EQ(later.rememberedProfile(workshop), "Standard (PLA)");
}

TEST_F(PrintRoad, theDropDownShowsANewProfileWhileTheBedIsSlicedAgainWithIt)
{
    MultiPrintPanel* panel = rig.panel;
    ASSERT_TRUE(panel && panel->profileDropDown && panel->profileDropDown->popupList);
    DropDown* dropDown = panel->profileDropDown;
    rig.window.addBox({ 10, 10, 10 });
    rig.enterPrintMode();
    auto job = onlyJob();
    ASSERT_TRUE(job);
    ASSERT_TRUE(sliceAll());
    ASSERT_EQ(job->state, PSAPrintJob::kReady) << job->failureText;

    // What the closed drop-down shows, and whether it is drawn at a size at all.
    auto shown = [&]() -> std::pair<std::string, float> {
        if (!dropDown->selectedItemHolder || dropDown->selectedItemHolder->children.empty())
            return { "", 0.0f };
        Widget* item = dropDown->selectedItemHolder->children.front().get();
        auto* label = dynamic_cast<TextLabel*>(item);
        if (!label)
            if (auto* c = dynamic_cast<Container*>(item))
                label = dynamic_cast<TextLabel*>(c->findWidgetByName("label").get());
        return { label ? label->getText() : std::string(), label ? label->size.x : 0.0f };
    };
    // The user opens the list and clicks another profile, as the mouse does.
    click(rig.window.fixture, rig.screen(), int(dropDown->screenPos.x + dropDown->size.x / 2),
          int(dropDown->screenPos.y + dropDown->size.y / 2));
    rig.frames();
    ASSERT_TRUE(dropDown->popupTemplate && dropDown->popupTemplate->parent) << "the list did not open";
    Widget* item = dropDown->popupList->findWidgetByName("High Quality (PLA)").get();
    ASSERT_TRUE(item);
    dropDown->popupList->revealSelected();
    rig.frames();
    click(rig.window.fixture, rig.screen(), int(item->screenPos.x + item->size.x / 2), int(item->screenPos.y + item->size.y / 2));
    rig.frames(50);
    EXPECT_EQ(panel->getSelectedPrintProfileName(), "High Quality (PLA)");
    EXPECT_EQ(job->profileName, "High Quality (PLA)");
    // While the engine slices again, and after.
    auto [during, duringWidth] = shown();
    EXPECT_EQ(during, "High Quality (PLA)");
    EXPECT_GT(duringWidth, 20.0f);
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_printroad") + "/reslicing-profile.png"));
    ASSERT_TRUE(sliceAll());
    auto [after, afterWidth] = shown();
    EXPECT_EQ(after, "High Quality (PLA)");
    EXPECT_GT(afterWidth, 20.0f);
}
