// Every printer's start and end G-code, as a slicing run gets it, and the whole G-code the engine
// makes with it, keep the head over the printer's bed: the shipped printers one by one, and the
// kinds of custom printer the add-printer dialog makes.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/ResourceLocator.h"
#include "printing/AdvancedPrintProfile.h"
#include "printing/CuraSlicing.h"
#include "printing/PSAPrinter.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using t3dtest::TempDir;

namespace {

printingtest::NetSession g_startMovesNet;

// The first move of G-code that takes the head off the printer's bed (x and y; heights are not
// the bed's business), or "" when none does. Follows absolute and relative moves and position
// resets; a homing move leaves the position unknown until the next absolute move sets it.
std::string firstMoveOffTheBed(const std::string& gcode, const PSAPrinter& printer)
{
    const double halfX = printer.bedX * 0.5, halfY = printer.bedY * 0.5;
    const double slack = 1e-3;
    double x = printer.originX, y = printer.originY;
    bool relative = false;
    bool known[2] = { false, false };
    std::istringstream lines(gcode);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string command, word;
        if (!(words >> command))
            continue;
        if (command == "G90") {
            relative = false;
        } else if (command == "G91") {
            relative = true;
        } else if (command == "G28") {
            known[0] = known[1] = false;
        } else if (command == "G0" || command == "G1" || command == "G92") {
            bool moved = false;
            while (words >> word) {
                const double value = std::strtod(word.c_str() + 1, nullptr);
                double* axis = word[0] == 'X' ? &x : word[0] == 'Y' ? &y : nullptr;
                if (!axis)
                    continue;
                const int index = word[0] == 'X' ? 0 : 1;
                *axis = relative && command != "G92" ? *axis + value : value;
                known[index] = known[index] || !relative || command == "G92";
                moved = command != "G92";
            }
            if (!moved || !known[0] || !known[1])
                continue;
            const double dx = x - printer.originX, dy = y - printer.originY;
            const bool on = printer.bedShape == 1 ? std::hypot(dx, dy) <= std::min(halfX, halfY) + slack
                                                  : std::fabs(dx) <= halfX + slack && std::fabs(dy) <= halfY + slack;
            if (!on)
                return "line " + std::to_string(number) + ": " + line;
        }
    }
    return "";
}

std::string settingOf(const std::string& settingsText, const char* key)
{
    rapidjson::Document doc;
    doc.Parse(settingsText.c_str());
    return doc["settings"]["machine_settings"]["children"][key]["default_value"].GetString();
}

class printing_start_moves : public ::testing::Test {
protected:
    void SetUp() override { resources::setResourceFolder(printingtest::buildResources()); }
    void TearDown() override { resources::setResourceFolder(""); }

    // The shipped printers, then custom printers of every kind the add-printer dialog makes.
    std::vector<PSAPrinter> everyKindOfPrinter()
    {
        PrinterManager manager;
        std::vector<PSAPrinter> printers;
        for (const std::string& name : manager.predefinedPrinterNames)
            printers.push_back(manager.getPredefinedPrinter(name));
        printers.push_back(manager.getEmptyTemplate("Kovo", "S1"));
        printers.push_back(PSAPrinter("", "Small round", true, { 100, 100, 100 }, false, 1, "", "", true));
        printers.push_back(PSAPrinter("", "Round corner", false, { 180, 180, 100 }, false, 1, "", "", true));
        printers.push_back(PSAPrinter("", "My Kovo", false, { 200, 200, 200 }, false, 0, "", "", true));
        printers.push_back(PSAPrinter("", "Kovo mini", true, { 80, 80, 80 }, false, 1, "", "", true));
        printers.push_back(PSAPrinter("", "Tiny square", false, { 50, 50, 50 }, false, 0, "", "", true));
        printers.push_back(PSAPrinter("", "Big300", false, { 300, 300, 300 }, true, 0, "", "", true));
        return printers;
    }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;
};

}  // namespace

TEST_F(printing_start_moves, everyPrintersStartAndEndStayOnItsBed)
{
    const std::vector<PSAPrinter> printers = everyKindOfPrinter();
    ASSERT_GE(printers.size(), 6u);
    for (const char* profileName : { "Draft (PLA)", "Standard (PLA)", "High Quality (PLA)" }) {
        for (PSAPrinter printer : printers) {
            AdvancedPrintProfile profile(profileName, printingtest::profileText(profileName));
            ASSERT_TRUE(profile.parsed());
            const std::string settings = profile.toString(&printer);
            for (const char* key : { "machine_start_gcode", "machine_end_gcode" })
                EXPECT_EQ(firstMoveOffTheBed(settingOf(settings, key), printer), "")
                    << printer.myPrinterName << ", " << key << " of " << profileName;
        }
    }
}

// The shipped Kovo's start still primes at the front of its bed, just inside the edge.
TEST_F(printing_start_moves, theKovoPrimesAtTheFrontEdgeOfItsBed)
{
    PrinterManager manager;
    PSAPrinter kovo = manager.getPredefinedPrinter("Kovo");
    AdvancedPrintProfile profile("Standard (PLA)", printingtest::profileText("Standard (PLA)"));
    const std::string start = settingOf(profile.toString(&kovo), "machine_start_gcode");
    EXPECT_NE(start.find("\nG1 X0.000 Y-64.00 F2000.000\n G1 Z0.000 F2000.000\n"), std::string::npos) << start;
    EXPECT_EQ(start.find("Y-70"), std::string::npos);
}

// The engine's whole G-code for a cube in the middle of each shipped printer's bed: its own
// travel, the start and the end keep to the bed too.
TEST_F(printing_start_moves, theEnginesGcodeStaysOnEachShippedPrintersBed)
{
    PrinterManager manager;
    for (const std::string& name : manager.predefinedPrinterNames) {
        SCOPED_TRACE(name);
        PSAPrinter printer = manager.getPredefinedPrinter(name);
        TempDir dir;
        AdvancedPrintProfile profile("Draft (PLA)", printingtest::profileText("Draft (PLA)"));
        const std::string stl = dir.file("job.stl");
        const std::string settings = dir.write("job.stl.json", profile.toString(&printer));
        ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), printer.originX, printer.originY));
        const std::string result = curaSlice(settings, stl, BuildVolume::of(printer), nullptr);
        ASSERT_EQ(result.rfind("finished;", 0), 0u) << result.substr(0, 400);
        const std::string gcode = TempDir::read(stl + ".gcode");
        ASSERT_NE(gcode.find(";LAYER:0"), std::string::npos);
        EXPECT_EQ(firstMoveOffTheBed(gcode, printer), "");
    }
}
