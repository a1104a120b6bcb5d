#include "printing/PSALink.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/OutsideJson.h"
#include "platform/TcpExchange.h"
#include "printing/AgentFrame.h"

// What a link shares with its command threads. The threads are detached so that nobody ever
// waits for one; they hold this by shared pointer, so it outlives a link that abandoned them.
struct PSALink::Shared {
    std::atomic<bool> abandon { false };
    std::atomic<bool> unresponsive { false };
    std::mutex lock;
    std::condition_variable idle;
    int inFlight = 0;
    // Printer commands reach the agent in the order they were queued: each waits until the one
    // before it has had its answer. Each runs on its own connection and thread, so without this a
    // pause followed at once by a resume could arrive the other way round and leave the printer
    // paused while its card says it prints. Status polls are not ordered: they only read.
    std::shared_future<void> lastCommandDone;
};

namespace {

using Outcome = platform::TcpExchange::Outcome;

std::atomic<int> g_exchangeDeadlineMs { 5000 };

// How long a link being destroyed lets its commands finish before it abandons them, and how
// long it then waits for the abandoned ones to notice.
constexpr auto kShutdownGrace = std::chrono::milliseconds(1500);
constexpr auto kAbandonWait = std::chrono::milliseconds(400);

std::string requestPayload(const PSALink::PSALinkCommand& command)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Values stop at their first NUL byte, as the agent reads C strings.
    auto member = [&writer](const char* name, const std::string& value) {
        writer.Key(name);
        writer.String(value.c_str());
    };
    writer.StartObject();
    member("command", command.command);
    if (!command.data.empty())
        member("data", command.data);
    if (!command.jobuuid.empty())
        member("jobuuid", command.jobuuid);
    if (!command.kovoid.empty())
        member("kovoid", command.kovoid);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Records why a step failed; false unless the step was done.
bool stepDone(Outcome outcome, platform::TcpExchange& connection, const char* prefix,
              PSALink::PSALinkesponce& result)
{
    if (outcome == Outcome::Done)
        return true;
    result.error = prefix + connection.error();
    result.timedOut = outcome == Outcome::TimedOut;
    return false;
}

// Reads the reply frame into result.response, piece by piece until the frame's length is
// complete; false with result.error set on a failure.
bool receiveReply(platform::TcpExchange& connection, PSALink::PSALinkesponce& result)
{
    std::array<std::uint8_t, 4> magic {};
    if (!stepDone(connection.receiveExact(magic.data(), magic.size()), connection, "E:recv failed magic: ", result))
        return false;
    std::array<std::uint8_t, 4> lengthBytes {};
    if (!stepDone(connection.receiveExact(lengthBytes.data(), lengthBytes.size()), connection,
                  "E:recv failed len: ", result))
        return false;
    std::uint32_t length = agentframe::decodeLength(lengthBytes);
    if (length > PSALink::kMaxReplyLength) {
        result.error = "E:recv failed len: reply of " + std::to_string(length) + " bytes is too long";
        return false;
    }
    std::string payload(length, '\0');
    if (!stepDone(connection.receiveExact(payload.data(), length), connection, "E:recv failed msg: ", result))
        return false;
    result.response = std::move(payload);
    return true;
}

PSALink::PSALinkesponce runExchange(const PSALink::PSALinkCommand& command, const std::atomic<bool>* abandon)
{
    PSALink::PSALinkesponce result;
    result.command = command.command;
    result.jobuuid = command.jobuuid;
    result.data = command.data;
    if (command.command.empty())
        return result;

    std::string frame = agentframe::encodeFrame(requestPayload(command));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_exchangeDeadlineMs.load());
    {
        platform::TcpExchange connection(deadline, abandon);
        if (!stepDone(connection.resolve("localhost", agentframe::agentPort()), connection, "SDLNet_ResolveHost: ",
                      result)
            || !stepDone(connection.open(), connection, "SDLNet_TCP_Open: ", result)
            || !stepDone(connection.sendAll(frame.data(), frame.size()), connection, "SDLNet_TCP_Send: ", result)
            || !receiveReply(connection, result))
            return result;
    }

    // The reply comes from another process: parsed without recursion and with bounded nesting.
    rapidjson::Document document;
    if (!outsidejson::parse(document, result.response))
        result.error = "E: Reponce pass error";
    return result;
}

std::future<PSALink::PSALinkesponce> readyReply(PSALink::PSALinkesponce reply)
{
    std::promise<PSALink::PSALinkesponce> promise;
    promise.set_value(std::move(reply));
    return promise.get_future();
}

// The answer to a command that is not sent because the agent has stopped responding.
PSALink::PSALinkesponce unresponsiveReply(const PSALink::PSALinkCommand& command)
{
    PSALink::PSALinkesponce refused;
    refused.command = command.command;
    refused.jobuuid = command.jobuuid;
    refused.data = command.data;
    refused.error = PSALink::kUnresponsiveError;
    return refused;
}

}  // namespace

