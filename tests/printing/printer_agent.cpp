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

printingtest::NetSession g_net;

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
    std::ofstream(agent.dir().file("J1.stl.gcode")) << std::string(1000, '\n');
    EXPECT_EQ(send("kovostart", "J1", agent.dir().path(), "KV0001").error, "");
    EXPECT_EQ(send("quitwhendone").response,
              R"({"command":"quitwhendone","response":{"status":"ok","data":""}})");

    // Still printing, so still answering.
    auto reply = send("kovoprops");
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

    EXPECT_EQ(send("kovostop", "", "", "KV0001").error, "");
    EXPECT_TRUE(waitFor([&] { return !agent.process().running(); }, 30));
}
