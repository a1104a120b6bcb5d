#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "printing/AgentFrame.h"
#include "printing/PSALink.h"
#include "printing/PrinterManager.h"
#include "core/ResourceLocator.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"

using printingtest::AgentEnvironment;
using Clock = std::chrono::steady_clock;

namespace {

printingtest::NetSession g_linkFaultsNet;

PSALink::PSALinkCommand linkFaultsMakeCommand(std::string name, std::string kovoid = "")
{
    PSALink::PSALinkCommand command;
    command.command = std::move(name);
    command.kovoid = std::move(kovoid);
    return command;
}

bool linkFaultsStartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

double secondsSince(Clock::time_point begun)
{
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

// A peer in the test itself that answers every request with one fixed reply, written in
// pieces of a given size.
class FakeAgent {
public:
    FakeAgent(std::string reply, std::size_t pieceSize) : m_reply(std::move(reply)), m_pieceSize(pieceSize)
    {
        m_port = printingtest::freePort();
        m_env.set("T3D_AGENT_PORT", std::to_string(m_port));
        m_fd = printingtest::listenOnLoopback(m_port, 64, m_listening);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeAgent()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    bool listening() const { return m_listening; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting { m_fd, POLLIN, 0 };
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client)
    {
        char header[8];
        if (::recv(client, header, sizeof header, MSG_WAITALL) != 8)
            return;
        std::uint32_t length = agentframe::decodeLength({ std::uint8_t(header[4]), std::uint8_t(header[5]),
                                                          std::uint8_t(header[6]), std::uint8_t(header[7]) });
        std::string payload(length, '\0');
        if (length && ::recv(client, payload.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length))
            return;
        std::string frame = agentframe::encodeFrame(m_reply);
        for (std::size_t at = 0; at < frame.size() && !m_stop; at += m_pieceSize) {
            std::size_t size = std::min(m_pieceSize, frame.size() - at);
            if (::send(client, frame.data() + at, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    std::string m_reply;
    std::size_t m_pieceSize;
    int m_port = 0;
    int m_fd = -1;
    bool m_listening = false;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    t3dtest::ScopedEnv m_env;
};

std::string deepNesting() { return std::string(150 * 1024, '['); }

std::string bigStatusReply()
{
    return R"({"command":"kovoprops","response":{"status":"ok","data":{"KV0001":{"printerstatus":"ready","pad":")"
        + std::string(1024 * 1024, 'x') + R"("}}}})";
}

}  // namespace

TEST(printing_link_faults, deeplyNestedReplyIsRefusedWithoutCrashing)
{
    FakeAgent agent(deepNesting(), 4096);
    ASSERT_TRUE(agent.listening());
    auto reply = transacation(linkFaultsMakeCommand("kovoprops"));
    EXPECT_EQ(reply.error, "E: Reponce pass error");
    EXPECT_EQ(reply.response.size(), deepNesting().size());
}

TEST(printing_link_faults, largeReplyInSmallPiecesIsReadWhole)
{
    FakeAgent agent(bigStatusReply(), 4096);
    ASSERT_TRUE(agent.listening());
    auto reply = transacation(linkFaultsMakeCommand("kovoprops"));
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.response, bigStatusReply());
}

TEST(printing_link_faults, statusPollSurvivesDeepNestingAndReadsLargeReplies)
{
    struct Case {
        std::string reply;
        bool printerAppears;
    };
    const Case cases[] = { { deepNesting(), false }, { bigStatusReply(), true } };
    for (const Case& c : cases) {
        t3dtest::IsolatedHome home;
        FakeAgent agent(c.reply, 4096);
        ASSERT_TRUE(agent.listening());
        PrinterManager manager;
        bool appeared = printingtest::waitFor([&] { return manager.hasPrinter("Kovo-KV0001"); },
                                              c.printerAppears ? 30 : 4);
        EXPECT_EQ(appeared, c.printerAppears);
        EXPECT_EQ(manager.hasPrinter("Kovo-Disconnected"), !c.printerAppears);
    }
}

