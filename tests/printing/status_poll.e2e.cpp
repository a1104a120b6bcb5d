#include <fstream>
#include <gtest/gtest.h>

#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"

namespace {

printingtest::NetSession g_net;

using printingtest::waitFor;

class printing_status_poll : public ::testing::Test {
protected:
    void SetUp() override { PSALink::setExchangeDeadlineMs(1000); }
    void TearDown() override { PSALink::setExchangeDeadlineMs(5000); }

    t3dtest::IsolatedHome home;
};

}  // namespace

TEST_F(printing_status_poll, anAgentWithoutPrintersKeepsThePlaceholder)
{
    printingtest::AgentEnvironment agentEnv("");
    ASSERT_TRUE(agentEnv.start());
    PrinterManager manager;
    ASSERT_TRUE(waitFor([&] { return manager.isAgentOpen(); }, 20));
    // Nothing changed, but the stamp starts out more than 30 seconds old and so moves; it is
    // set at the end of the merge that opened the agent, so wait for it too.
    EXPECT_TRUE(waitFor([&] { return manager.statusStamp.load() > 0; }, 20));
    EXPECT_EQ(manager.getPrinterList(), std::vector<std::string> { PrinterManager::kPlaceholderKey });
    EXPECT_EQ(manager.getSelectedPrinterKey(), PrinterManager::kPlaceholderKey);
}

TEST_F(printing_status_poll, anErrorEndsTheJobThePrinterWorksOn)
{
    printingtest::AgentEnvironment agentEnv("KV0001=ready");
    agentEnv.set("T3D_AGENT_SPEED", "1");
    ASSERT_TRUE(agentEnv.start());
    PrinterManager manager;
    futils::makeDirectory(manager.jobFolder());
    ASSERT_TRUE(waitFor([&] { return manager.hasPrinter("Kovo-KV0001"); }, 20));

    // A second job that no printer works on must stay as it is.
    int index = manager.createPrintJob("{}");
    auto job = manager.getPrintJob(manager.getPrintJobList().at(static_cast<std::size_t>(index)));
    int other = manager.createPrintJob("{}");
    auto bystander = manager.getPrintJob(manager.getPrintJobList().at(static_cast<std::size_t>(other)));
    std::ofstream(job->folder + "/" + job->id + ".stl.gcode") << std::string(30000, '\n');
    manager.sendPrintJob(manager.getPrinter("Kovo-KV0001"), job.get());
    ASSERT_TRUE(waitFor([&] { return manager.getPrinter("Kovo-KV0001").jobuuid == job->id; }, 20));

    agentEnv.control(R"({"printers":{"KV0001":{"printerstatus":"error","lasterror":"thermal runaway"}}})");
    ASSERT_TRUE(waitFor([&] { return job->state == PSAPrintJob::kFinished; }, 20));
    PSAPrinter printer = manager.getPrinter("Kovo-KV0001");
    EXPECT_EQ(printer.printerstatus, "error");
    EXPECT_EQ(printer.lasterror, "thermal runaway");
    EXPECT_EQ(printer.availability, PSAPrinter::kUnavailable);
    EXPECT_NE(bystander->state, PSAPrintJob::kFinished);
}

TEST_F(printing_status_poll, aJobThatEndsBetweenTwoPollsIsFinished)
{
    printingtest::AgentEnvironment agentEnv("KV0001=ready");
    ASSERT_TRUE(agentEnv.start());
    PrinterManager manager;
    futils::makeDirectory(manager.jobFolder());
    ASSERT_TRUE(waitFor([&] { return manager.hasPrinter("Kovo-KV0001"); }, 20));
    ASSERT_EQ(manager.getPrinter("Kovo-KV0001").jobuuid, "00000000-0000-0000-0000-000000000000");

    // The job went out and the fast printer ran it to its end before the next status request:
    // the first reply that names the job already says "finished".
    int index = manager.createPrintJob("{}");
    auto job = manager.getPrintJob(manager.getPrintJobList().at(static_cast<std::size_t>(index)));
    job->state = PSAPrintJob::kPrinting;
    agentEnv.control(R"({"printers":{"KV0001":{"printerstatus":"finished","jobuuid":")" + job->id + R"("}}})");
    ASSERT_TRUE(waitFor([&] { return job->state == PSAPrintJob::kFinished; }, 20))
        << manager.getPrinter("Kovo-KV0001").printerstatus;
    EXPECT_EQ(manager.getPrinter("Kovo-KV0001").jobuuid, job->id);
}
