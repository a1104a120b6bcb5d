#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "printing/PrintProfileManager.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"

namespace {

printingtest::NetSession g_net;

using Clock = std::chrono::steady_clock;

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

class printing_print_path : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::setResourceFolder(printingtest::buildResources());
        PSALink::setExchangeDeadlineMs(1000);
    }
    void TearDown() override
    {
        if (manager) {
            manager->closeAgent();
            manager.reset();
        }
        PSALink::setExchangeDeadlineMs(5000);
        resources::setResourceFolder("");
    }

    // Main-loop turns until done() or the time is up.
    bool runUntil(const std::function<bool()>& done, int seconds)
    {
        auto limit = Clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (Clock::now() > limit)
                return false;
            manager->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;
    std::unique_ptr<PrinterManager> manager;
};

}  // namespace

TEST_F(printing_print_path, managerLaunchesTheAgentAndMergesItsPrinters)
{
    manager = std::make_unique<PrinterManager>();
    manager->startAgent();
    pid_t first = manager->agentPid();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(runUntil([&] { return manager->hasPrinter("Kovo-KV0001"); }, 30));
    EXPECT_TRUE(manager->isAgentOpen());
    EXPECT_FALSE(manager->hasPrinter("Kovo-Disconnected"));
    EXPECT_EQ(manager->getSelectedPrinterKey(), "Kovo-KV0001");
    PSAPrinter printer = manager->getPrinter("Kovo-KV0001");
    EXPECT_EQ(printer.printerstatus, "ready");
    EXPECT_EQ(printer.availability, PSAPrinter::kAgentPrinter);
    EXPECT_EQ(printer.jobuuid, PrinterManager::kNullJobId);

    // Killed, it is relaunched once replies have been missing long enough, and the dead
    // one is reaped.
    ::kill(first, SIGKILL);
    auto killed = Clock::now();
    ASSERT_TRUE(runUntil([&] { return manager->agentPid() > 0 && manager->agentPid() != first; }, 40));
    EXPECT_GE(Clock::now() - killed, std::chrono::seconds(6));
    EXPECT_TRUE(processGone(first));
}

TEST_F(printing_print_path, aLiveAgentThatStopsAnsweringIsEndedAndRelaunched)
{
    manager = std::make_unique<PrinterManager>();
    manager->startAgent();
    pid_t first = manager->agentPid();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(runUntil([&] { return manager->hasPrinter("Kovo-KV0001"); }, 30));

    // Stopped, the agent lives on but answers nothing: after three missed status requests it
    // is ended, and with it the command it holds.
    ::kill(first, SIGSTOP);
    PSAPrinter printer = manager->getPrinter("Kovo-KV0001");
    manager->pausePrinter(printer);
    ASSERT_TRUE(runUntil([&] { return manager->link().agentUnresponsive(); }, 30));
    // Refused without an exchange: its answer is there the moment the call returns, and it is
    // the refusal, not the time-out an exchange with the stopped agent would end in.
    int stop = manager->stopPrinter(printer);
    EXPECT_TRUE(manager->link().responceReady(stop));
    EXPECT_EQ(manager->link().getResponce(stop).error, PSALink::kUnresponsiveError);
    EXPECT_FALSE(manager->lastCommandError().empty());

    ASSERT_TRUE(runUntil([&] { return manager->agentPid() > 0 && manager->agentPid() != first; }, 60));
    EXPECT_TRUE(processGone(first));
    ASSERT_TRUE(runUntil([&] { return !manager->link().agentUnresponsive() && manager->isAgentOpen(); }, 30));
    for (const auto& request : agentEnv.requests()) {
        EXPECT_EQ(request.find("kovopause"), std::string::npos);
        EXPECT_EQ(request.find("kovostop"), std::string::npos);
    }
}

