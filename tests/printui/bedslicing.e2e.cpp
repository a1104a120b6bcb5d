// Print mode on a scene of three models, in the whole main window: each bed pictured and sliced
// by the real engine, a tile per bed in the row, the first bed sliced selected by itself with
// the slicing dialog closed, its tool path in the preview and the engine's estimates in the print
// panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "printing/GCODEModelsContainer.h"
#include "sui/Image.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "tests/printui/BedListTestKit.h"

using namespace sui;
using namespace sui::testkit;
using bedlisttest::BedListRig;
using t3dtest::TempDir;

namespace {

printingtest::NetSession g_net;

}  // namespace

TEST(printui_bedslicing, threeBedsSlicedByTheEngineTheFirstDoneIsShown)
{
    BedListRig rig;
    // A block, a tower and a slab, far apart: three beds.
    rig.window.addBox({ 8, 8, 8 }, -40, 0);
    rig.window.addBox({ 4, 12, 4 }, 0, 40);
    rig.window.addBox({ 10, 2, 6 }, 40, 0);
    rig.enterPrintMode();
    ASSERT_TRUE(rig.row && rig.preview && rig.dialog && rig.panel);
    PrinterManager& printers = rig.printers();
    const std::vector<std::string> ids = printers.getPrintJobList();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_TRUE(rig.dialog->isShown) << "print mode opens the slicing dialog";

    // The main loop's turns: the printer manager's jobs step on, the row refreshes.
    auto done = [&] {
        for (const std::string& id : ids) {
            auto job = printers.getPrintJob(id);
            if (job->state != PSAPrintJob::kReady && job->state != PSAPrintJob::kError)
                return false;
        }
        return true;
    };
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        printers.jobTick();
        rig.frames(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    rig.frames();
    ASSERT_TRUE(done());
    for (const std::string& id : ids)
        ASSERT_EQ(printers.getPrintJob(id)->state, PSAPrintJob::kReady) << printers.getPrintJob(id)->failureText;
    // The beds' pictures are drawn on the loop's turns once the engines are done.
    rig.window.turns(500);

    // One tile per bed, each with its picture; one bed selected and the dialog gone.
    ASSERT_EQ(rig.tileCount(), 3);
    for (const std::string& id : ids) {
        ASSERT_TRUE(rig.tile(id)->icon->getImage());
        EXPECT_EQ(rig.tile(id)->icon->getImage()->getName(), printers.getPrintJob(id)->thumbnail.texture());
        EXPECT_EQ(rig.tile(id)->getMessage(), "Sliced");
    }
    EXPECT_FALSE(rig.dialog->isShown);
    const std::string selected = rig.list()->getSelectItemName();
    ASSERT_NE(selected, "");
    EXPECT_EQ(printers.selectedPrintJobId, selected);

    // The selected bed's G-code, as read for the preview: a line count that matches the file.
    auto job = printers.getPrintJob(selected);
    ASSERT_TRUE(rig.preview->gcodeContainer);
    EXPECT_TRUE(rig.preview->gcodeContainer->loaded);
    EXPECT_TRUE(rig.preview->isDrawn());
    const std::string gcode = TempDir::read(job->gcodePath);
    const auto newlines = std::count(gcode.begin(), gcode.end(), '\n');
    EXPECT_NEAR(double(job->gcodeLineCount), double(newlines), 1.0);
    EXPECT_GT(rig.preview->gcodeContainer->totalTime, 0.0);

    // The engine's estimates in the print panel.
    EXPECT_GT(job->printTime, 0.0);
    EXPECT_GT(job->filamentVolume, 0.0f);
    const std::string time = rig.estimate(rig.panel->requiredPrintTimeText);
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(Print time: \d+:\d\d:\d\d)"))) << time;
    EXPECT_EQ(time, "Print time: " + printTime(job->printTime));
    // The filament: metres of the profile's 1.75 mm filament, the figure the G-code's header
    // carries from the engine.
    const std::string filament = rig.estimate(rig.panel->filamentRequiredText);
    EXPECT_EQ(filament, "Filament: " + filamentFigure(job->filamentVolume, job->filamentStock));
    EXPECT_DOUBLE_EQ(job->filamentStock.diameter, 1.75);
    const double metres = job->filamentVolume / (3.14159265358979 * 0.875 * 0.875) / 1000.0;
    std::smatch shown;
    ASSERT_TRUE(std::regex_match(filament, shown, std::regex("Filament: (\\d+\\.\\d\\d)\u00a0m"))) << filament;
    EXPECT_NEAR(std::stod(shown[1].str()), metres, 0.006) << filament;
    std::smatch header;
    ASSERT_TRUE(std::regex_search(gcode, header, std::regex(R"(\n;Filament used: ([0-9.]+)m\n)")));
    EXPECT_NEAR(std::stod(header[1].str()), metres, metres * 0.001 + 0.0001) << header[0];
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.2f", std::stod(header[1].str()));
    EXPECT_EQ(shown[1].str(), rounded) << "the panel and the G-code give the same figure";
    EXPECT_EQ(rig.usageEvents(), "[{\"gcode_size\":" + std::to_string(job->gcodeLineCount) + "}");

    // A bed printed to the end: its close icon appears.
    printers.setPrintJobState(ids.back(), PSAPrintJob::kFinished);
    rig.frames();
    EXPECT_TRUE(rig.closeIcon(ids.back()));
    // Far enough out to see the whole bed.
    rig.preview->cameraDistance = -220.0f;
    rig.frames();
    ASSERT_TRUE(screenshot(rig.screen(), outputDir("printui_bedslicing") + "/beds.png"));
}
