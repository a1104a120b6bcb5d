// The printer agent's reply as the link reads it off the connection: the 8-byte header, the
// length the peer claims and the payload, in whatever pieces and however short the peer sends
// them, then the payload's JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "printing/AgentFrame.h"
#include "printing/PSALink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    // The stand-in agent: reads one whole request frame, answers with the input and hangs up.
    static fuzzsupport::LoopbackPeer* agent = [] {
        auto* peer = new fuzzsupport::LoopbackPeer([](const std::string& request) {
            if (request.size() < agentframe::kHeaderSize)
                return false;
            const std::uint32_t length = agentframe::decodeLength(
                { std::uint8_t(request[4]), std::uint8_t(request[5]), std::uint8_t(request[6]), std::uint8_t(request[7]) });
            return request.size() >= agentframe::kHeaderSize + length;
        });
        setenv("T3D_AGENT_PORT", std::to_string(peer->port).c_str(), 1);
        PSALink::setExchangeDeadlineMs(2000);
        return peer;
    }();
    agent->setReply(data, size);
    PSALink::PSALinkCommand command;
    command.command = "kovoprops";
    PSALink::PSALinkesponce reply = transacation(command);
    if (reply.error.empty() && reply.response.size() > PSALink::kMaxReplyLength)
        std::abort();
    return 0;
}
