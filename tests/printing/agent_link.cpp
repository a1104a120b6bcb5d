#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

#include "printing/PSALink.h"
#include "tests/printing/AgentHarness.h"

using printingtest::AgentEnvironment;

namespace {

// Built before main() runs any test, because SDL_net must be up before the first exchange, and
// torn down only after the last one.
printingtest::NetSession g_net;

PSALink::PSALinkCommand makeCommand(std::string name, std::string jobuuid = "", std::string data = "",
                                    std::string kovoid = "")
{
    PSALink::PSALinkCommand command;
    command.command = std::move(name);
    command.jobuuid = std::move(jobuuid);
    command.data = std::move(data);
    command.kovoid = std::move(kovoid);
    return command;
}

// A text shorter than the prefix gives false: compare() clamps the count to the text's length and
// then finds the two unequal.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The agent is running here so that the empty log proves nothing was sent; with no agent, the log
// would be empty anyway. The reply still carries the caller's jobuuid and data.
TEST(printing_agent_link, emptyCommandAnswersAtOnceWithoutConnecting)
{
    AgentEnvironment agent;
    ASSERT_TRUE(agent.start());
    auto reply = transacation(makeCommand("", "J1", "D1", "K1"));
    EXPECT_EQ(reply.command, "");
    EXPECT_EQ(reply.jobuuid, "J1");
    EXPECT_EQ(reply.data, "D1");
    EXPECT_EQ(reply.response, "");
    EXPECT_EQ(reply.error, "");
    EXPECT_TRUE(agent.requests().empty());
}

TEST(printing_agent_link, noAgentFailsToOpen)
{
    AgentEnvironment agent;  // private port, nothing started
    auto reply = transacation(makeCommand("kovoprops"));
    EXPECT_TRUE(startsWith(reply.error, "SDLNet_TCP_Open: ")) << reply.error;
    EXPECT_EQ(reply.response, "");
    EXPECT_EQ(reply.command, "kovoprops");
}

TEST(printing_agent_link, requestsCarryOnlyFilledMembersInFixedOrder)
{
    AgentEnvironment agent;
    ASSERT_TRUE(agent.start());
    transacation(makeCommand("kovostart", "J-1", "/tmp/a \"b\"\\c\n", "KV0001"));
    transacation(makeCommand("kovoclear", "", "", "KV0001"));
    transacation(makeCommand("curastatus", "J-2"));
    // The explicit length 8 (3 + 1 + 4 characters) keeps the NUL inside the string. The log below
    // shows the data ending before it, as "G28".
    transacation(makeCommand("sendgcodebymultiline", "", std::string("G28\0M104", 8), "KV0001"));
    auto lines = agent.requests();
    ASSERT_EQ(lines.size(), 4u);
    // In a raw string the backslashes are literal, so this expects JSON escapes on the wire. The
    // escaped newline also keeps the request on one log line, which requests() needs as it splits
    // at newlines.
    EXPECT_EQ(lines[0],
              R"({"command":"kovostart","data":"/tmp/a \"b\"\\c\n","jobuuid":"J-1","kovoid":"KV0001"})");
    EXPECT_EQ(lines[1], R"({"command":"kovoclear","kovoid":"KV0001"})");
    EXPECT_EQ(lines[2], R"({"command":"curastatus","jobuuid":"J-2"})");
    EXPECT_EQ(lines[3], R"({"command":"sendgcodebymultiline","data":"G28","kovoid":"KV0001"})");
}

TEST(printing_agent_link, replyFrameIsReceivedWhole)
{
    AgentEnvironment agent;
    ASSERT_TRUE(agent.start());
    auto reply = transacation(makeCommand("kovoprops"));
    EXPECT_EQ(reply.error, "");
    EXPECT_TRUE(startsWith(reply.response, R"({"command":"kovoprops","response":{"status":"ok","data":{"KV0001":{)"))
        << reply.response;
}

struct FaultCase {
    const char* fault;
    const char* errorPrefix;  // empty: the exchange succeeds
};

// A suite of its own, since googletest wants one fixture class per suite and TEST_P needs one with
// a parameter.
class printing_agent_link_fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(printing_agent_link_fault, endsAsTheLinkPromises)
{
    // The pieces of a split reply lie far enough apart that a client slowed by a loaded
    // machine still reads them with separate receive calls, and well inside the time-out.
    AgentEnvironment agent;
    // For "split2" this writes {"fault":"split2","delayMs":700}.
    agent.control(std::string(R"({"fault":")") + GetParam().fault + R"(","delayMs":700})");
    ASSERT_TRUE(agent.start());
    PSALink::setExchangeDeadlineMs(3000);
    auto begun = std::chrono::steady_clock::now();
    auto reply = transacation(makeCommand("kovoprops"));
    auto took = std::chrono::steady_clock::now() - begun;
    // The deadline is set on the class, not on one link, so it would outlast this test. No ASSERT
    // stands between the two calls, as its early return would leave 3000 in force.
    PSALink::setExchangeDeadlineMs(5000);
    std::string expected = GetParam().errorPrefix;
    // The empty prefix needs its own branch: startsWith() holds for it with any text, so an
    // unexpected error would pass.
    if (expected.empty()) {
        EXPECT_EQ(reply.error, "");
        EXPECT_TRUE(startsWith(reply.response, R"({"command":"kovoprops")")) << reply.response;
    } else {
        EXPECT_TRUE(startsWith(reply.error, expected)) << reply.error;
    }
    // A hanging agent only lets go when it exits after 20 idle seconds: ending well before
    // that shows the time-out at work.
    EXPECT_LT(took, std::chrono::seconds(12));
}

// The fault's name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, printing_agent_link_fault,
    ::testing::Values(FaultCase { "badmagic", "" }, FaultCase { "split2", "" },
                      FaultCase { "delay", "" }, FaultCase { "split3", "" },
                      FaultCase { "close", "E:recv failed magic: " },
                      FaultCase { "hang", "E:recv failed magic: " },
                      FaultCase { "hugelen", "E:recv failed len: " }),
    [](const auto& info) { return std::string(info.param.fault); });

