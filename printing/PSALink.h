#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Client side of the printer agent link: one TCP connection per command, one request frame,
// one reply frame. Queued commands run on threads of their own; their replies wait in
// numbered result slots until someone collects them. Nobody ever waits on a slot: a reply
// not there yet is asked for again on a later tick.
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
        // The exchange ran out of time: the agent is there but does not answer.
        bool timedOut = false;
        // getResponce only: the slot's command is still running; ask again later.
        bool pending = false;
    };

    // Replies longer than this are refused: the length comes from the peer, and a wrong one
    // must not make us allocate gigabytes.
    static constexpr std::uint32_t kMaxReplyLength = 16u * 1024u * 1024u;
    static constexpr const char* kStatusCommand = "kovoprops";
    // The error of a command refused because the agent stopped answering.
    static constexpr const char* kUnresponsiveError = "E: the printer agent does not respond";

    PSALink();
    // Gives commands in flight a short grace to end, then abandons them: returns within 2 s.
    ~PSALink();
    PSALink(const PSALink&) = delete;
    PSALink& operator=(const PSALink&) = delete;

    int queCommand(PSALinkCommand command);
    int queCommandWithAndReuse(PSALinkCommand command, int index);
    // Never waits: a slot whose command still runs answers with pending set.
    PSALinkesponce getResponce(int index);
    bool responceReady(int index);
    PSALinkesponce doCommandAndWait(PSALinkCommand command);
    // Waits until every command sent so far has had its exchange, for at most `limit`: for a run
    // that ends outside its loop and must know its last command went out. Whether all did.
    bool waitForCommands(std::chrono::milliseconds limit);

    // After an exchange ran out of time the agent counts as unresponsive until a status
    // request is answered again; meanwhile other commands fail at once without being sent,
    // so nothing piles up behind the stuck one to be carried out when the agent resumes.
    bool agentUnresponsive() const;

    // The time one exchange may take as a whole: connect, send and the complete reply.
    static void setExchangeDeadlineMs(int milliseconds);
    static int exchangeDeadlineMs();

    struct Shared;

private:
    int startCommand(PSALinkCommand command, int index);

    std::vector<std::future<PSALinkesponce>> m_slots;
    std::mutex m_slotLock;
    std::shared_ptr<Shared> m_shared;
};

PSALink::PSALinkesponce transacation(PSALink::PSALinkCommand command);
