#pragma once

#include <future>
#include <mutex>
#include <string>
#include <vector>

// Client side of the printer agent link: one TCP connection per command, one request frame,
// one reply frame. Queued commands run on threads of their own; their replies wait in
// numbered result slots until someone collects them.
class PSALink {
public:
    struct PSALinkCommand {
        std::string command;
        std::string jobuuid;
        std::string data;
        std::string kovoid;
        bool reserved = false;
    };

    struct PSALinkesponce {
        std::string command;
        std::string jobuuid;
        std::string data;
        std::string response;
        std::string error;
    };

    // Replies longer than this are refused: the length comes from the peer, and a wrong one
    // must not make us allocate gigabytes.
    static constexpr std::uint32_t kMaxReplyLength = 16u * 1024u * 1024u;

    PSALink();
    ~PSALink();
    PSALink(const PSALink&) = delete;
    PSALink& operator=(const PSALink&) = delete;

    int queCommand(PSALinkCommand command);
    int queCommandWithAndReuse(PSALinkCommand command, int index);
    PSALinkesponce getResponce(int index);
    PSALinkesponce doCommandAndWait(PSALinkCommand command);

    // How long one receive may wait for the agent before the exchange fails.
    static void setReceiveTimeoutMs(int milliseconds);
    static int receiveTimeoutMs();

private:
    std::vector<std::future<PSALinkesponce>> m_slots;
    std::mutex m_slotLock;
};

PSALink::PSALinkesponce transacation(PSALink::PSALinkCommand command);
