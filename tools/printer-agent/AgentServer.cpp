/*
 * Answers framed JSON requests over TCP with simulated printers. listen() must succeed before
 * run(), whose thread accepts connections and advances the simulation while a detached thread
 * serves each connection. That thread reads one frame, logs it, waits while its command is held,
 * then applies the control file and handles the request under m_lock. The reply is written after
 * the lock is released, so a slow or hanging reply stalls neither the simulation nor other
 * clients.
 */
#include "tools/printer-agent/AgentServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "printing/AgentFrame.h"
#include "printing/JobFiles.h"

namespace {

// Checked before the payload buffer is sized, so a length field can make the agent allocate 16 MiB
// at most; exactly 16 MiB still passes.
constexpr std::uint32_t kMaxRequestLength = 16u * 1024u * 1024u;

// recv may hand over fewer bytes than asked for, so this loops until the count is reached. End of
// stream, an error and the receive time-out set in serveConnection() all give false; a length of 0
// succeeds without reading.
bool readExact(int fd, char* buffer, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::recv(fd, buffer + done, length - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Loops over partial sends. MSG_NOSIGNAL turns a client that has gone away into an error return
// instead of SIGPIPE, and the rest of the reply is then dropped without notice to the caller.
void writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// A missing member and one that is not a string both read as "", so callers cannot tell them from
// an empty text: {"command":5} names no command. The value passed in must be a JSON object.
std::string member(const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
}

// The command a request names, or "" when it cannot be read.
std::string commandOf(const std::string& payload)
{
    // Parsed here apart from handleRequest() because the hold has to be decided before the request
    // is carried out.
    rapidjson::Document request;
    if (request.Parse<rapidjson::kParseIterativeFlag>(payload.data(), payload.size()).HasParseError()
        || !request.IsObject())
        return "";
    return member(request, "command");
}

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

// Going through the map means an id listed twice ends up as one printer with the later status.
AgentServer::AgentServer()
{
    for (const auto& [id, status] : m_control.startPrinters())
        m_printers[id] = SimulatedPrinter(id, status);
}

bool AgentServer::listen(std::uint16_t port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    // Lets a new agent bind while connections of an earlier one linger in TIME_WAIT; a port with a
    // live listener still makes bind fail.
    int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 32) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    return true;
}

void AgentServer::run()
{
    auto lastTick = Clock::now();
    while (!shouldExit()) {
        // Waits 10 ms at most, so the printers keep moving without any client. At speed 1 such a
        // tick is worth about one G-code line.
        pollfd waiting { m_listenFd, POLLIN, 0 };
        if (::poll(&waiting, 1, 10) > 0 && (waiting.revents & POLLIN)) {
            int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // Counted before the thread exists; counting inside it would let the shutdown wait
                // below see zero while a thread is still starting.
                ++m_openConnections;
                std::thread(&AgentServer::serveConnection, this, fd).detach();
            }
        }
        auto now = Clock::now();
        // The measured time is passed on, not a fixed 10 ms, because an arriving connection ends
        // the poll early and a busy machine stretches it.
        simulate(std::chrono::duration<double>(now - lastTick).count());
        lastTick = now;
    }
    ::close(m_listenFd);
    // Ends the loops in waitWhileHeld() and in the "hang" fault. The wait below lasts about 7 s at
    // most (700 times 10 ms), against the 5 s that one recv may block.
    m_stopping = true;
    // Let replies in flight leave; hanging connections give up once they see the flag, and a
    // client that never sends is dropped by the receive time-out. Their threads use this
    // object, so it must outlive them.
    for (int i = 0; i < 700 && m_openConnections > 0; ++i)
        pause(10);
}

void AgentServer::simulate(double seconds)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& [id, printer] : m_printers)
        printer.advance(seconds, m_control.speed());
}

// After "quitwhendone" the agent leaves as soon as no printer is printing or paused. The idle
// limit is checked independently of that and applies even while a printer is busy.
bool AgentServer::shouldExit()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_quitWhenDone) {
        bool working = false;
        for (const auto& [id, printer] : m_printers)
            working = working || printer.busy();
        if (!working)
            return true;
    }
    return Clock::now() - m_lastRequest > std::chrono::seconds(m_control.idleExitSeconds());
}

