/*
 * Checks how PrinterManager holds its printers: what it starts with, the records that PSAPrinter's
 * constructor and getEmptyTemplate produce, and how adding and removing change the list and the
 * selection. A printer is found by a key made of name, dash and serial, so "alpha" with serial "1"
 * is listed as "alpha-1". Each fixture test gets a fresh manager and so begins with the
 * placeholder alone. The random byte test needs no fixture, as random_char is static.
 */
#include <gtest/gtest.h>

#include "core/ResourceLocator.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"

namespace {

printingtest::NetSession g_printerRegistryNet;

class printing_printer_registry : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so home and agentEnv are in place
    // before the manager's constructor runs and outlive it.
    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;  // private port: no real agent is reached
    PrinterManager manager;
};

// The constructor takes the serial before the name, while the key puts the name first: custom("1",
// "Bee") is found as "Bee-1".
PSAPrinter custom(const std::string& serial, const std::string& name)
{
    return PSAPrinter(serial, name, true, { 200, 200, 200 }, false, 0, "", "", false);
}

}  // namespace

TEST_F(printing_printer_registry, startsWithThePlaceholderSelected)
{
    EXPECT_EQ(manager.getPrinterList(), std::vector<std::string> { "Kovo-Disconnected" });
    EXPECT_EQ(manager.getSelectedPrinterKey(), "Kovo-Disconnected");
    PSAPrinter placeholder = manager.getCurrentSelectedPrinter();
    EXPECT_EQ(placeholder.myPrinterName, "Kovo");
    EXPECT_EQ(placeholder.mySerialCode, "Disconnected");
    EXPECT_EQ(placeholder.printerstatus, "disconnected");
    EXPECT_EQ(placeholder.availability, 0);
    EXPECT_TRUE(manager.pollEnabled);
    EXPECT_EQ(manager.printerStorePath(), home.configHome() + "/Corvantis/Tarnivell 3D/printerStore");
}

TEST_F(printing_printer_registry, kovoTemplate)
{
    // The name asked for is ignored and the serial kept.
    PSAPrinter t = manager.getEmptyTemplate("Other", "S1");
    EXPECT_EQ(t.myPrinterName, "Kovo");
    EXPECT_EQ(t.mySerialCode, "S1");
    EXPECT_EQ(t.bedX, 130.0f);
    EXPECT_EQ(t.bedY, 130.0f);
    EXPECT_EQ(t.bedZ, 130.0f);
    EXPECT_EQ(t.maxZrez, 0.4f);
    EXPECT_EQ(t.minZrez, 0.05f);
    EXPECT_EQ(t.bedShape, 1);
    EXPECT_TRUE(t.centerOrigin && !t.bed && t.ex0 && !t.ex1 && t.wipe);
    EXPECT_EQ(t.warmUpX, 0.0f);
    EXPECT_EQ(t.warmUpY, -70.0f);
    EXPECT_EQ(t.myEndGcode.size(), 75u);
    EXPECT_EQ(t.myEndGcode.back(), '\n');
}

TEST_F(printing_printer_registry, customPrinterRecords)
{
    PSAPrinter corner("", "Mine", false, { 200, 180, 150 }, true, 2, "start", "end", true);
    EXPECT_EQ(corner.key(), "Mine-?");
    // The sixth argument is the bed shape: 2 becomes 0 here, while the 1 given to the centred
    // printer below is kept.
    EXPECT_EQ(corner.bedShape, 0);
    // Without a centred origin, the origin and the warm-up point lie at half the bed: 200 / 2 =
    // 100 and 180 / 2 = 90.
    EXPECT_EQ(corner.originX, 100.0f);
    EXPECT_EQ(corner.originY, 90.0f);
    EXPECT_EQ(corner.warmUpX, 100.0f);
    EXPECT_EQ(corner.warmUpY, 90.0f);
    EXPECT_EQ(corner.minZrez, 10.0f);
    EXPECT_EQ(corner.maxZrez, 300.0f);
    EXPECT_EQ(corner.printerstatus, "");
    EXPECT_TRUE(corner.ex0 && !corner.ex1 && corner.bed);

    PSAPrinter centre("S", "Mine", true, { 200, 180, 150 }, false, 1, "", "", false);
    EXPECT_EQ(centre.originX, 0.0f);
    EXPECT_EQ(centre.warmUpY, 0.0f);
    EXPECT_EQ(centre.bedShape, 1);
    EXPECT_THROW(PSAPrinter("S", "Short", true, { 1, 2 }, false, 1, "", "", false), std::invalid_argument);

    // An unknown key gives a default record, not an error; only hasPrinter tells the two apart.
    PSAPrinter unknown = manager.getPrinter("nobody");
    EXPECT_EQ(unknown.bedX, 0.0f);
    EXPECT_EQ(unknown.bedShape, 1);
    EXPECT_EQ(unknown.printerstatus, "disconnected");
}

TEST_F(printing_printer_registry, addingReplacesByKeyAndMovesTheListStamp)
{
    EXPECT_EQ(manager.addCustPrinter(custom("", "Mine")), "Mine-?");
    EXPECT_EQ(manager.getPrinter("Mine-?").availability, PSAPrinter::kCustomPrinter);
    EXPECT_NE(manager.listChangeStamp, 0);

    PSAPrinter bigger = custom("", "Mine");
    bigger.bedX = 300;
    EXPECT_EQ(manager.addPrinter(bigger), "Mine-?");
    EXPECT_EQ(manager.getPrinter("Mine-?").bedX, 300.0f);
    EXPECT_EQ(manager.getPrinter("Mine-?").availability, PSAPrinter::kAgentPrinter);
    manager.addCustPrinter(custom("1", "alpha"));
    // Capitals sort before small letters, so "alpha-1" comes last; an order ignoring case would
    // put it first.
    EXPECT_EQ(manager.getPrinterList(), (std::vector<std::string> { "Kovo-Disconnected", "Mine-?", "alpha-1" }));
}

TEST_F(printing_printer_registry, removalKeepsTheLastPrinterAndReselects)
{
    manager.removePrinter("Kovo-Disconnected");
    EXPECT_TRUE(manager.hasPrinter("Kovo-Disconnected"));

    manager.addCustPrinter(custom("2", "Zed"));
    manager.addCustPrinter(custom("1", "Bee"));
    manager.setSelectedPrinterKey("Zed-2");
    manager.removePrinter("Zed-2");
    EXPECT_FALSE(manager.hasPrinter("Zed-2"));
    // The newest agent printer is the placeholder, which is still there.
    EXPECT_EQ(manager.getSelectedPrinterKey(), "Kovo-Disconnected");
    manager.removePrinter("Kovo-Disconnected");
    EXPECT_EQ(manager.getSelectedPrinterKey(), "Bee-1");
}

TEST(printing_printer_registry_random_byte, coversTheWholeRange)
{
    // Each counter covers 16 of 256 values, so 2000 even draws give about 125 apiece, far above
    // 50. A signed result would never exceed 127 and leave high at zero.
    int low = 0, high = 0;
    for (int i = 0; i < 2000; ++i) {
        int value = PrinterManager::random_char();
        low += value < 16;
        high += value > 239;
    }
    EXPECT_GT(low, 50);
    EXPECT_GT(high, 50);
}
