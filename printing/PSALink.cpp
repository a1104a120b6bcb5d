#include "printing/PSALink.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

#include <SDL_net.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "printing/AgentFrame.h"

namespace {

std::atomic<int> g_receiveTimeoutMs { 5000 };
// SDL_net keeps its error text in one static buffer and resolves names with gethostbyname,
// whose result is static too. Command threads run exchanges at the same time, so the calls
// that resolve, connect, send or set an error, together with reading that error, take turns.
// Receives, which wait on the agent, run outside it.
std::mutex g_netLock;

std::string netError(const char* prefix)
{
    std::lock_guard<std::mutex> lock(g_netLock);
    return std::string(prefix) + SDLNet_GetError();
}

template <typename... Args>
std::string netFailure(const char* prefix, const char* format, Args... args)
{
    std::lock_guard<std::mutex> lock(g_netLock);
    SDLNet_SetError(format, args...);
    return std::string(prefix) + SDLNet_GetError();
}

class TcpConnection {
public:
    explicit TcpConnection(TCPsocket socket) : m_socket(socket) {}
    ~TcpConnection()
    {
        if (m_set)
            SDLNet_FreeSocketSet(m_set);
        if (m_socket)
            SDLNet_TCP_Close(m_socket);
    }
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // The whole frame in one send call; on a failure the error text comes with it.
    bool sendAll(const std::string& bytes, std::string& error)
    {
        std::lock_guard<std::mutex> lock(g_netLock);
        if (SDLNet_TCP_Send(m_socket, bytes.data(), static_cast<int>(bytes.size()))
            == static_cast<int>(bytes.size()))
            return true;
        error = std::string("SDLNet_TCP_Send: ") + SDLNet_GetError();
        return false;
    }

    // One receive call, after waiting at most the link's time-out for data. Returns the byte
    // count, or -1 on a failure or time-out.
    int receive(void* buffer, int length)
    {
        if (!waitReadable())
            return -1;
        return SDLNet_TCP_Recv(m_socket, buffer, length);
    }

    // The error suffix of the last failed receive.
    std::string failure(const char* prefix)
    {
        if (m_timedOut)
            return netFailure(prefix, "no reply from the agent within %d ms", m_timeoutMs);
        return netError(prefix);
    }

private:
    bool waitReadable()
    {
        if (!m_set) {
            m_set = SDLNet_AllocSocketSet(1);
            if (!m_set)
                return false;
            SDLNet_TCP_AddSocket(m_set, m_socket);
        }
        m_timeoutMs = g_receiveTimeoutMs.load();
        int ready = SDLNet_CheckSockets(m_set, static_cast<Uint32>(m_timeoutMs));
        m_timedOut = ready == 0;
        return ready > 0;
    }

    TCPsocket m_socket = nullptr;
    bool m_timedOut = false;
    int m_timeoutMs = 0;
    SDLNet_SocketSet m_set = nullptr;
};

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

// Reads the reply frame into result.response; false with result.error set on a failure.
bool receiveReply(TcpConnection& connection, PSALink::PSALinkesponce& result)
{
    std::array<std::uint8_t, 4> magic {};
    if (connection.receive(magic.data(), 4) != 4) {
        result.error = connection.failure("E:recv failed magic: ");
        return false;
    }
    std::array<std::uint8_t, 4> lengthBytes {};
    if (connection.receive(lengthBytes.data(), 4) != 4) {
        result.error = connection.failure("E:recv failed len: ");
        return false;
    }
    std::uint32_t length = agentframe::decodeLength(lengthBytes);
    if (length > PSALink::kMaxReplyLength) {
        result.error = netFailure("E:recv failed len: ", "reply of %u bytes is too long", length);
        return false;
    }
    std::string payload(length, '\0');
    int received = 0;
    if (length > 0) {
        received = std::max(connection.receive(payload.data(), static_cast<int>(length)), 0);
        // The agent may write the payload in two pieces; a third is not waited for.
        if (received > 0 && received < static_cast<int>(length))
            received += std::max(
                connection.receive(payload.data() + received, static_cast<int>(length) - received), 0);
    }
    if (received != static_cast<int>(length)) {
        result.error = connection.failure("E:recv failed msg: ");
        return false;
    }
    result.response = std::move(payload);
    return true;
}

}  // namespace

PSALink::PSALinkesponce transacation(PSALink::PSALinkCommand command)
{
    PSALink::PSALinkesponce result;
    result.command = command.command;
    result.jobuuid = command.jobuuid;
    result.data = command.data;
    if (command.command.empty())
        return result;

    std::string frame = agentframe::encodeFrame(requestPayload(command));

    TCPsocket socket = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_netLock);
        IPaddress address {};
        if (SDLNet_ResolveHost(&address, "localhost", agentframe::agentPort()) != 0) {
            result.error = std::string("SDLNet_ResolveHost: ") + SDLNet_GetError();
            return result;
        }
        socket = SDLNet_TCP_Open(&address);
        if (!socket) {
            result.error = std::string("SDLNet_TCP_Open: ") + SDLNet_GetError();
            return result;
        }
    }
    {
        TcpConnection connection(socket);
        if (!connection.sendAll(frame, result.error))
            return result;
        if (!receiveReply(connection, result))
            return result;
    }

    rapidjson::Document document;
    if (document.Parse(result.response.data(), result.response.size()).HasParseError())
        result.error = "E: Reponce pass error";
    return result;
}

PSALink::PSALink()
{
    PSALinkCommand status;
    status.command = "kovoprops";
    queCommand(status);
}

PSALink::~PSALink()
{
    // Each pending future waits for its command's thread, so nothing outlives the link.
    std::lock_guard<std::mutex> lock(m_slotLock);
    while (!m_slots.empty())
        m_slots.pop_back();
}

int PSALink::queCommand(PSALinkCommand command)
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    m_slots.push_back(std::async(std::launch::async, transacation, std::move(command)));
    return static_cast<int>(m_slots.size()) - 1;
}

int PSALink::queCommandWithAndReuse(PSALinkCommand command, int index)
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    m_slots.at(static_cast<std::size_t>(index))
        = std::async(std::launch::async, transacation, std::move(command));
    return index;
}

PSALink::PSALinkesponce PSALink::getResponce(int index)
{
    PSALinkesponce result;
    result.response = "{}";
    std::lock_guard<std::mutex> lock(m_slotLock);
    auto& slot = m_slots.at(static_cast<std::size_t>(index));
    if (!slot.valid())
        return result;
    auto pending = std::move(slot);
    try {
        return pending.get();
    } catch (const std::exception&) {
        return result;
    }
}

PSALink::PSALinkesponce PSALink::doCommandAndWait(PSALinkCommand command)
{
    return transacation(std::move(command));
}

void PSALink::setReceiveTimeoutMs(int milliseconds) { g_receiveTimeoutMs = milliseconds; }

int PSALink::receiveTimeoutMs() { return g_receiveTimeoutMs; }