void AgentServer::serveConnection(int fd)
{
    // A client that connects and sends nothing must not keep a thread forever (run() waits
    // at the end for longer than this).
    timeval timeout { 5, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    // Four bytes of magic, then four bytes of payload length.
    std::array<std::uint8_t, 8> header {};
    std::string payload;
    bool ok = readExact(fd, reinterpret_cast<char*>(header.data()), header.size());
    if (ok && !agentframe::hasMagic({ header[0], header[1], header[2], header[3] })) {
        std::fprintf(stderr, "printer agent: request without the frame magic\n");
        ok = false;
    }
    // A length of 0 is let through: the empty payload fails to parse and gets an ordinary error
    // reply.
    if (ok) {
        std::uint32_t length = agentframe::decodeLength({ header[4], header[5], header[6], header[7] });
        ok = length <= kMaxRequestLength;
        if (ok) {
            payload.resize(length);
            ok = readExact(fd, payload.data(), length);
        }
    }
    if (ok) {
        // Logged before the hold, so a test can see in the log that a held request has arrived.
        logRequest(payload);
        waitWhileHeld(commandOf(payload));
        std::string command;
        FaultSettings faults;
        std::string answer;
        {
            // One lock spans control file, request and fault settings, so the answer reflects the
            // newest overrides and no simulation step falls in between. The faults are copied
            // because a later refresh on another thread may change them.
            std::lock_guard<std::mutex> lock(m_lock);
            m_lastRequest = Clock::now();
            applyControl();
            answer = handleRequest(payload, command);
            faults = m_control.faults();
        }
        // Clears only this connection's copy. A request that could not be parsed has an empty
        // command, so a fault limited to one command never hits it.
        if (!faults.command.empty() && faults.command != command)
            faults.fault.clear();
        writeReply(fd, answer, faults);
    }
    ::close(fd);
    // Must stay the last use of this object: once the count reaches zero, run() may return and the
    // server may be destroyed.
    --m_openConnections;
}

// refresh() brings overrides only after the file changed, so they are applied once and later
// commands can move the printer on from there.
void AgentServer::applyControl()
{
    for (const auto& change : m_control.refresh()) {
        // Removal wins over any other setting in the same entry; removing an unknown id does
        // nothing.
        if (change.removed) {
            m_printers.erase(change.id);
            continue;
        }
        // The first id is the key, the other two arguments build the printer. One that already
        // exists keeps its state and only receives the changes below.
        auto& printer = m_printers.try_emplace(change.id, change.id, "ready").first->second;
        if (change.hasStatus)
            printer.setStatus(change.status);
        if (change.hasError)
            printer.setLastError(change.lasterror);
        if (change.hasTemperature)
            printer.setTemperature(change.temperature);
        if (change.hasJob)
            printer.setJob(change.jobuuid);
    }
}

void AgentServer::waitWhileHeld(const std::string& command)
{
    // holdCommand() starts out empty, so without this check an unreadable request would match it
    // and wait until the agent stops.
    if (command.empty())
        return;
    // The lock is taken afresh for each look, which lets status requests and the simulation go on
    // meanwhile. If the agent stops first, the request is still handled afterwards.
    while (!m_stopping) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // A held request counts as activity: the agent must not exit idle under it.
            m_lastRequest = Clock::now();
            applyControl();
            if (m_control.holdCommand() != command)
                return;
        }
        pause(10);
    }
}

void AgentServer::writeReply(int fd, const std::string& payload, const FaultSettings& faults)
{
    const std::string& fault = faults.fault;
    // Nothing is sent; serveConnection() closes the socket right after.
    if (fault == "close")
        return;
    if (fault == "hang") {
        while (!m_stopping)
            pause(20);
        return;
    }
    if (fault == "delay")
        pause(faults.delayMs);
    // Swapped before framing, so magic and length stay correct and only the content is bad.
    std::string body = fault == "nonjson" ? std::string("this is not JSON") : payload;
    std::string frame = agentframe::encodeFrame(body);
    if (fault == "badmagic")
        frame.replace(0, 4, "XXXX");
    // The header now announces 2147483632 bytes while the body keeps its real size.
    if (fault == "hugelen") {
        auto length = agentframe::encodeLength(0x7ffffff0u);
        frame.replace(4, 4, std::string(length.begin(), length.end()));
    }
    if (fault == "split2" || fault == "split3") {
        int pieces = fault == "split2" ? 2 : 3;
        // With "split3" and a body of 10 bytes a piece is 3: the header goes out with the first 3,
        // then 3 more, and the last send takes the remaining 4.
        std::size_t piece = std::max<std::size_t>(1, body.size() / pieces);
        std::size_t offset = agentframe::kHeaderSize + piece;
        writeAll(fd, frame.substr(0, offset));
        for (int i = 1; i < pieces; ++i) {
            pause(faults.delayMs);
            std::size_t size = i + 1 == pieces ? std::string::npos : piece;
            writeAll(fd, frame.substr(offset, size));
            offset += piece;
        }
        return;
    }
    writeAll(fd, frame);
}

void AgentServer::keepReceived(const std::string& kovoid, const std::string& jobuuid, const std::string& folder)
{
    if (m_control.receivedFolder().empty())
        return;
    // Copied whole under a temporary name and renamed: a test reading the folder never meets half
    // a file.
    std::ifstream in(jobfiles::gcodePath(folder, jobuuid), std::ios::binary);
    const std::string target = m_control.receivedFolder() + "/" + kovoid + "-" + jobuuid + ".gcode";
    // Placed beside the target so that the rename stays within one file system and replaces the
    // name in a single step.
    const std::string part = target + ".part";
    {
        // The inner scope closes the stream, and so flushes it, before the rename. Copying zero
        // characters sets the fail bit too, so an empty or unreadable source never gets the final
        // name.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        if (!out)
            return;
    }
    std::rename(part.c_str(), target.c_str());
}