TEST_F(printing_print_path, slicedBedPrintsOnTheAgentUntilFinished)
{
    // Slow enough for the 1.5 s status poll to see the printer hot and printing, however late
    // a loaded machine runs it: the cube's 9,000 lines take 18 s once the nozzle is hot.
    agentEnv.set("T3D_AGENT_SPEED", "5");
    manager = std::make_unique<PrinterManager>();
    futils::makeDirectory(manager->jobFolder());
    manager->startAgent();
    ASSERT_TRUE(runUntil([&] { return manager->hasPrinter("Kovo-KV0001"); }, 30));

    // The settings text as the print mode makes it: the profile store's profile for the
    // selected printer.
    PrintProfileManager profiles;
    PSAPrinter selected = manager->getCurrentSelectedPrinter();
    std::string settings;
    ASSERT_TRUE(profiles.settingsTextFor("Standard (PLA)", &selected, settings));
    int index = manager->createPrintJob(settings);
    auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
    job->triangles = printingtest::cubeTriangles();
    ASSERT_TRUE(runUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }, 120));
    ASSERT_EQ(job->state, PSAPrintJob::kReady);

    // What the print panel's Print action does: copy the bed's job and send the copy.
    std::string copyId = manager->clonePrintJob(job->id);
    ASSERT_NE(copyId, "");
    auto copy = manager->getPrintJob(copyId);
    manager->sendPrintJob(manager->getPrinter("Kovo-KV0001"), copy.get());
    EXPECT_EQ(copy->state, PSAPrintJob::kPrinting);

    // Heated for the print by the start G-code; once seen hot the rest may run fast.
    float hottest = 0;
    ASSERT_TRUE(runUntil([&] {
        PSAPrinter printing = manager->getPrinter("Kovo-KV0001");
        if (printing.printerstatus == "printing")
            hottest = std::max(hottest, printing.extruder0temp);
        return hottest >= 205.0f || copy->state == PSAPrintJob::kFinished;
    }, 90));
    EXPECT_GE(hottest, 205.0f);
    agentEnv.control(R"({"speed":200})");
    ASSERT_TRUE(runUntil([&] { return copy->state == PSAPrintJob::kFinished; }, 90))
        << manager->getPrinter("Kovo-KV0001").printerstatus << " " << manager->getPrinter("Kovo-KV0001").lasterror;
    PSAPrinter printer = manager->getPrinter("Kovo-KV0001");
    EXPECT_EQ(printer.printerstatus, "finished");
    EXPECT_EQ(printer.jobuuid, copyId);
    EXPECT_GT(printer.currentgcodeline, 1000);
    // Cooled again by the end G-code. The simulated nozzle cools at a finite rate, so the job
    // can finish before it is cold: wait for it.
    EXPECT_TRUE(runUntil([&] { return manager->getPrinter("Kovo-KV0001").extruder0temp < 100.0f; }, 30))
        << manager->getPrinter("Kovo-KV0001").extruder0temp;
    EXPECT_EQ(job->state, PSAPrintJob::kReady);

    auto requests = agentEnv.requests();
    std::string sent = R"({"command":"kovostart","data":")" + copy->folder + R"(","jobuuid":")" + copyId
        + R"(","kovoid":"KV0001"})";
    EXPECT_NE(std::find(requests.begin(), requests.end(), sent), requests.end());
}

TEST_F(printing_print_path, missingGcodeSetsThePrinterInError)
{
    manager = std::make_unique<PrinterManager>();
    manager->startAgent();
    ASSERT_TRUE(runUntil([&] { return manager->hasPrinter("Kovo-KV0001"); }, 30));
    PSAPrintJob missing(home.home(), "{}", "123-45-46-78-901234");
    manager->sendPrintJob(manager->getPrinter("Kovo-KV0001"), &missing);
    ASSERT_TRUE(runUntil([&] { return manager->getPrinter("Kovo-KV0001").printerstatus == "error"; }, 30));
    PSAPrinter printer = manager->getPrinter("Kovo-KV0001");
    EXPECT_NE(printer.lasterror, "");
    EXPECT_EQ(printer.availability, PSAPrinter::kUnavailable);
}

TEST_F(printing_print_path, quitWhenDoneEndsAnIdleAgent)
{
    manager = std::make_unique<PrinterManager>();
    manager->startAgent();
    pid_t agent = manager->agentPid();
    ASSERT_TRUE(runUntil([&] { return manager->isAgentOpen(); }, 30));
    manager->closeAgent();
    ASSERT_TRUE(runUntil([&] { return manager->agentPid() == -1; }, 30));
    EXPECT_TRUE(processGone(agent));
    EXPECT_FALSE(printingtest::portAnswers(agentEnv.port()));
}
