/*
 * Checks the files PrinterManager keeps between runs, and what it makes of them when they are
 * missing, damaged or cannot be written. The printer store is a JSON object of custom printers by
 * key; the profile last used on each printer and the chosen printer have files of their own.
 * Several tests treat the lifetime of one manager as one run: the first manager changes something,
 * and another built over the same folder shows what reached the disk. A store written by hand must
 * be in place before its manager is built.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "core/ResourceLocator.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/support/FileSizeLimit.h"

namespace {

printingtest::NetSession g_printerStoreNet;

// The fixture holds no manager, because tests have to write files before building one, or build
// several in turn over the same folder.
class printing_printer_store : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::setResourceFolder(printingtest::buildResources());
        // An output stream does not create missing folders, so without this writeStore would fail
        // silently and the manager would find no store.
        std::filesystem::create_directories(folder());
    }
    // The resource folder is set for the whole process, so it is reset here lest later tests go on
    // using this one.
    void TearDown() override { resources::setResourceFolder(""); }

    std::string folder() const { return home.configHome() + "/Corvantis/Tarnivell 3D"; }
    std::string storePath() const { return folder() + "/printerStore"; }
    // The stream is a temporary that ends with the statement, so the text is flushed and the file
    // closed before a manager can read it. Earlier content is replaced.
    void writeStore(const std::string& text) const { std::ofstream(storePath(), std::ios::binary) << text; }
    std::string readStore() const { return t3dtest::TempDir::read(storePath()); }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;  // private port: no real agent is reached
};

// One printer exactly as the store writes it, member order and number format included, used both
// as expected output and as input. The empty serial is stored as "?". Status and availability are
// not among the members, so a loaded printer gets them from the manager.
const char* const kBoxMember
    = R"("Box-?":{"myPrinterName":"Box","mySerialCode":"?","PrintTime":"","RunTime":"","myStartGcode":"G28\n",)"
      R"("myEndGcode":"M84","bedShape":0,"bedX":200.0,"bedY":200.0,"bedZ":180.0,"maxZrez":300.0,"minZrez":10.0,)"
      R"("originX":0.0,"originY":0.0,"originZ":0.0,"centerOrigin":true,"bed":true,"ex0":true,"ex1":false,)"
      R"("wipe":false,"warmUpX":0.0,"warmUpY":0.0,"warmUpZ":0.0})";

}  // namespace

TEST_F(printing_printer_store, onlyCustomPrintersAreWritten)
{
    PrinterManager manager;
    EXPECT_EQ(manager.printerStoreToString(), "{}");
    manager.addPrinter(manager.getEmptyTemplate("Kovo", "A1"));
    EXPECT_EQ(manager.printerStoreToString(), "{}");

    manager.addCustPrinter(PSAPrinter("", "Box", true, { 200, 200, 180 }, true, 0, "G28\n", "M84", false));
    EXPECT_EQ(manager.printerStoreToString(), std::string("{") + kBoxMember + "}");
    // No savePrinterStore call is needed: adding a custom printer has already written the file.
    EXPECT_EQ(readStore(), manager.printerStoreToString());

    // Floats are widened to the double nearest them.
    manager.addCustPrinter(manager.getEmptyTemplate("Kovo", "T"));
    std::string text = manager.printerStoreToString();
    EXPECT_NE(text.find(R"("bedX":130.0,)"), std::string::npos);
    // 0.05 has no exact float, so widening shows the extra digits; 130 and -70 are exact and end
    // in ".0".
    EXPECT_NE(text.find(R"("minZrez":0.05000000074505806,)"), std::string::npos);
    EXPECT_NE(text.find(R"("warmUpY":-70.0,)"), std::string::npos);
}

TEST_F(printing_printer_store, roundTripAndKeysAsTheFileWroteThem)
{
    // Three irregular entries follow the regular one: "Odd-key" does not match its own name and
    // serial, which would give "Named-S"; "Dup-1" appears twice; and "Skip" holds a number instead
    // of an object. The key is kept as written, the later duplicate wins, and the entry that is no
    // object is dropped.
    writeStore(std::string("{") + kBoxMember
               + R"(,"Odd-key":{"myPrinterName":"Named","mySerialCode":"S","bedX":200,"bedShape":3,"wipe":true},)"
               + R"("Dup-1":{"myPrinterName":"First"},"Dup-1":{"myPrinterName":"Second","bedShape":1},"Skip":7})");
    PrinterManager manager;
    EXPECT_EQ(manager.getPrinterList(), (std::vector<std::string> { "Box-?", "Dup-1", "Kovo-Disconnected", "Odd-key" }));
    PSAPrinter box = manager.getPrinter("Box-?");
    EXPECT_EQ(box.bedX, 200.0f);
    EXPECT_TRUE(box.centerOrigin && box.bed && !box.wipe);
    EXPECT_EQ(box.myStartGcode, "G28\n");
    EXPECT_EQ(box.availability, PSAPrinter::kCustomPrinter);
    EXPECT_EQ(box.printerstatus, "disconnected");
    PSAPrinter odd = manager.getPrinter("Odd-key");
    EXPECT_EQ(odd.myPrinterName, "Named");
    EXPECT_EQ(odd.bedX, 200.0f);
    // The file's shape 3 becomes 0, while the 1 of "Dup-1" below is kept.
    EXPECT_EQ(odd.bedShape, 0);
    EXPECT_TRUE(odd.wipe);
    // Members absent from the file get defaults and do not cause the entry to be refused.
    EXPECT_EQ(odd.myStartGcode, "");
    EXPECT_EQ(manager.getPrinter("Dup-1").myPrinterName, "Second");
    EXPECT_EQ(manager.getPrinter("Dup-1").bedShape, 1);

    std::string saved = manager.printerStoreToString();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "Box-?" comes first and "Dup-1" right after it.
    EXPECT_EQ(saved.rfind(std::string("{") + kBoxMember + R"(,"Dup-1":{"myPrinterName":"Second")", 0), 0u);
    EXPECT_NE(saved.find(R"("Odd-key":{"myPrinterName":"Named","mySerialCode":"S")"), std::string::npos);
    EXPECT_EQ(saved.find("Skip"), std::string::npos);
}

TEST_F(printing_printer_store, registryChangesRewriteTheStore)
{
    {
        PrinterManager manager;
        std::string key = manager.addCustPrinter(PSAPrinter("", "Box", true, { 200, 200, 180 }, true, 0, "G28\n", "M84", false));
        EXPECT_NE(readStore().find("Box-?"), std::string::npos);
        manager.removePrinter(key);
        EXPECT_EQ(readStore(), "{}");
        manager.addCustPrinter(PSAPrinter("7", "Cube", false, { 100, 100, 100 }, false, 0, "", "", true));
    }
    PrinterManager next;
    EXPECT_TRUE(next.hasPrinter("Cube-7"));
    // The origin was worked out as 100 / 2 = 50 when the record was made, and it is stored with
    // it.
    EXPECT_EQ(next.getPrinter("Cube-7").originX, 50.0f);
    // Nothing but the store's file and its folder: the write went through a temporary file.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string> { "printerStore" });
}

TEST_F(printing_printer_store, unreadableStoreIsKeptBeforeItIsReplaced)
{
    // Cut off in the middle of an object, so the text cannot be parsed as JSON.
    const std::string broken = R"({"Mine-1":{"myPrinterName":"Mine","bedX":200,)";
    writeStore(broken);
    {
        // Building a manager, listing its printers and letting it go is enough to have the broken
        // file replaced; no printer needs to be added.
        PrinterManager manager;
        EXPECT_EQ(manager.getPrinterList(), std::vector<std::string> { "Kovo-Disconnected" });
    }
    EXPECT_EQ(readStore(), "{}");
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        // The end of the copy's name is not known here, so the prefix identifies it. The count
        // makes sure the broken text was set aside once, not on several occasions.
        if (entry.path().filename().string().rfind("printerStore.unreadable-", 0) == 0) {
            ++copies;
            EXPECT_EQ(t3dtest::TempDir::read(entry.path()), broken);
        }
    }
    EXPECT_EQ(copies, 1);
}

TEST_F(printing_printer_store, failedWriteIsReportedAndThePrinterIsNotAdded)
{
    PrinterManager manager;
    // A folder where the store's file belongs cannot be replaced by a file.
    std::filesystem::create_directories(storePath() + "/in the way");
    // An empty key reports the failure. The printer must not stay in memory either, or it would be
    // listed in this run and gone in the next.
    EXPECT_EQ(manager.addCustPrinter(PSAPrinter("", "New", true, { 1, 1, 1 }, false, 0, "", "", false)), "");
    EXPECT_FALSE(manager.savePrinterStore());
    EXPECT_FALSE(manager.hasPrinter("New-?"));
    EXPECT_TRUE(std::filesystem::is_directory(storePath() + "/in the way"));
}

TEST_F(printing_printer_store, predefinedPrinters)
{
    PrinterManager manager;
    ASSERT_FALSE(manager.predefinedPrinterNames.empty());
    EXPECT_EQ(manager.predefinedPrinterNames.front(), "Kovo");
    // The shipped Kovo model is the template the status poll uses, field by field.
    PSAPrinter kovo = manager.getPredefinedPrinter("Kovo");
    PSAPrinter expected = manager.getEmptyTemplate("Kovo", "");
    // Comparing the whole store text finds a difference in any stored field without naming the
    // fields here. Status and availability are not stored, so they are checked on their own below.
    manager.addCustPrinter(kovo);
    std::string fromResource = manager.printerStoreToString();
    // Without this removal, a second add that did nothing would leave the first record in the
    // store and the comparison would still hold.
    manager.removePrinter("Kovo-");
    manager.addCustPrinter(expected);
    EXPECT_EQ(manager.printerStoreToString(), fromResource);
    EXPECT_EQ(kovo.availability, 0);
    EXPECT_EQ(kovo.printerstatus, "disconnected");
    for (const std::string& name : manager.predefinedPrinterNames)
        EXPECT_EQ(manager.getPredefinedPrinter(name).myPrinterName, name);
    // Names are compared exactly.
    EXPECT_EQ(manager.getPredefinedPrinter("kovo").bedX, 0.0f);
    EXPECT_EQ(manager.getPredefinedPrinter("kovo").printerstatus, "disconnected");
}

TEST_F(printing_printer_store, missingOrBrokenPredefinedPrinters)
{
    for (const char* text : { "", "{not json" }) {
        SCOPED_TRACE(text);
        t3dtest::TempDir resources;
        // A text with no characters writes no file, so that round covers a folder without the
        // resource, and the other a resource that cannot be parsed.
        if (*text)
            resources.write("PreDefinedPrinters", text);
        // The local variable shares its name with the namespace. This compiles because a name
        // before :: is looked up among namespaces and types, not variables.
        resources::setResourceFolder(resources.path());
        PrinterManager manager;
        EXPECT_TRUE(manager.predefinedPrinterNames.empty());
        EXPECT_EQ(manager.getPredefinedPrinter("Kovo").myPrinterName, "");
    }
}

TEST_F(printing_printer_store, theLastProfileOfEachPrinterIsRememberedAcrossRuns)
{
    {
        PrinterManager manager;
        EXPECT_EQ(manager.rememberedProfile("Kovo-KV0001"), "");
        EXPECT_TRUE(manager.rememberProfile("Kovo-KV0001", "Fine (PLA)"));
        EXPECT_TRUE(manager.rememberProfile("Box-?", "My profile"));
        // Replaces the "Fine (PLA)" remembered two lines up; the next run must see this later
        // choice.
        EXPECT_TRUE(manager.rememberProfile("Kovo-KV0001", "Standard (PLA)"));
        // The placeholder stands for no printer: nothing is remembered for it.
        EXPECT_FALSE(manager.rememberProfile(PrinterManager::kPlaceholderKey, "Fine (PLA)"));
    }
    PrinterManager next;
    EXPECT_EQ(next.rememberedProfile("Kovo-KV0001"), "Standard (PLA)");
    EXPECT_EQ(next.rememberedProfile("Box-?"), "My profile");
    EXPECT_EQ(next.rememberedProfile(PrinterManager::kPlaceholderKey), "");
    EXPECT_EQ(next.profileChoicesPath(), folder() + "/printProfileChoices");

    // A damaged file starts afresh and is replaced whole by the next choice.
    std::ofstream(next.profileChoicesPath(), std::ios::binary) << "{\"Kovo-KV0001\": [";
    PrinterManager damaged;
    EXPECT_EQ(damaged.rememberedProfile("Kovo-KV0001"), "");
    EXPECT_TRUE(damaged.rememberProfile("Kovo-KV0001", "Fine (PLA)"));
    // Just the new choice is in the file: the entry for "Box-?" went with the damaged text. The
    // json delimiter is needed because the text itself contains a bracket followed by a quote,
    // which would end a plain raw string.
    EXPECT_EQ(t3dtest::TempDir::read(next.profileChoicesPath()), R"json({"Kovo-KV0001":"Fine (PLA)"})json");
}

TEST_F(printing_printer_store, twoCopiesRememberingProfilesKeepEachOthersChoices)
{
    PrinterManager first;
    PrinterManager second;
    // Both copies look up a profile before either writes, so each has seen the choices while there
    // were none. If the second looked only after the first had written, the test would not cover a
    // copy whose view is out of date.
    EXPECT_EQ(first.rememberedProfile("Kovo-KV0001"), "");
    EXPECT_EQ(second.rememberedProfile("Box-?"), "");
    EXPECT_TRUE(first.rememberProfile("Kovo-KV0001", "Fine (PLA)"));
    // The second copy read the choices before the first wrote its own.
    EXPECT_TRUE(second.rememberProfile("Box-?", "My profile"));
    // A third manager is asked because the first two could answer from memory; this one shows what
    // the file holds.
    PrinterManager later;
    EXPECT_EQ(later.rememberedProfile("Kovo-KV0001"), "Fine (PLA)");
    EXPECT_EQ(later.rememberedProfile("Box-?"), "My profile");
}

TEST_F(printing_printer_store, theChosenPrinterIsWrittenWhenChosenAndComesBackInTheNextRun)
{
    {
        PrinterManager first;
        ASSERT_FALSE(first.addCustPrinter(PSAPrinter("7", "Box", true, { 200, 200, 180 }, true, 0, "", "", false)).empty());
        first.setSelectedPrinterKey("Box-7");
        // Written at once: a run killed now keeps the choice.
        EXPECT_EQ(t3dtest::TempDir::read(first.selectedPrinterPath()), "Box-7");
    }
    {
        // A custom printer is chosen again at once; an agent printer reported later does not
        // take its place.
        PrinterManager next;
        EXPECT_EQ(next.getSelectedPrinterKey(), "Box-7");
        PSALink::PSALinkesponce reply;
        reply.response = R"({"response":{"status":"ok","data":{"KV0001":{"printerstatus":"ready"}}}})";
        next.mergeStatusReply(reply);
        EXPECT_EQ(next.getSelectedPrinterKey(), "Box-7");
        // This manager was told of KV0001 only, yet the choice of a printer it does not know is
        // still written, which the last part of the test relies on.
        next.setSelectedPrinterKey("Kovo-KV0002");
    }
    // An agent printer chosen last time is chosen again once the agent reports it, even after
    // another printer came first.
    PrinterManager again;
    PSALink::PSALinkesponce reply;
    reply.response = R"({"response":{"status":"ok","data":{"KV0001":{"printerstatus":"ready"},"KV0002":{"printerstatus":"ready"}}}})";
    again.mergeStatusReply(reply);
    EXPECT_EQ(again.getSelectedPrinterKey(), "Kovo-KV0002");
    // A choice made in this run is not overturned by the agent's later replies.
    again.setSelectedPrinterKey("Box-7");
    again.mergeStatusReply(reply);
    EXPECT_EQ(again.getSelectedPrinterKey(), "Box-7");
}

// A removal the printer store cannot take leaves the printer where it was, chosen as it was: a
// printer removed only in memory came back at the next start. A removed printer that was the
// remembered choice is no longer remembered, so the next start does not look for it.
TEST_F(printing_printer_store, aRemovalTheStoreCannotTakeKeepsThePrinterAndARemovedChoiceIsForgotten)
{
    const std::string box = "Box-?";
    const std::string desk = "Desk-?";
    {
        PrinterManager manager;
        // Keeps status replies from changing the list or the selection while the checks run.
        manager.pollEnabled = false;
        ASSERT_EQ(manager.addCustPrinter(PSAPrinter("", "Box", true, { 200, 200, 180 }, true, 0, "", "", false)), box);
        ASSERT_EQ(manager.addCustPrinter(PSAPrinter("", "Desk", false, { 150, 150, 150 }, false, 1, "", "", false)), desk);
        manager.setSelectedPrinterKey(desk);
        ASSERT_EQ(t3dtest::TempDir::read(manager.selectedPrinterPath()), desk);
        const std::string stored = readStore();
        {
            // Removing Desk leaves Box's record to be written, several hundred characters against
            // a limit of 64, so the write fails. With Desk as the only custom printer the new
            // store would be "{}" and would fit. The limit ends with this block, so the second
            // removal can succeed.
            t3dtest::FileSizeLimit full(64);
            EXPECT_FALSE(manager.removePrinter(desk));
        }
        EXPECT_TRUE(manager.hasPrinter(desk));
        EXPECT_EQ(manager.getSelectedPrinterKey(), desk);
        // Memory and both files must agree after the refusal: a store changed while the choice
        // still names Desk would leave the next run looking for a missing printer.
        EXPECT_EQ(readStore(), stored);
        EXPECT_EQ(t3dtest::TempDir::read(manager.selectedPrinterPath()), desk);

        EXPECT_TRUE(manager.removePrinter(desk));
        EXPECT_FALSE(manager.hasPrinter(desk));
        EXPECT_NE(manager.getSelectedPrinterKey(), desk);
        EXPECT_EQ(readStore().find("Desk"), std::string::npos);
        EXPECT_NE(t3dtest::TempDir::read(manager.selectedPrinterPath()), desk) << "the choice names the removed printer";
    }
    // A new manager shows that the removal reached the disk and that Box, which was not removed,
    // is still stored.
    PrinterManager next;
    next.pollEnabled = false;
    EXPECT_FALSE(next.hasPrinter(desk));
    EXPECT_TRUE(next.hasPrinter(box));
    EXPECT_NE(next.getSelectedPrinterKey(), desk);
    EXPECT_NE(t3dtest::TempDir::read(next.selectedPrinterPath()), desk);
}
