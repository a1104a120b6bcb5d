#include <fstream>
#include <gtest/gtest.h>

#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"

namespace {

printingtest::NetSession g_printerControlNet;

using printingtest::waitFor;

// The status poll runs on its own timer; these tests only wait for what it merges. The
// agent runs lines slowly until a test speeds it up through its control file.
class printing_printer_control : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::setResourceFolder(printingtest::buildResources());
        PSALink::setExchangeDeadlineMs(1000);
        agentEnv.set("T3D_AGENT_PRINTERS", "KV0001=ready,KV0002=ready");
        agentEnv.set("T3D_AGENT_SPEED", "1");
        // Listening before the manager exists, so the link's first request already gets an answer.
        ASSERT_TRUE(agentEnv.start());
        manager = std::make_unique<PrinterManager>();
        futils::makeDirectory(manager->jobFolder());
        ASSERT_TRUE(waitFor([&] { return manager->hasPrinter("Kovo-KV0002"); }, 20));
    }
    void TearDown() override
    {
        manager.reset();
        PSALink::setExchangeDeadlineMs(5000);
        resources::setResourceFolder("");
    }

    // A job in the manager's list whose folder holds G-code of the given number of moves.
    std::shared_ptr<PSAPrintJob> jobWithGcode(int moves)
    {
        int index = manager->createPrintJob("{}");
        auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
        std::ofstream out(job->folder + "/" + job->id + ".stl.gcode");
        for (int i = 0; i < moves; ++i)
            out << "G1 X" << i % 50 << " Y" << i % 7 << " E" << i << "\n";
        return job;
    }

    PSAPrinter printer(const char* key) { return manager->getPrinter(key); }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;
    std::unique_ptr<PrinterManager> manager;
};

}  // namespace

TEST_F(printing_printer_control, printersAppearInPlaceOfThePlaceholder)
{
    EXPECT_EQ(manager->getPrinterList(), (std::vector<std::string> { "Kovo-KV0001", "Kovo-KV0002" }));
    EXPECT_EQ(manager->getSelectedPrinterKey(), "Kovo-KV0001");
    EXPECT_GT(manager->listChangeStamp.load(), 0);
    PSAPrinter p = printer("Kovo-KV0002");
    EXPECT_EQ(p.bedX, 130.0f);
    EXPECT_EQ(p.warmUpY, -70.0f);
    EXPECT_EQ(p.printerstatus, "ready");
    EXPECT_EQ(p.availability, PSAPrinter::kAgentPrinter);
    // Once erased the placeholder never returns, also after a printer is removed.
    manager->removePrinter("Kovo-KV0001");
    EXPECT_EQ(manager->getSelectedPrinterKey(), "Kovo-KV0002");
    ASSERT_TRUE(waitFor([&] { return manager->hasPrinter("Kovo-KV0001"); }, 20));
    EXPECT_FALSE(manager->hasPrinter(PrinterManager::kPlaceholderKey));
}

TEST_F(printing_printer_control, jobPrintsWithPauseAndResumeToFinished)
{
    // 10 lines a second: the job outlasts any wait of a loaded machine before the pause.
    agentEnv.control(R"({"speed":0.1})");
    auto job = jobWithGcode(400);
    manager->sendPrintJob(printer("Kovo-KV0001"), job.get());
    EXPECT_EQ(job->state, PSAPrintJob::kPrinting);
    EXPECT_EQ(printer("Kovo-KV0001").printerstatus, "printing");
    ASSERT_TRUE(waitFor([&] { return printer("Kovo-KV0001").jobuuid == job->id; }, 20));

    manager->pausePrinter(printer("Kovo-KV0001"));
    EXPECT_EQ(printer("Kovo-KV0001").printerstatus, "paused");
    // The agent's own word confirms it: between two replies given after the pause (counted
    // by requests, not by time) the line stays where it is.
    const std::string pause = R"({"command":"kovopause")";
    ASSERT_TRUE(waitFor([&] { return agentEnv.statusRequestsAfter(pause) >= 3; }, 30));
    int line = printer("Kovo-KV0001").currentgcodeline;
    ASSERT_TRUE(waitFor([&] { return agentEnv.statusRequestsAfter(pause) >= 5; }, 30));
    EXPECT_EQ(printer("Kovo-KV0001").printerstatus, "paused");
    EXPECT_EQ(printer("Kovo-KV0001").currentgcodeline, line);
    EXPECT_LT(line, 400);

    manager->unPausePrinter(printer("Kovo-KV0001"));
    agentEnv.control(R"({"speed":1000})");
    ASSERT_TRUE(waitFor([&] { return job->state == PSAPrintJob::kFinished; }, 30));
    EXPECT_EQ(printer("Kovo-KV0001").printerstatus, "finished");
    EXPECT_EQ(printer("Kovo-KV0001").currentgcodeline, 400);
    EXPECT_EQ(job->printerKey, "Kovo-KV0001");

    // Cleared, the printer is ready without a job.
    manager->clearPrinter(printer("Kovo-KV0001"));
    ASSERT_TRUE(waitFor([&] { return printer("Kovo-KV0001").printerstatus == "ready"; }, 20));
    EXPECT_EQ(printer("Kovo-KV0001").jobuuid, PrinterManager::kNullJobId);
}

TEST_F(printing_printer_control, stoppingThenReadyEndsTheJobAsStopped)
{
    auto job = jobWithGcode(5000);
    auto other = jobWithGcode(10);
    manager->sendPrintJob(printer("Kovo-KV0002"), job.get());
    ASSERT_TRUE(waitFor([&] { return printer("Kovo-KV0002").jobuuid == job->id; }, 20));
    manager->stopPrinter(printer("Kovo-KV0002"));
    EXPECT_EQ(printer("Kovo-KV0002").printerstatus, "stopping");
    // A stopped print is no finished one.
    ASSERT_TRUE(waitFor([&] { return job->state == PSAPrintJob::kStopped; }, 20));
    EXPECT_EQ(printer("Kovo-KV0002").printerstatus, "ready");
    EXPECT_LT(printer("Kovo-KV0002").currentgcodeline, 5000);
    EXPECT_NE(other->state, PSAPrintJob::kStopped);
    EXPECT_NE(other->state, PSAPrintJob::kFinished);
}

TEST_F(printing_printer_control, heatingAndAvailability)
{
    agentEnv.control(R"({"speed":100})");
    manager->heatup(printer("Kovo-KV0001"), 210);
    ASSERT_TRUE(waitFor([&] { return printer("Kovo-KV0001").extruder0temp > 150.0f; }, 30));
    manager->cooldown(printer("Kovo-KV0001"));
    ASSERT_TRUE(waitFor([&] { return printer("Kovo-KV0001").extruder0temp < 100.0f; }, 30));

    agentEnv.control(R"({"speed":100,"printers":{"KV0002":{"lasterror":"filament jam"}}})");
    ASSERT_TRUE(waitFor([&] { return printer("Kovo-KV0002").lasterror == "filament jam"; }, 20));
    EXPECT_EQ(printer("Kovo-KV0002").availability, PSAPrinter::kUnavailable);
    EXPECT_EQ(manager->homePrinter(printer("Kovo-KV0002")), 0);
    agentEnv.control(R"({"speed":100,"printers":{"KV0002":{"lasterror":""}}})");
    ASSERT_TRUE(waitFor([&] { return printer("Kovo-KV0002").availability == PSAPrinter::kAgentPrinter; }, 20));
    EXPECT_GT(manager->homePrinter(printer("Kovo-KV0002")), 0);
}
