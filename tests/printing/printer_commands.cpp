#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"

namespace {

printingtest::NetSession g_printerCommandsNet;

// Commands go to a printer the agent does not report, so no status reply overwrites the
// provisional status words; the agent logs every request it gets.
class printing_printer_commands : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(agentEnv.start()); }

    // Waits until the agent has logged the payload.
    bool received(const std::string& payload)
    {
        return printingtest::waitFor([&] {
            auto requests = agentEnv.requests();
            return std::find(requests.begin(), requests.end(), payload) != requests.end();
        }, 20);
    }
    // Requests other than the status poll's.
    std::vector<std::string> commands()
    {
        auto all = agentEnv.requests();
        std::erase_if(all, [](const std::string& r) { return r.find("kovoprops") != std::string::npos; });
        return all;
    }
    PSAPrinter printer(std::int32_t availability = PSAPrinter::kAgentPrinter)
    {
        PSAPrinter p = manager.getEmptyTemplate("Kovo", "KV0009");
        p.availability = availability;
        return p;
    }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;
    PrinterManager manager;
};

}  // namespace

TEST_F(printing_printer_commands, eachCommandSendsItsPayloadAndProvisionalStatus)
{
    struct Case {
        const char* what;
        std::function<int()> send;
        std::string payload;
        std::string status;  // empty: the status word is left alone
    };
    const std::string id = R"("kovoid":"KV0009")";
    const Case cases[] = {
        { "stop", [&] { return manager.stopPrinter(printer()); }, R"({"command":"kovostop",)" + id + "}", "stopping" },
        { "pause", [&] { return manager.pausePrinter(printer()); }, R"({"command":"kovopause",)" + id + "}", "paused" },
        { "resume", [&] { return manager.unPausePrinter(printer()); }, R"({"command":"kovounpause",)" + id + "}", "printing" },
        { "clear", [&] { return manager.clearPrinter(printer()); }, R"({"command":"kovoclear",)" + id + "}", "" },
        { "home", [&] { return manager.homePrinter(printer()); },
          R"({"command":"sendgcodebymultiline","data":"G28",)" + id + "}", "printing" },
        { "heat", [&] { return manager.heatup(printer(), 210) ? -1 : 0; },
          R"({"command":"sendgcodebymultiline","data":"M104 S210",)" + id + "}", "printing" },
        { "heat below zero", [&] { return manager.heatup(printer(), -5) ? -1 : 0; },
          R"({"command":"sendgcodebymultiline","data":"M104 S-5",)" + id + "}", "printing" },
        { "cool", [&] { return manager.cooldown(printer()) ? -1 : 0; },
          R"({"command":"sendgcodebymultiline","data":"M104 S0",)" + id + "}", "printing" },
        { "G-code lines", [&] { return manager.sendPrintJob(printer(), std::string("G28\nG1 X5")); },
          R"({"command":"sendgcodebymultiline","data":"G28\nG1 X5",)" + id + "}", "printing" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.sendCommand(printer(), "marker", "", "", "before");
        ASSERT_TRUE(received(R"({"command":"marker",)" + id + "}"));
        int slot = c.send();
        EXPECT_GE(slot, 0);
        EXPECT_EQ(manager.getPrinter("Kovo-KV0009").printerstatus, c.status.empty() ? "before" : c.status);
        EXPECT_TRUE(received(c.payload));
        std::string last = commands().back();
        EXPECT_EQ(last, c.payload);
        std::filesystem::remove(agentEnv.dir().file("requests.log"));
    }
}

TEST_F(printing_printer_commands, printJobIsStartedWithItsFolder)
{
    PSAPrintJob job("/jobs/folder", "{}", "11-22-433-44-55");
    int slot = manager.sendPrintJob(printer(), &job);
    EXPECT_GT(slot, 0);
    EXPECT_EQ(job.state, PSAPrintJob::kPrinting);
    EXPECT_EQ(job.printerKey, "Kovo-KV0009");
    EXPECT_TRUE(received(R"({"command":"kovostart","data":"/jobs/folder","jobuuid":"11-22-433-44-55","kovoid":"KV0009"})"));
    // A key not yet in the map gets a default record holding only the status word.
    PSAPrinter record = manager.getPrinter("Kovo-KV0009");
    EXPECT_EQ(record.printerstatus, "printing");
    EXPECT_EQ(record.bedX, 0.0f);
}

TEST_F(printing_printer_commands, homeOnlyOnAPrinterTheAgentReports)
{
    EXPECT_EQ(manager.homePrinter(printer(PSAPrinter::kCustomPrinter)), 0);
    EXPECT_EQ(manager.homePrinter(printer(PSAPrinter::kUnavailable)), 0);
    EXPECT_FALSE(manager.hasPrinter("Kovo-KV0009"));
    manager.clearPrinter(printer());
    ASSERT_TRUE(received(R"({"command":"kovoclear","kovoid":"KV0009"})"));
    EXPECT_EQ(commands().size(), 1u);
}

TEST_F(printing_printer_commands, coolDownRepeatsWhileTheNozzleWarms)
{
    PSAPrinter p = printer();
    // Set at construction: a rise seen before any heater button also turns the heater off.
    EXPECT_TRUE(manager.coolDownWanted());
    p.extruder0temp = 30.5f;
    EXPECT_TRUE(manager.ensureCooldown(p));
    EXPECT_EQ(manager.lastNozzleTemperature(), 30);

    p.extruder0temp = 180.9f;
    manager.cooldown(p);
    EXPECT_EQ(manager.lastNozzleTemperature(), 180);
    const std::pair<float, bool> readings[] = { { 180.0f, false }, { 170.0f, false }, { 171.0f, true },
                                                { 171.5f, true },  { 171.0f, false }, { std::nanf(""), false } };
    for (auto [temperature, sends] : readings) {
        p.extruder0temp = temperature;
        EXPECT_EQ(manager.ensureCooldown(p), sends) << temperature;
    }
    // After heating up it never sends, but it still follows the temperature.
    manager.heatup(p, 210);
    EXPECT_FALSE(manager.coolDownWanted());
    p.extruder0temp = 250.0f;
    EXPECT_FALSE(manager.ensureCooldown(p));
    EXPECT_EQ(manager.lastNozzleTemperature(), 250);
}

TEST_F(printing_printer_commands, startByJobIdChecksTheJobAndTheStatus)
{
    // No job of that id: the command goes out and nothing else happens.
    int slot = manager.sendPrintJobByUUID(printer(), "no-such-job");
    EXPECT_GT(slot, 0);
    EXPECT_TRUE(received(R"({"command":"kovostart","kovoid":"KV0009"})"));

    // The clear sent here must be logged before the log is emptied, so that only the one the
    // start sends can be found afterwards.
    manager.sendCommand(printer(), "kovoclear", "", "", "finished");
    ASSERT_TRUE(received(R"({"command":"kovoclear","kovoid":"KV0009"})"));
    std::filesystem::remove(agentEnv.dir().file("requests.log"));
    EXPECT_EQ(manager.sendPrintJobByUUID(printer(), "no-such-job"), 0);
    EXPECT_TRUE(received(R"({"command":"kovoclear","kovoid":"KV0009"})"));
}