void AgentServer::logRequest(const std::string& payload)
{
    // A lock of its own, since logging happens outside m_lock; it keeps lines of parallel requests
    // apart.
    static std::mutex logLock;
    std::lock_guard<std::mutex> lock(logLock);
    if (m_control.logPath().empty())
        return;
    int fd = ::open(m_control.logPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::string line = payload + "\n";
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

// Needs m_lock held by the caller. The command is handed back for the fault filter and stays empty
// when parsing fails.
std::string AgentServer::handleRequest(const std::string& payload, std::string& command)
{
    rapidjson::Document request;
    // Iterative: a request of deeply nested brackets must not overflow the agent's stack.
    if (request.Parse<rapidjson::kParseIterativeFlag>(payload.data(), payload.size()).HasParseError()
        || !request.IsObject())
        return reply("", "error", "request is not a JSON object");
    command = member(request, "command");
    if (command == "kovoprops")
        return printerProperties();
    bool known = true;
    std::string refusal = runCommand(command, member(request, "jobuuid"), member(request, "data"),
                                     member(request, "kovoid"), known);
    if (!known)
        return reply(command, "error", "unknown command");
    return refusal.empty() ? reply(command, "ok", "") : reply(command, "error", refusal);
}

// Returns "" on success, else the reason for the refusal. An unknown command also returns "" and
// is told apart by known alone.
std::string AgentServer::runCommand(const std::string& command, const std::string& jobuuid,
                                    const std::string& data, const std::string& kovoid, bool& known)
{
    if (command == "quitwhendone") {
        // Only sets the flag; shouldExit() acts on it in the main loop, so this request still gets
        // its reply.
        m_quitWhenDone = true;
        return "";
    }
    if (command == "curastlfile" || command == "curastatus")
        return "";
    static const char* printerCommands[] = { "kovostart", "kovostop", "kovopause", "kovounpause",
                                             "kovoclear", "sendgcodebymultiline" };
    // Decided before the printer lookup, so an unknown command is reported as such even when the
    // printer id is wrong too.
    known = std::find(std::begin(printerCommands), std::end(printerCommands), command)
        != std::end(printerCommands);
    if (!known)
        return "";
    auto it = m_printers.find(kovoid);
    if (it == m_printers.end())
        return "no printer " + kovoid;
    SimulatedPrinter& printer = it->second;
    if (command == "kovostart") {
        if (jobuuid.empty())
            return "no job given";
        // For this command data is the job folder; for "sendgcodebymultiline" it is the G-code
        // itself.
        std::string refusal = printer.startJob(jobuuid, data);
        // startJob() also returns "" when the file cannot be opened and leaves the status at
        // "error", hence the second test.
        if (refusal.empty() && printer.status() == "printing")
            keepReceived(kovoid, jobuuid, data);
        return refusal;
    }
    if (command == "kovopause")
        return printer.pause();
    if (command == "kovounpause")
        return printer.resume();
    if (command == "sendgcodebymultiline")
        return printer.runLines(data);
    // Only "kovostop" and "kovoclear" get this far, and neither can be refused.
    if (command == "kovostop")
        printer.stop();
    else
        printer.clear();
    return "";
}

std::string AgentServer::reply(const std::string& command, const char* status, const std::string& data)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("command");
    writer.String(command.c_str());
    writer.Key("response");
    writer.StartObject();
    writer.Key("status");
    writer.String(status);
    writer.Key("data");
    writer.String(data.c_str());
    writer.EndObject();
    writer.EndObject();
    return buffer.GetString();
}

// Unlike reply(), the data member is an object with one entry per printer, keyed by id. It walks
// m_printers, so the caller must hold m_lock.
std::string AgentServer::printerProperties()
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    auto text = [&writer](const char* key, const std::string& value) {
        writer.Key(key);
        writer.String(value.c_str());
    };
    writer.StartObject();
    text("command", "kovoprops");
    writer.Key("response");
    writer.StartObject();
    text("status", "ok");
    writer.Key("data");
    writer.StartObject();
    for (const auto& [id, printer] : m_printers) {
        writer.Key(id.c_str());
        writer.StartObject();
        text("printerstatus", printer.status());
        text("PrintTime", printer.printTimeText());
        text("RunTime", printer.runTimeText());
        text("jobuuid", printer.jobuuid());
        text("lasterror", printer.lastError());
        writer.Key("currentgcodeline");
        writer.Int(printer.currentLine());
        writer.Key("extruder0temp");
        // Rounded to a tenth of a degree: 209.96 is reported as 210.0 and 209.94 as 209.9.
        writer.Double(std::round(printer.temperature() * 10.0) / 10.0);
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndObject();
    writer.EndObject();
    return buffer.GetString();
}
