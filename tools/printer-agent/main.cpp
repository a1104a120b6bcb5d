// Stand-in printer agent: speaks the agent link on the loopback port and simulates printers,
// so the whole print path can run without the maker's agent. "-g" (what the application
// passes) and any other argument are accepted and ignored.
#include <csignal>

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
    server.run();
    return 0;
}