PSALink::PSALinkesponce transacation(PSALink::PSALinkCommand command)
{
    return runExchange(command, nullptr);
}

PSALink::PSALink() : m_shared(std::make_shared<Shared>())
{
    PSALinkCommand status;
    status.command = kStatusCommand;
    queCommand(status);
}

PSALink::~PSALink()
{
    if (!waitForCommands(kShutdownGrace)) {
        std::unique_lock<std::mutex> lock(m_shared->lock);
        m_shared->abandon = true;
        m_shared->idle.wait_for(lock, kAbandonWait, [this] { return m_shared->inFlight == 0; });
    }
}

int PSALink::startCommand(PSALinkCommand command, int index)
{
    std::future<PSALinkesponce> reply;
    bool isStatus = command.command == kStatusCommand;
    if (command.command.empty()) {
        // No work for the agent: answered at once, without a thread.
        reply = readyReply(runExchange(command, nullptr));
    } else if (!isStatus && m_shared->unresponsive) {
        reply = readyReply(unresponsiveReply(command));
    } else {
        std::promise<PSALinkesponce> promise;
        reply = promise.get_future();
        // The command's place in the order; a promise left unset (the thread never ran) still
        // releases the next command, as a broken promise.
        std::promise<void> done;
        std::shared_future<void> previous;
        {
            std::lock_guard<std::mutex> count(m_shared->lock);
            ++m_shared->inFlight;
            if (!isStatus) {
                previous = m_shared->lastCommandDone;
                m_shared->lastCommandDone = done.get_future().share();
            }
        }
        auto run = [shared = m_shared, command, isStatus, promise = std::move(promise), done = std::move(done),
                    previous = std::move(previous)]() mutable {
            if (previous.valid()) {
                while (previous.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready && !shared->abandon) {
                }
            }
            // A command queued behind one that got stuck fails now rather than whenever the agent
            // comes back.
            PSALinkesponce result = !isStatus && shared->unresponsive ? unresponsiveReply(command)
                                                                      : runExchange(command, &shared->abandon);
            if (result.timedOut)
                shared->unresponsive = true;
            else if (isStatus && result.error.empty())
                shared->unresponsive = false;
            promise.set_value(std::move(result));
            if (!isStatus)
                done.set_value();
            std::lock_guard<std::mutex> count(shared->lock);
            --shared->inFlight;
            shared->idle.notify_all();
        };
        try {
            std::thread(std::move(run)).detach();
        } catch (const std::system_error& failure) {
            {
                std::lock_guard<std::mutex> count(m_shared->lock);
                --m_shared->inFlight;
            }
            PSALinkesponce failed;
            failed.command = command.command;
            failed.error = std::string("E: no thread for the command: ") + failure.what();
            reply = readyReply(std::move(failed));
        }
    }

    std::lock_guard<std::mutex> lock(m_slotLock);
    if (index < 0) {
        m_slots.push_back(std::move(reply));
        return static_cast<int>(m_slots.size()) - 1;
    }
    // The replaced future belongs to a detached thread: dropping it never waits.
    m_slots.at(static_cast<std::size_t>(index)) = std::move(reply);
    return index;
}

bool PSALink::waitForCommands(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_shared->lock);
    return m_shared->idle.wait_for(lock, limit, [this] { return m_shared->inFlight == 0; });
}

int PSALink::queCommand(PSALinkCommand command)
{
    return startCommand(std::move(command), -1);
}

int PSALink::queCommandWithAndReuse(PSALinkCommand command, int index)
{
    return startCommand(std::move(command), index);
}

PSALink::PSALinkesponce PSALink::getResponce(int index)
{
    PSALinkesponce result;
    result.response = "{}";
    std::lock_guard<std::mutex> lock(m_slotLock);
    auto& slot = m_slots.at(static_cast<std::size_t>(index));
    if (!slot.valid())
        return result;
    if (slot.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        result.response.clear();
        result.pending = true;
        return result;
    }
    auto ready = std::move(slot);
    try {
        return ready.get();
    } catch (const std::exception&) {
        return result;
    }
}

bool PSALink::responceReady(int index)
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    auto& slot = m_slots.at(static_cast<std::size_t>(index));
    return !slot.valid() || slot.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

PSALink::PSALinkesponce PSALink::doCommandAndWait(PSALinkCommand command)
{
    return transacation(std::move(command));
}

bool PSALink::agentUnresponsive() const { return m_shared->unresponsive; }

void PSALink::setExchangeDeadlineMs(int milliseconds) { g_exchangeDeadlineMs = milliseconds; }

int PSALink::exchangeDeadlineMs() { return g_exchangeDeadlineMs; }
