/*
 * Runs the agent as a child process and checks when it exits, what it reports and how it takes
 * outside control. Each test owns its AgentEnvironment, passes commands through send() and checks
 * the JSON text that comes back, or polls the process with waitFor. Values given to set() must
 * come before the start of the process they are meant for, while control() acts on an agent
 * already running.
 */
#include <fstream>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "printing/PSALink.h"
#include "tests/printing/AgentHarness.h"

using printingtest::AgentEnvironment;
using printingtest::waitFor;

// The stand-in agent's own lifecycle: what lets tests and the application launch it freely
// without leaving processes behind.
namespace {

printingtest::NetSession g_printerAgentNet;

// Arguments left out go as empty strings. An empty error in the result counts as success, and
// response is JSON text that the caller parses.
PSALink::PSALinkesponce send(const std::string& name, const std::string& jobuuid = "",
                             const std::string& data = "", const std::string& kovoid = "")
{
    PSALink::PSALinkCommand command;
    command.command = name;
    command.jobuuid = jobuuid;
    command.data = data;
    command.kovoid = kovoid;
    return transacation(command);
}

}  // namespace

TEST(printing_printer_agent, aSecondAgentOnATakenPortLeavesQuietly)
{
    AgentEnvironment agent;
    ASSERT_TRUE(agent.start());
    // Told to stay long, so leaving early can only be the taken port.
    agent.set("T3D_AGENT_IDLE_EXIT", "600");
    platform::ChildProcess second;
    ASSERT_TRUE(second.start(printingtest::agentProgram(), { "-g" }, false));
    bool left = waitFor([&] { return !second.running(); }, 60);
    // The result is taken before the kill, so a forced end can't pass as leaving. The kill comes
    // before the assertion because a failed ASSERT returns at once and would leave the process
    // behind.
    if (!left)
        ::kill(second.pid(), SIGKILL);
    ASSERT_TRUE(left);
    platform::ChildProcess::ExitStatus status = second.wait();
    EXPECT_TRUE(status.success()) << status.code << " " << status.signal;
    EXPECT_TRUE(agent.process().running());
    EXPECT_EQ(send("kovoprops").error, "");
}

TEST(printing_printer_agent, exitsByItselfWhenNobodyAsks)
{
    AgentEnvironment agent;
    agent.set("T3D_AGENT_IDLE_EXIT", "1");
    ASSERT_TRUE(agent.start());
    EXPECT_TRUE(waitFor([&] { return !agent.process().running(); }, 30));
}

TEST(printing_printer_agent, quitWhenDoneWaitsForThePrintAndReportsTypedMembers)
{
    AgentEnvironment agent;
    agent.set("T3D_AGENT_SPEED", "0.1");  // 10 lines a second: the print outlasts the test
    ASSERT_TRUE(agent.start());
    // The temporary stream closes at the end of this statement, so the file is complete before
    // kovostart names its folder and job J1. Its 1000 lines at 10 a second make a print of about
    // 100 s.
    std::ofstream(agent.dir().file("J1.stl.gcode")) << std::string(1000, '\n');
    EXPECT_EQ(send("kovostart", "J1", agent.dir().path(), "KV0001").error, "");
    EXPECT_EQ(send("quitwhendone").response,
              R"({"command":"quitwhendone","response":{"status":"ok","data":""}})");

    // Still printing, so still answering.
    auto reply = send("kovoprops");
    // Fatal on failure, because the member lookups below need a parsed reply.
    ASSERT_EQ(reply.error, "");
    rapidjson::Document doc;
    doc.Parse(reply.response.c_str());
    const rapidjson::Value& printer = doc["response"]["data"]["KV0001"];
    EXPECT_STREQ(printer["printerstatus"].GetString(), "printing");
    EXPECT_STREQ(printer["jobuuid"].GetString(), "J1");
    for (const char* text : { "PrintTime", "RunTime", "lasterror" })
        EXPECT_TRUE(printer[text].IsString()) << text;
    EXPECT_TRUE(printer["currentgcodeline"].IsInt());
    EXPECT_TRUE(printer["extruder0temp"].IsNumber());

    // Stopping the print lets the earlier quitwhendone take effect, without waiting out the
    // remaining lines.
    EXPECT_EQ(send("kovostop", "", "", "KV0001").error, "");
    EXPECT_TRUE(waitFor([&] { return !agent.process().running(); }, 30));
}

TEST(printing_printer_agent, theControlFileAddsHoldsAndRemovesPrinters)
{
    AgentEnvironment agent;
    ASSERT_TRUE(agent.start());
    // The deep copy uses its own allocator, since doc and its memory end with the call. A reply
    // without a response member gives a null document.
    auto printers = [] {
        rapidjson::Document doc;
        doc.Parse(send("kovoprops").response.c_str());
        rapidjson::Document copy;
        if (doc.IsObject() && doc.HasMember("response"))
            copy.CopyFrom(doc["response"]["data"], copy.GetAllocator());
        return copy;
    };
    // A printer named there joins at run time; a set status and reading hold, whatever the
    // simulation would do with them, until a command moves the printer.
    agent.control(R"({"printers":{"KV0002":{"printerstatus":"printing","extruder0temp":55.5,"jobuuid":"J9"}}})");
    auto data = printers();
    ASSERT_TRUE(data.HasMember("KV0001") && data.HasMember("KV0002"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    data = printers();
    EXPECT_STREQ(data["KV0002"]["printerstatus"].GetString(), "printing");
    EXPECT_DOUBLE_EQ(data["KV0002"]["extruder0temp"].GetDouble(), 55.5);
    EXPECT_STREQ(data["KV0002"]["jobuuid"].GetString(), "J9");
    // Each status is read back without a pause, so a control change must show in the very next
    // kovoprops. The last word leaves the printer paused, so the "ready" checked after kovounpause
    // can't be a leftover.
    for (const char* word : { "error", "disconnected", "connecting", "connected", "ready", "finished", "stopping", "paused" }) {
        agent.control(std::string(R"({"printers":{"KV0002":{"printerstatus":")") + word + R"("}}})");
        EXPECT_STREQ(printers()["KV0002"]["printerstatus"].GetString(), word);
    }
    EXPECT_EQ(send("kovounpause", "", "", "KV0002").error, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_STREQ(printers()["KV0002"]["printerstatus"].GetString(), "ready") << "a command ends the hold";

    agent.control(R"({"printers":{"KV0001":{"removed":true}}})");
    data = printers();
    EXPECT_FALSE(data.HasMember("KV0001"));
    EXPECT_TRUE(data.HasMember("KV0002"));
    // Naming the removed printer again, now with a status, brings it back.
    agent.control(R"({"printers":{"KV0001":{"printerstatus":"ready"}}})");
    EXPECT_TRUE(printers().HasMember("KV0001"));
}
