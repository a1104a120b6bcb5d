// Stand-in printer agent: speaks the agent link on the loopback port and simulates printers,
// so the whole print path can run without the maker's agent. "-g" (what the application
// passes) and any other argument are accepted and ignored.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "printing/AgentFrame.h"
#include "tools/printer-agent/AgentServer.h"

int main(int, char**)
{
    std::signal(SIGPIPE, SIG_IGN);
    AgentServer server;
    // A port already in use means another agent serves it; the application relaunches us
    // whenever replies are missing, so leaving quietly is the expected outcome.
    if (!server.listen(agentframe::agentPort()))
        return 0;
    // Tests that must end this very agent (a crash mid-print) find its process id here.
    if (const char* pidFile = std::getenv("T3D_AGENT_PIDFILE")) {
        if (std::FILE* file = std::fopen(pidFile, "w")) {
            std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
            std::fclose(file);
        }
    }
    server.run();
    return 0;
}
