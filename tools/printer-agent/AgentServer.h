#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "tools/printer-agent/AgentControl.h"
#include "tools/printer-agent/SimulatedPrinter.h"

// Listens on the agent port, answers one request per connection (each on its own thread)
// and runs the printer simulation. All printer and control state sits under one lock.
class AgentServer {
public:
    AgentServer();

    // Binds 127.0.0.1:port. False when the port is taken (another agent serves it).
    bool listen(std::uint16_t port);
    // Serves until told to quit when done, or until no request came for the idle time.
    void run();

private:
    void serveConnection(int fd);
    // Re-reads the control file and applies the printer changes it brings; under m_lock.
    void applyControl();
    // Returns once the control file no longer holds requests of the command (or the agent stops).
    void waitWhileHeld(const std::string& command);
    std::string handleRequest(const std::string& payload, std::string& command);
    std::string reply(const std::string& command, const char* status, const std::string& data);
    std::string printerProperties();
    std::string runCommand(const std::string& command, const std::string& jobuuid,
                           const std::string& data, const std::string& kovoid, bool& known);
    void writeReply(int fd, const std::string& payload, const FaultSettings& faults);
    void logRequest(const std::string& payload);
    // Keeps a copy of the G-code a printer took with a job (T3D_AGENT_RECEIVED).
    void keepReceived(const std::string& kovoid, const std::string& jobuuid, const std::string& folder);
    void simulate(double seconds);
    bool shouldExit();

    using Clock = std::chrono::steady_clock;

    int m_listenFd = -1;
    std::mutex m_lock;
    AgentControl m_control;
    std::map<std::string, SimulatedPrinter> m_printers;
    bool m_quitWhenDone = false;
    Clock::time_point m_lastRequest = Clock::now();
    std::atomic<int> m_openConnections { 0 };
    std::atomic<bool> m_stopping { false };
};
