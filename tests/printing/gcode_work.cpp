// G-code text a guide sends to a printer of the stand-in agent, with the work it names: the work
// is named while the text runs, and the text ends as stopped when the printer was told to stop
// while it ran, as ended when it ran to its end; once ended, a print that follows is not its work.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/futils.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"

namespace {

printingtest::NetSession g_gcodeWorkNet;

using printingtest::waitFor;

constexpr const char* kPrinter = "Kovo-KV0001";

class printing_gcode_work : public ::testing::Test {
protected:
    void SetUp() override
    {
        PSALink::setExchangeDeadlineMs(1000);
        // Slow: the text outlasts any wait of a loaded machine until the test lets it end.
        agentEnv.set("T3D_AGENT_SPEED", "0.01");
        ASSERT_TRUE(agentEnv.start());
        manager = std::make_unique<PrinterManager>();
        ASSERT_TRUE(waitFor([&] { return manager->hasPrinter(kPrinter); }, 20));
        ASSERT_TRUE(waitFor([&] { return printer().printerstatus == "ready"; }, 20));
    }
    void TearDown() override
    {
        manager.reset();
        PSALink::setExchangeDeadlineMs(5000);
    }

    PSAPrinter printer() { return manager->getPrinter(kPrinter); }
    static std::string text()
    {
        std::string gcode;
        for (int line = 0; line < 200; ++line)
            gcode += "G1 E" + std::to_string(line) + "\n";
        return gcode;
    }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;
    std::unique_ptr<PrinterManager> manager;
};

}  // namespace

TEST_F(printing_gcode_work, theWorkIsNamedWhileItRunsAndItsEndSaysWhetherItWasStopped)
{
    struct Case {
        const char* name;
        bool stop;
        PrinterManager::SendEnd end;
    };
    const Case cases[] = {
        { "stopped", true, PrinterManager::SendEnd::Stopped },
        { "run to its end", false, PrinterManager::SendEnd::Ended },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agentEnv.control(R"({"speed":0.01})");
        manager->sendPrintJob(printer(), text(), "mLoadingFilament");
        const std::uint64_t send = manager->lastGcodeSend(kPrinter);
        EXPECT_EQ(manager->runningGcodeWork(kPrinter), "mLoadingFilament");
        // The agent took the text, and the manager has merged a status reply given after it.
        const std::string sent = R"({"command":"sendgcodebymultiline")";
        const int before = agentEnv.statusRequestsAfter(sent);
        ASSERT_TRUE(waitFor([&] { return agentEnv.statusRequestsAfter(sent) >= before + 2; }, 20));
        EXPECT_EQ(manager->gcodeSendEnd(kPrinter, send), PrinterManager::SendEnd::Running);
        EXPECT_EQ(manager->runningGcodeWork(kPrinter), "mLoadingFilament");
        if (c.stop) {
            manager->stopPrinter(printer());
            // Asked to stop, the work is no longer what the printer does.
            EXPECT_EQ(manager->runningGcodeWork(kPrinter), "");
        } else {
            agentEnv.control(R"({"speed":400})");
        }
        ASSERT_TRUE(waitFor([&] { return manager->gcodeSendEnd(kPrinter, send) != PrinterManager::SendEnd::Running; }, 30));
        EXPECT_EQ(manager->gcodeSendEnd(kPrinter, send), c.end);
        EXPECT_EQ(manager->runningGcodeWork(kPrinter), "");
    }

    // Text that names no work (a manual move) shows none; a stop with no text running marks
    // nothing stopped that ended before it.
    const std::uint64_t ended = manager->lastGcodeSend(kPrinter);
    manager->stopPrinter(printer());
    ASSERT_TRUE(waitFor([&] { return printer().printerstatus == "ready"; }, 20));
    EXPECT_EQ(manager->gcodeSendEnd(kPrinter, ended), PrinterManager::SendEnd::Ended);
    agentEnv.control(R"({"speed":0.01})");
    manager->sendPrintJob(printer(), text());
    EXPECT_EQ(manager->runningGcodeWork(kPrinter), "");
}

TEST_F(printing_gcode_work, aManualMoveDuringAGuidesWorkKeepsTheWorksName)
{
    agentEnv.control(R"({"speed":0.01})");
    manager->sendPrintJob(printer(), text(), "mUnloadingFilament");
    const std::uint64_t work = manager->lastGcodeSend(kPrinter);
    const std::string sent = R"({"command":"sendgcodebymultiline")";
    ASSERT_TRUE(waitFor([&] { return agentEnv.statusRequestsAfter(sent) >= 2; }, 20));
    // A move of the head while the filament comes out: the card still says what the printer
    // does, also once the busy printer has refused the move.
    manager->sendPrintJob(printer(), "G91\nG1 Z5\nG90\n");
    const std::uint64_t move = manager->lastGcodeSend(kPrinter);
    EXPECT_EQ(manager->runningGcodeWork(kPrinter), "mUnloadingFilament");
    ASSERT_TRUE(waitFor([&] { return manager->gcodeSendEnd(kPrinter, move) != PrinterManager::SendEnd::Running; }, 30));
    EXPECT_EQ(manager->gcodeSendEnd(kPrinter, work), PrinterManager::SendEnd::Running);
    EXPECT_EQ(manager->runningGcodeWork(kPrinter), "mUnloadingFilament");

    // Once the work has run to its end, a move made then names none.
    agentEnv.control(R"({"speed":400})");
    ASSERT_TRUE(waitFor([&] { return manager->gcodeSendEnd(kPrinter, work) != PrinterManager::SendEnd::Running; }, 30));
    EXPECT_EQ(manager->gcodeSendEnd(kPrinter, work), PrinterManager::SendEnd::Ended);
    EXPECT_EQ(manager->runningGcodeWork(kPrinter), "");
    agentEnv.control(R"({"speed":0.01})");
    manager->sendPrintJob(printer(), text());
    EXPECT_EQ(manager->runningGcodeWork(kPrinter), "");
}

TEST_F(printing_gcode_work, aWorkThatHasEndedIsNotNamedForThePrintThatFollowsIt)
{
    futils::makeDirectory(manager->jobFolder());
    agentEnv.control(R"({"speed":400})");
    manager->sendPrintJob(printer(), text(), "mLoadingFilament");
    const std::uint64_t work = manager->lastGcodeSend(kPrinter);
    // The printer stands idle after the work, as a status reply says; nobody asked about the
    // work meanwhile (a guide closed while it ran no longer waits for it).
    ASSERT_TRUE(waitFor([&] { return printer().printerstatus == "ready"; }, 30));

    // A print of a job of the bed list, slow enough to be printing while the test looks.
    agentEnv.control(R"({"speed":0.01})");
    const int index = manager->createPrintJob("{}");
    auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
    ASSERT_TRUE(job);
    {
        std::ofstream out(job->folder + "/" + job->id + ".stl.gcode");
        for (int line = 0; line < 400; ++line)
            out << "G1 X" << line % 50 << " Y10 E" << line << "\n";
    }
    manager->sendPrintJob(printer(), job.get());
    ASSERT_TRUE(waitFor([&] { return printer().jobuuid == job->id && printer().printerstatus == "printing"; }, 30));
    EXPECT_EQ(manager->runningGcodeWork(kPrinter), "") << "the print is no filament load";
    EXPECT_EQ(manager->gcodeSendEnd(kPrinter, work), PrinterManager::SendEnd::Ended);
    manager->stopPrinter(printer());
    ASSERT_TRUE(waitFor([&] { return printer().printerstatus == "ready"; }, 30));
}
