#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "printing/FailureMessage.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"

namespace {

printingtest::NetSession g_statusPollNet;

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

// A job sent to KV0001 of a slow stand-in agent, the printer busy with it.
class printing_status_poll_job : public printing_status_poll {
protected:
    void SetUp() override
    {
        printing_status_poll::SetUp();
        agentEnv.set("T3D_AGENT_SPEED", "1");
        ASSERT_TRUE(agentEnv.start());
        manager = std::make_unique<PrinterManager>();
        futils::makeDirectory(manager->jobFolder());
        ASSERT_TRUE(turnsUntil([&] { return manager->hasPrinter("Kovo-KV0001"); }));
    }
    void TearDown() override
    {
        if (agentEnv.process().running())
            ::kill(agentEnv.process().pid(), SIGCONT);
        manager.reset();
        printing_status_poll::TearDown();
    }

    // Main-loop turns of the printing service until done() holds.
    bool turnsUntil(const std::function<bool()>& done, int seconds = 30)
    {
        return waitFor([&] {
            manager->Poll();
            return done();
        }, seconds);
    }

    std::shared_ptr<PSAPrintJob> newJob()
    {
        int index = manager->createPrintJob("{}");
        auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
        std::ofstream(job->folder + "/" + job->id + ".stl.gcode") << std::string(30000, '\n');
        return job;
    }

    // Sends a job and waits until the printer works on it.
    std::shared_ptr<PSAPrintJob> printingJob()
    {
        auto job = newJob();
        manager->sendPrintJob(manager->getPrinter("Kovo-KV0001"), job.get());
        EXPECT_TRUE(turnsUntil([&] {
            PSAPrinter printer = manager->getPrinter("Kovo-KV0001");
            return printer.jobuuid == job->id && printer.printerstatus == "printing";
        }));
        return job;
    }

    std::string reason(const std::shared_ptr<PSAPrintJob>& job) { return manager->printJobEnd(job->id).reason; }

    printingtest::AgentEnvironment agentEnv { "KV0001=ready" };
    std::unique_ptr<PrinterManager> manager;
};

TEST_F(printing_status_poll_job, anErrorInterruptsTheJobThePrinterWorksOnWithItsReason)
{
    // A second job that no printer works on must stay as it is.
    auto bystander = newJob();
    auto job = printingJob();
    agentEnv.control(R"({"printers":{"KV0001":{"printerstatus":"error","lasterror":"thermal runaway"}}})");
    ASSERT_TRUE(turnsUntil([&] { return job->state != PSAPrintJob::kPrinting; }));
    EXPECT_EQ(job->state, PSAPrintJob::kInterrupted);
    EXPECT_EQ(reason(job), packedReason("printEndPrinterErrorNamed", { "thermal runaway" }));
    PSAPrinter printer = manager->getPrinter("Kovo-KV0001");
    EXPECT_EQ(printer.printerstatus, "error");
    EXPECT_EQ(printer.lasterror, "thermal runaway");
    EXPECT_EQ(printer.availability, PSAPrinter::kUnavailable);
    EXPECT_NE(bystander->state, PSAPrintJob::kInterrupted);
    EXPECT_NE(bystander->state, PSAPrintJob::kFinished);
}

TEST_F(printing_status_poll_job, aKilledAgentInterruptsTheJobAndDisconnectsItsPrinter)
{
    auto job = printingJob();
    ::kill(agentEnv.process().pid(), SIGKILL);
    agentEnv.process().wait();
    ASSERT_TRUE(turnsUntil([&] { return job->state != PSAPrintJob::kPrinting; }));
    EXPECT_EQ(job->state, PSAPrintJob::kInterrupted) << "never finished: the printer did not say so";
    EXPECT_EQ(reason(job), packedReason("printAgentNotRunning"));
    EXPECT_EQ(manager->getPrinter("Kovo-KV0001").printerstatus, "disconnected");
}

TEST_F(printing_status_poll_job, aJobTheAgentNoLongerKnowsIsInterrupted)
{
    // A restarted agent reports its printer idle, without the job.
    auto job = printingJob();
    agentEnv.control(R"({"printers":{"KV0001":{"printerstatus":"ready","jobuuid":"00000000-0000-0000-0000-000000000000"}}})");
    ASSERT_TRUE(turnsUntil([&] { return job->state != PSAPrintJob::kPrinting; }));
    EXPECT_EQ(job->state, PSAPrintJob::kInterrupted);
    EXPECT_EQ(reason(job), packedReason("printEndJobUnknown"));
}

TEST_F(printing_status_poll_job, aStoppedJobEndsAsStopped)
{
    auto job = printingJob();
    manager->stopPrinter(manager->getPrinter("Kovo-KV0001"));
    ASSERT_TRUE(turnsUntil([&] { return job->state != PSAPrintJob::kPrinting; }));
    EXPECT_EQ(job->state, PSAPrintJob::kStopped);
    EXPECT_EQ(job->getCurrentStateMessage(), "mStopped");
    EXPECT_EQ(reason(job), "");
}

TEST_F(printing_status_poll_job, aSendToAStalledAgentFailsWithItsReasonWithoutWaitingForIt)
{
    ::kill(agentEnv.process().pid(), SIGSTOP);
    auto job = newJob();
    manager->sendPrintJob(manager->getPrinter("Kovo-KV0001"), job.get());
    // The send returned before the agent could have answered: it goes on on its own thread.
    EXPECT_EQ(job->state, PSAPrintJob::kPrinting);
    ASSERT_TRUE(turnsUntil([&] { return job->state != PSAPrintJob::kPrinting; }));
    EXPECT_EQ(job->state, PSAPrintJob::kNotSent);
    const std::string why = reason(job);
    EXPECT_TRUE(why == packedReason("printSendTimedOut") || why == packedReason("printSendNoAnswer")) << why;
    // The card no longer shows the printer busy with a job it never got.
    EXPECT_NE(manager->getPrinter("Kovo-KV0001").printerstatus, "printing");

    // Once the agent is known to be stuck, a send fails at once, before any exchange.
    auto second = newJob();
    manager->sendPrintJob(manager->getPrinter("Kovo-KV0001"), second.get());
    ASSERT_TRUE(turnsUntil([&] { return second->state != PSAPrintJob::kPrinting; }));
    EXPECT_EQ(second->state, PSAPrintJob::kNotSent);
    EXPECT_EQ(reason(second), packedReason("printSendNoAnswer"));
    EXPECT_FALSE(manager->lastCommandError().empty());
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
