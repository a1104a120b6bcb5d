// Printers coming and going: an agent printer the status reply no longer names shows as
// disconnected (its running job interrupted, with the reason), keeps its record, and comes back
// as the agent reports it again; custom printers are never the agent's to take away. A reply
// asked before the agent took a new job does not call that job's print finished.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "printing/FailureMessage.h"
#include "tests/printing/ManagerFixture.h"

namespace {

printingtest::NetSession g_presenceNet;

class printing_printer_presence : public printingtest::ManagerTest {
protected:
    // A status reply naming the given printers, each as `"ID":{members}`.
    static PSALink::PSALinkesponce replyNaming(const std::string& printers)
    {
        PSALink::PSALinkesponce reply;
        reply.command = "kovoprops";
        reply.response = R"({"response":{"status":"ok","data":{)" + printers + "}}}";
        return reply;
    }

    void agentReports(const std::string& printers) { manager->mergeStatusReply(replyNaming(printers)); }

    std::string status(const std::string& key) { return manager->getPrinter(key).printerstatus; }

    // A job the agent has taken, printing on the printer.
    std::shared_ptr<PSAPrintJob> printingOn(const std::string& printerKey, const std::string& settings = "{}")
    {
        const int index = manager->createPrintJob(settings);
        const std::string id = manager->getPrintJobList().at(static_cast<std::size_t>(index));
        std::shared_ptr<PSAPrintJob> job = manager->getPrintJob(id);
        job->printerKey = printerKey;
        job->sendAnswered = true;
        manager->setPrintJobState(id, PSAPrintJob::kPrinting);
        return job;
    }

    // A print sent to KV0001 just after its last print finished, not yet answered by the agent.
    std::shared_ptr<PSAPrintJob> printSentAfterAFinishedOne()
    {
        agentReports(R"("KV0001":{"printerstatus":"finished","jobuuid":"the-last-print"})");
        const int index = manager->createPrintJob(printingtest::profileText("Standard (PLA)"));
        std::shared_ptr<PSAPrintJob> job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
        manager->sendPrintJob(manager->getPrinter("Kovo-KV0001"), job.get());
        return job;
    }
};

TEST_F(printing_printer_presence, aPrinterTheAgentStopsReportingIsDisconnectedUntilItReturns)
{
    PSAPrinter own("1", "Corner", false, { 200, 180, 150 }, true, 2, "", "", true);
    ASSERT_EQ(manager->addCustPrinter(own), "Corner-1");
    // Nothing drives a custom printer: it stands as the printer store gives it back.
    const std::string ownStatus = status("Corner-1");
    EXPECT_EQ(ownStatus, "disconnected");
    agentReports(R"("KV0001":{"printerstatus":"ready"},"KV0002":{"printerstatus":"ready"})");
    ASSERT_EQ(status("Kovo-KV0002"), "ready");

    manager->statusStamp = 0;
    agentReports(R"("KV0001":{"printerstatus":"ready"})");
    EXPECT_EQ(status("Kovo-KV0001"), "ready");
    EXPECT_EQ(status("Kovo-KV0002"), "disconnected");
    EXPECT_NE(manager->statusStamp, 0) << "the cards are not told";
    EXPECT_EQ(manager->getPrinter("Corner-1").availability, PSAPrinter::kCustomPrinter);
    EXPECT_EQ(status("Corner-1"), ownStatus) << "the agent's printers going changed a custom printer";
    // The record stays; the printer comes back as the agent reports it.
    EXPECT_TRUE(manager->hasPrinter("Kovo-KV0002"));
    agentReports(R"("KV0001":{"printerstatus":"ready"},"KV0002":{"printerstatus":"printing"})");
    EXPECT_EQ(status("Kovo-KV0002"), "printing");
}

TEST_F(printing_printer_presence, theJobOfAPrinterThatWentAwayIsInterruptedWithItsReason)
{
    std::shared_ptr<PSAPrintJob> job = printingOn("Kovo-KV0002", printingtest::profileText("Standard (PLA)"));
    const std::string id = job->id;
    agentReports(R"("KV0001":{"printerstatus":"ready"},"KV0002":{"printerstatus":"printing","jobuuid":")" + id + R"("})");
    ASSERT_EQ(job->state, PSAPrintJob::kPrinting);

    agentReports(R"("KV0001":{"printerstatus":"ready"})");
    EXPECT_EQ(job->state, PSAPrintJob::kInterrupted);
    EXPECT_EQ(job->endReason, packedReason("printEndDisconnected"));
}

TEST_F(printing_printer_presence, aReplyAskedOfTheLostAgentBringsNeitherItsPrinterNorItsJobBack)
{
    std::shared_ptr<PSAPrintJob> job = printingOn("Kovo-KV0001");
    const std::string id = job->id;
    const std::string printing = R"("KV0001":{"printerstatus":"printing","jobuuid":")" + id + R"("})";
    agentReports(printing);

    // The agent answers a status request asked before it died; the answer is read after the
    // agent's end was seen.
    const std::uint64_t asked = manager->statusRequestsAsked();
    manager->agentLost(packedReason("printEndAgentEnded"));
    manager->mergeStatusReply(replyNaming(printing), asked);
    EXPECT_EQ(status("Kovo-KV0001"), "disconnected");
    EXPECT_TRUE(manager->printerLostWithAgent("Kovo-KV0001"));
    EXPECT_EQ(job->state, PSAPrintJob::kInterrupted);

    // The agent started again speaks for the printer.
    agentReports(R"("KV0001":{"printerstatus":"ready"})");
    EXPECT_EQ(status("Kovo-KV0001"), "ready");
    EXPECT_FALSE(manager->printerLostWithAgent("Kovo-KV0001"));
    EXPECT_EQ(job->state, PSAPrintJob::kInterrupted);
}

TEST_F(printing_printer_presence, aJobEndedWithItsAgentIsNeverReadBesideThePrintersWordFromBefore)
{
    // A card reads the printer and its job while the agent's loss is handled on another thread.
    // Read together, a job already interrupted never meets the printer's "printing" of before,
    // which would take the printer for busy again and wipe the end off the card.
    int pairsSeen = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string id = printingOn("Kovo-KV0001")->id;
        agentReports(R"("KV0001":{"printerstatus":"printing","jobuuid":")" + id + R"("})");
        ASSERT_EQ(status("Kovo-KV0001"), "printing");

        std::atomic<bool> lost { false };
        std::thread agentEnds([&] {
            manager->agentLost(packedReason("printEndAgentEnded"));
            lost = true;
        });
        for (;;) {
            const bool done = lost.load();
            PrinterManager::JobEnd end;
            const PSAPrinter printer = manager->printerWithJobEnd("Kovo-KV0001", id, end);
            ++pairsSeen;
            if (end.state == PSAPrintJob::kInterrupted)
                ASSERT_EQ(printer.printerstatus, "disconnected") << "round " << round;
            else
                ASSERT_EQ(end.state, PSAPrintJob::kPrinting) << "round " << round;
            if (done)
                break;
        }
        agentEnds.join();
        manager->removePrintJob(id);
    }
    EXPECT_GE(pairsSeen, 300);
}