// Error and response are both filled here, so a caller can't take a non-empty response as success.
TEST(printing_agent_link, nonJsonReplyKeepsTheText)
{
    AgentEnvironment agent;
    agent.control(R"({"fault":"nonjson"})");
    ASSERT_TRUE(agent.start());
    auto reply = transacation(makeCommand("kovoprops"));
    EXPECT_EQ(reply.error, "E: Reponce pass error");
    EXPECT_EQ(reply.response, "this is not JSON");
}

TEST(printing_agent_link, slotsAreNumberedAfterTheStatusSlotAndReadOnce)
{
    AgentEnvironment agent;
    ASSERT_TRUE(agent.start());
    PSALink link;
    EXPECT_EQ(link.queCommand(makeCommand("kovoclear", "", "", "KV0001")), 1);
    EXPECT_EQ(link.queCommand(makeCommand("bogus")), 2);

    // Replies are collected without waiting: a slot still under way answers "pending".
    ASSERT_TRUE(printingtest::waitFor([&] { return link.responceReady(0) && link.responceReady(2); }, 30));
    // The test never queued this command: the link itself fills slot 0 with a status request,
    // which is why the first queued command got slot 1.
    auto status = link.getResponce(0);
    EXPECT_EQ(status.command, "kovoprops");
    EXPECT_EQ(status.error, "");
    auto unknown = link.getResponce(2);
    EXPECT_EQ(unknown.response, R"({"command":"bogus","response":{"status":"error","data":"unknown command"}})");

    // The first read emptied the slot, so a second one gives the "{}" placeholder and no error.
    auto again = link.getResponce(2);
    EXPECT_EQ(again.response, "{}");
    EXPECT_EQ(again.command, "");
    EXPECT_EQ(again.error, "");

    // Slot 0 was read above; reusing it returns the same number instead of a new slot.
    EXPECT_EQ(link.queCommandWithAndReuse(makeCommand("kovoprops"), 0), 0);
    ASSERT_TRUE(printingtest::waitFor([&] { return link.responceReady(0); }, 30));
    EXPECT_EQ(link.getResponce(0).command, "kovoprops");
}

TEST(printing_agent_link, destroyingTheLinkWaitsForQueuedCommands)
{
    AgentEnvironment agent;
    agent.control(R"({"fault":"delay","delayMs":300,"faultCommand":"quitwhendone"})");
    ASSERT_TRUE(agent.start());
    auto begun = std::chrono::steady_clock::now();
    {
        PSALink link;
        link.queCommand(makeCommand("quitwhendone"));
    }
    // The closing brace above runs the destructor, which has to sit out the agent's 300 ms delay.
    // The limit of 250 leaves some slack for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(250));
    auto lines = agent.requests();
    EXPECT_NE(std::find(lines.begin(), lines.end(), R"({"command":"quitwhendone"})"), lines.end());
}

TEST(printing_agent_link, printerCommandsReachTheAgentInTheOrderQueued)
{
    // The pause is answered late; the resume queued right after it must not overtake it, or the
    // printer would end up paused while the card shows it printing.
    AgentEnvironment agent;
    agent.control(R"({"fault":"delay","delayMs":1000,"faultCommand":"kovopause"})");
    ASSERT_TRUE(agent.start());
    PSALink link;
    const int pause = link.queCommand(makeCommand("kovopause", "", "", "KV0001"));
    const int resume = link.queCommand(makeCommand("kovounpause", "", "", "KV0001"));
    ASSERT_TRUE(printingtest::waitFor([&] { return link.responceReady(resume); }, 30));
    // Checked without waiting: were the two sent side by side, the resume would be ready about a
    // second before the delayed pause.
    EXPECT_TRUE(link.responceReady(pause)) << "the resume was answered before the pause";
    auto lines = agent.requests();
    // "kovopause" does not occur inside "kovounpause", so neither search can find the other's
    // line.
    auto pauseAt = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("kovopause") != std::string::npos; });
    auto resumeAt = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("kovounpause") != std::string::npos; });
    ASSERT_NE(pauseAt, lines.end());
    ASSERT_NE(resumeAt, lines.end());
    EXPECT_LT(pauseAt - lines.begin(), resumeAt - lines.begin());
    // Status polls are not held up behind a slow command.
    EXPECT_EQ(link.getResponce(0).error, "");
}
