// Removing a print job: the selection that named it goes, the job and its thumbnail's texture
// go with their last holder, and the status poll finishing jobs on its own thread meanwhile
// never sees a half-changed list.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/printing/ManagerFixture.h"

namespace {

printingtest::NetSession g_jobRemovalNet;

class printing_job_removal : public printingtest::ManagerTest {
protected:
    std::string newJob()
    {
        int index = manager->createPrintJob(printingtest::profileText("Standard (PLA)"));
        return manager->getPrintJobList().at(static_cast<std::size_t>(index));
    }

    // One status reply of the agent's printer KV0001: its status word and the job it runs.
    static PSALink::PSALinkesponce statusReply(const std::string& status, const std::string& jobId)
    {
        PSALink::PSALinkesponce reply;
        reply.command = "kovoprops";
        reply.response = R"({"response":{"data":{"KV0001":{"printerstatus":")" + status + R"(","jobuuid":")"
            + jobId + R"("}}}})";
        return reply;
    }
};

}  // namespace

TEST_F(printing_job_removal, removingTheSelectedJobClearsTheSelectionAndAnotherLeavesIt)
{
    std::string first = newJob();
    std::string second = newJob();
    manager->selectedPrintJobId = first;

    manager->removePrintJob(second);
    EXPECT_EQ(manager->selectedPrintJobId, first);
    manager->removePrintJob("no such job");
    EXPECT_EQ(manager->selectedPrintJobId, first);

    manager->removePrintJob(first);
    EXPECT_EQ(manager->selectedPrintJobId, "");
    EXPECT_FALSE(manager->hasPrintJobs());
}

TEST_F(printing_job_removal, theJobAndItsTextureGoWithTheLastHolder)
{
    std::string id = newJob();
    int released = 0;
    manager->getPrintJob(id)->thumbnail.setTexture(9, [&released](unsigned name) { released += name == 9; });
    std::weak_ptr<PSAPrintJob> watch = manager->getPrintJob(id);

    // Nobody else holds it: removal frees it and its texture at once.
    manager->removePrintJob(id);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(released, 1);
    EXPECT_EQ(manager->getPrintJob(id), nullptr);
}

TEST_F(printing_job_removal, clearingTheJobsClearsASelectionOfAJobThatWent)
{
    std::string kept = newJob();
    std::string gone = newJob();
    manager->setPrintJobState(kept, PSAPrintJob::kPrinting);
    manager->selectedPrintJobId = gone;
    manager->clearPrintJobs();
    EXPECT_EQ(manager->selectedPrintJobId, "");

    // A printing job stays, and so does its selection.
    manager->selectedPrintJobId = kept;
    manager->clearPrintJobs();
    EXPECT_EQ(manager->selectedPrintJobId, kept);
    EXPECT_EQ(manager->getPrintJobList(), std::vector<std::string> { kept });
}

// The poll finishes the job its printer reports while the main thread adds, selects and removes
// jobs; run under the thread sanitizer this shows every list access is locked.
TEST_F(printing_job_removal, removalWhileThePollFinishesJobs)
{
    std::string target = newJob();
    std::atomic<bool> stop { false };
    std::atomic<int> polls { 0 };
    std::thread poll([&] {
        for (int i = 0; !stop; ++i) {
            // A status change ends the job it names, as the printer's "finished" does.
            manager->mergeStatusReply(statusReply(i % 2 ? "finished" : "printing", target));
            manager->setPrintJobState(target, PSAPrintJob::kFinished);
            ++polls;
        }
    });
    for (int round = 0; round < 40; ++round) {
        std::string id = newJob();
        manager->selectedPrintJobId = id;
        for (const std::string& listed : manager->getPrintJobList())
            if (auto job = manager->getPrintJob(listed))
                (void)job->getCurrentStateMessage();
        manager->removePrintJob(id);
        EXPECT_EQ(manager->selectedPrintJobId, "");
    }
    while (polls < 10)
        std::this_thread::yield();
    manager->removePrintJob(target);
    stop = true;
    poll.join();

    EXPECT_FALSE(manager->hasPrintJobs());
    EXPECT_GE(polls.load(), 10);
}