TEST_F(printing_printer_presence, aReplyAskedBeforeTheAgentTookANewJobLeavesItsCardPrinting)
{
    std::shared_ptr<PSAPrintJob> job = printSentAfterAFinishedOne();
    const std::string id = job->id;
    ASSERT_EQ(status("Kovo-KV0001"), "printing") << "the card shows the print as soon as it is sent";

    // Until the agent has answered the send, its replies still show the printer after the last
    // print: the new one is neither finished nor done with.
    agentReports(R"("KV0001":{"printerstatus":"finished","jobuuid":"the-last-print"})");
    EXPECT_EQ(status("Kovo-KV0001"), "printing");
    agentReports(R"("KV0001":{"printerstatus":"ready"})");
    EXPECT_EQ(status("Kovo-KV0001"), "printing");
    EXPECT_EQ(job->state, PSAPrintJob::kPrinting);

    // A reply that names the new job is the agent's word, even before its answer.
    agentReports(R"("KV0001":{"printerstatus":"finished","jobuuid":")" + id + R"("})");
    EXPECT_EQ(status("Kovo-KV0001"), "finished");
    EXPECT_EQ(job->state, PSAPrintJob::kFinished);
}

TEST_F(printing_printer_presence, aReplyAskedAfterTheAgentTookTheJobIsTakenAsItComes)
{
    std::shared_ptr<PSAPrintJob> job = printSentAfterAFinishedOne();
    job->sendAnswered = true;
    job->answeredAtPoll = 0;  // answered before any poll still to come was asked

    agentReports(R"("KV0001":{"printerstatus":"ready"})");
    EXPECT_EQ(status("Kovo-KV0001"), "ready");
    EXPECT_EQ(job->state, PSAPrintJob::kInterrupted);
    EXPECT_EQ(job->endReason, packedReason("printEndJobUnknown"));
}

TEST_F(printing_printer_presence, aReplyWithoutPrinterDataChangesNoPrinter)
{
    agentReports(R"("KV0001":{"printerstatus":"ready"})");
    PSALink::PSALinkesponce broken;
    broken.command = "kovoprops";
    broken.response = R"({"response":{"status":"ok"}})";
    manager->mergeStatusReply(broken);
    EXPECT_EQ(status("Kovo-KV0001"), "ready");
}

}  // namespace
