#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <SDL_net.h>

#include "platform/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace printingtest {

// SDL_net is set up once by the application's start-up; tests do the same per process.
struct NetSession {
    NetSession()
    {
        SDL_Init(SDL_INIT_TIMER);
        SDLNet_Init();
    }
    ~NetSession()
    {
        SDLNet_Quit();
        SDL_Quit();
    }
};

// A port nobody listens on, so tests run side by side. The port stays reserved for the rest of the
// test program's run: bound, never listening, its address reusable. An agent that binds it on
// purpose (with SO_REUSEADDR, as agents do) still can, while the system never hands it to another
// program asking for any free port, as it may once a port is let go.
inline int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// A socket listening on the loopback port, as an agent's; `listening` says whether it could.
inline int listenOnLoopback(int port, int backlog, bool& listening)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, backlog) == 0;
    return fd;
}

// An agent that has stopped answering: the port takes connections and never replies, so a status
// request times out instead of being refused (a refused connection means the agent is gone and
// its jobs with it).
class SilentAgentPort {
public:
    explicit SilentAgentPort(int port) { m_fd = listenOnLoopback(port, 128, m_listening); }
    ~SilentAgentPort() { ::close(m_fd); }
    SilentAgentPort(const SilentAgentPort&) = delete;
    SilentAgentPort& operator=(const SilentAgentPort&) = delete;
    bool listening() const { return m_listening; }

private:
    int m_fd { -1 };
    bool m_listening { false };
};

inline bool portAnswers(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Polls done() until it holds or the time is up. Tests run beside others on a loaded machine,
// so callers give generous limits: only a failing test waits them out.
inline bool waitFor(const std::function<bool()>& done, int seconds)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::string agentProgram() { return t3dtest::binaryDir() + "/resources/Halvo/Halvo"; }

// The environment of a stand-in agent on a private port with a request log and a control
// file; start() runs one, and any agent the code under test launches inherits the same.
class AgentEnvironment {
public:
    explicit AgentEnvironment(const std::string& printers = "KV0001=ready")
        : m_port(freePort())
    {
        m_env.set("T3D_AGENT_PORT", std::to_string(m_port));
        m_env.set("T3D_AGENT_PRINTERS", printers);
        m_env.set("T3D_AGENT_LOG", m_dir.file("requests.log"));
        m_env.set("T3D_AGENT_CONTROL", m_dir.file("control.json"));
        m_env.set("T3D_AGENT_IDLE_EXIT", "20");
        m_env.set("T3D_AGENT_SPEED", "200");
        std::filesystem::create_directories(m_dir.file("received"));
        m_env.set("T3D_AGENT_RECEIVED", m_dir.file("received"));
    }
    ~AgentEnvironment() { stop(); }

    void set(const std::string& name, const std::string& value) { m_env.set(name, value); }

    bool start()
    {
        if (!m_agent.start(agentProgram(), { "-g" }, false))
            return false;
        return waitUntilListening();
    }

    // Listening once its port answers. On a loaded machine the agent, a process of its own, may
    // take many seconds to get there; one that has ended never will.
    bool waitUntilListening()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!portAnswers(m_port)) {
            if (!m_agent.running() || std::chrono::steady_clock::now() > limit)
                return portAnswers(m_port);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    void stop()
    {
        if (m_agent.running()) {
            ::kill(m_agent.pid(), SIGTERM);
            m_agent.wait();
        }
    }

    // Replaces the control file the agent reads before each request. The new file is renamed into
    // place: a request that read it half written would keep the old settings until the next one,
    // and a simulation sped up for the last step could finish the next print meanwhile.
    void control(const std::string& json)
    {
        const std::string written = m_dir.write("control.json.new", json);
        std::rename(written.c_str(), m_dir.file("control.json").c_str());
    }

    // How many status requests came after the first request starting with prefix (-1 while
    // none has). The poll merges a reply before it sends the next request, so n such requests
    // mean the manager has merged n - 1 replies the agent gave after that request.
    int statusRequestsAfter(const std::string& prefix) const
    {
        auto lines = requests();
        auto first = std::find_if(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        if (first == lines.end())
            return -1;
        return static_cast<int>(std::count(first, lines.end(), std::string(R"({"command":"kovoprops"})")));
    }

    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::string text = t3dtest::TempDir::read(m_dir.file("requests.log"));
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // The G-code a printer took with a job, as it read it; empty while it has taken no such job.
    std::string receivedGcode(const std::string& printerId, const std::string& jobId) const
    {
        return t3dtest::TempDir::read(m_dir.file("received/" + printerId + "-" + jobId + ".gcode"));
    }

    int port() const { return m_port; }
    platform::ChildProcess& process() { return m_agent; }
    const t3dtest::TempDir& dir() const { return m_dir; }

private:
    int m_port;
    t3dtest::TempDir m_dir;
    t3dtest::ScopedEnv m_env;
    platform::ChildProcess m_agent;
};

// Without an agent of the test's own, the printing service talks to a port nobody listens on,
// so no agent of another run (or of the developer's desktop) feeds it printers. A port the
// environment already names is kept.
struct PrivateAgentPort {
    PrivateAgentPort()
    {
        if (!std::getenv("T3D_AGENT_PORT"))
            env.set("T3D_AGENT_PORT", std::to_string(freePort()));
    }
    t3dtest::ScopedEnv env;
};

}  // namespace printingtest