class printing_link_faults_stalled_agent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(agent.start());
        ASSERT_EQ(transacation(linkFaultsMakeCommand("kovoprops")).error, "");
        // Alive but silent: the kernel still accepts connections and takes the requests.
        ::kill(agent.process().pid(), SIGSTOP);
    }
    void TearDown() override
    {
        ::kill(agent.process().pid(), SIGCONT);
        PSALink::setExchangeDeadlineMs(5000);
    }

    bool logged(const std::string& command)
    {
        for (const auto& line : agent.requests())
            if (line.find("\"" + command + "\"") != std::string::npos)
                return true;
        return false;
    }

    AgentEnvironment agent;
};

TEST_F(printing_link_faults_stalled_agent, commandTimesOutThenLaterCommandsFailAtOnceAndNoneIsCarriedOutOnResume)
{
    PSALink::setExchangeDeadlineMs(1000);
    PSALink link;
    auto begun = Clock::now();
    int stop = link.queCommand(linkFaultsMakeCommand("kovostop", "KV0001"));
    EXPECT_LT(secondsSince(begun), 0.5);
    ASSERT_TRUE(printingtest::waitFor([&] { return link.responceReady(stop); }, 10));
    // One deadline for the whole exchange, not one per receive.
    EXPECT_LT(secondsSince(begun), 6.0);
    auto timedOut = link.getResponce(stop);
    EXPECT_TRUE(timedOut.timedOut);
    EXPECT_TRUE(linkFaultsStartsWith(timedOut.error, "E:recv failed magic: ")) << timedOut.error;
    EXPECT_TRUE(link.agentUnresponsive());

    // Nothing more is queued behind the stuck exchange: the command fails at once.
    begun = Clock::now();
    int pause = link.queCommand(linkFaultsMakeCommand("kovopause", "KV0001"));
    EXPECT_TRUE(link.responceReady(pause));
    EXPECT_EQ(link.getResponce(pause).error, PSALink::kUnresponsiveError);
    EXPECT_LT(secondsSince(begun), 0.5);

    // Resumed, the agent may still carry out the request it had taken in before it stopped
    // (the wire cannot take it back; ending a hung agent drops it), but never the one that
    // was refused.
    ::kill(agent.process().pid(), SIGCONT);
    ASSERT_TRUE(printingtest::waitFor([&] { return transacation(linkFaultsMakeCommand("kovoprops")).error.empty(); }, 20));
    EXPECT_FALSE(logged("kovopause"));

    // A status request that is answered makes the agent responsive again.
    int status = link.queCommand(linkFaultsMakeCommand("kovoprops"));
    ASSERT_TRUE(printingtest::waitFor([&] { return link.responceReady(status); }, 20));
    EXPECT_EQ(link.getResponce(status).error, "");
    EXPECT_FALSE(link.agentUnresponsive());
}

TEST_F(printing_link_faults_stalled_agent, collectingRepliesNeverWaitsAndShutdownAbandonsWhatIsInFlight)
{
    // The exchanges' deadline lies two minutes out, far past anything a slow machine adds:
    // whatever waited for one of them would take a minute longer than the bounds below.
    PSALink::setExchangeDeadlineMs(120000);
    auto begun = Clock::now();
    {
        PSALink link;
        std::vector<int> slots;
        for (int i = 0; i < 40; ++i)
            slots.push_back(link.queCommand(linkFaultsMakeCommand("kovoclear", "KV0001")));
        for (int slot : slots)
            EXPECT_TRUE(link.getResponce(slot).pending);
        EXPECT_LT(secondsSince(begun), 60.0);
        begun = Clock::now();
    }
    // Abandoned after a grace of 1.5 s instead of waiting the deadline out.
    EXPECT_LT(secondsSince(begun), 60.0);
}

TEST_F(printing_link_faults_stalled_agent, printerCommandsFromTheUiReturnAtOnce)
{
    t3dtest::IsolatedHome home;
    resources::setResourceFolder(printingtest::buildResources());
    // The exchanges' deadline lies two minutes out: a call or an end that waited for the
    // silent agent would take a minute longer than the bounds below, however slow the machine.
    PSALink::setExchangeDeadlineMs(120000);
    auto begun = Clock::now();
    {
        PrinterManager manager;
        PSAPrinter printer = manager.getEmptyTemplate("Kovo", "KV0001");
        for (int i = 0; i < 40; ++i)
            manager.pausePrinter(printer);
        EXPECT_LT(secondsSince(begun), 60.0);
        begun = Clock::now();
    }
    EXPECT_LT(secondsSince(begun), 60.0);
    resources::setResourceFolder("");
}
