#include "cloud/CloudSocket.h"

#include <SDL_log.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "platform/TcpExchange.h"

namespace {

// A connection lasts until it fails or is closed: its exchange has no deadline of note.
constexpr auto kNoDeadline = std::chrono::hours(24 * 365);

}  // namespace

PushMessageReader::Message PushMessageReader::Take(char byte)
{
    if (byte != '\0') {
        // Kept for the log: a control byte from the server never reaches a terminal as it is.
        const auto code = static_cast<unsigned char>(byte);
        if (received.size() < kMessageKept)
            received += code >= 0x20 && code < 0x7f ? byte : '?';
        return Message::None;
    }
    last.swap(received);
    received.clear();
    return last.compare(0, 4, "sync") == 0 ? Message::Sync : Message::Other;
}

CloudSocket::CloudSocket(CloudLibrary& library_) : library(library_) {}

CloudSocket::~CloudSocket()
{
    Stop();
}

void CloudSocket::Stop()
{
    {
        std::lock_guard lock(mutex);
        running = false;
        open = false;
        hangUp = true;
        ++wakeCount;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void CloudSocket::Open()
{
    if (!running)
        return;
    PrepareIdentifyMessage();
    {
        std::lock_guard lock(mutex);
        open = true;
        hangUp = false;
        ++wakeCount;
    }
    wake.notify_all();
    // The thread starts with the first opening: a library never signed in needs none.
    if (!thread.joinable())
        thread = std::thread([this] { Control(); });
}

void CloudSocket::Close()
{
    {
        std::lock_guard lock(mutex);
        if (!open)
            return;
        open = false;
        hangUp = true;
        ++wakeCount;
    }
    wake.notify_all();
}

void CloudSocket::PrepareIdentifyMessage()
{
    rapidjson::StringBuffer text;
    text.Reserve(256);
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("connection_type");
    writer.Int(2);
    writer.Key("user_id");
    const std::string userId = library.GetUserId();
    writer.String(userId.c_str(), static_cast<rapidjson::SizeType>(userId.size()));
    writer.Key("client_hash");
    const std::string& hash = library.GetCloud().GetDeviceHash();
    writer.String(hash.c_str(), static_cast<rapidjson::SizeType>(hash.size()));
    writer.EndObject();
    std::lock_guard lock(mutex);
    identify.assign(text.GetString(), text.GetSize());
}

void CloudSocket::Control()
{
    std::unique_lock lock(mutex);
    while (running) {
        wake.wait(lock, [this] { return open || !running; });
        while (running && open) {
            lock.unlock();
            Connect();
            lock.lock();
            if (!running || !open)
                break;
            // A failure: connect again after a while, or at once on any change.
            const unsigned seen = wakeCount;
            wake.wait_for(lock, reconnectDelay, [&] { return wakeCount != seen; });
        }
    }
}

void CloudSocket::Connect()
{
    connectionFailed = false;
    std::string host;
    uint16_t port = 0;
    if (!library.GetCloud().GetCloudSocketServerEndPoint(host, port))
        return;
    std::string message;
    {
        std::lock_guard lock(mutex);
        message = identify;
    }
    platform::TcpExchange link(std::chrono::steady_clock::now() + kNoDeadline, &hangUp);
    if (link.resolve(host, port) != platform::TcpExchange::Outcome::Done
        || link.open() != platform::TcpExchange::Outcome::Done) {
        connectionFailed = true;
        if (open)
            SDL_Log("[CloudSocket] %s: %s", "cannot connect", link.error().c_str());
        return;
    }
    connected = true;
    SDL_Log("[CloudSocket] connected: %s", library.GetEmail().c_str());
    if (link.sendAll(message.data(), message.size()) != platform::TcpExchange::Outcome::Done) {
        HandleError("error", link.error());
        return;
    }
    PushMessageReader reader;
    for (;;) {
        char byte = 0;
        const platform::TcpExchange::Outcome outcome = link.receiveExact(&byte, 1);
        if (!open || outcome == platform::TcpExchange::Outcome::Cancelled) {
            connected = false;
            return;
        }
        if (outcome != platform::TcpExchange::Outcome::Done) {
            HandleError("error", link.error().empty() ? std::string("the server closed the connection") : link.error());
            return;
        }
        const PushMessageReader::Message message = reader.Take(byte);
        if (message == PushMessageReader::Message::None)
            continue;
        if (message == PushMessageReader::Message::Sync) {
            SDL_Log("[CloudSocket] sync message received");
            syncPending = true;
        } else {
            SDL_Log("[CloudSocket] message received: %s", reader.Last().c_str());
        }
        ++messageCount;
    }
}

void CloudSocket::HandleError(const char* what, const std::string& reason)
{
    // A connection that ends while still wanted is a failure the library hears of at once: the
    // service may have stopped, and the sync it then asks for finds out and says so, instead of
    // the library looking connected until the next reconnect fails.
    if (open) {
        SDL_Log("[CloudSocket] %s: %s", what ? what : "error", reason.c_str());
        connectionFailed = true;
    }
    connected = false;
}
