#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// What tests can make the stand-in agent do, from the environment and an optional control
// file (JSON) that is read again whenever it changes:
//   T3D_AGENT_PORT       port to listen on (default 53151)
//   T3D_AGENT_PRINTERS   "ID=status,ID=status" printers at start (default "KV0001=ready")
//   T3D_AGENT_SPEED      speed factor of the simulation (default 1)
//   T3D_AGENT_FAULT      badmagic | nonjson | split2 | split3 | delay | hang | close | hugelen
//   T3D_AGENT_FAULT_COMMAND  only requests with this command get the fault
//   T3D_AGENT_DELAY_MS   pause of the "delay" fault and between the pieces of split replies
//   T3D_AGENT_LOG        every request payload is appended to this file as one line
//   T3D_AGENT_IDLE_EXIT  seconds without a request after which the agent exits (default 30)
//   T3D_AGENT_PIDFILE    the agent that took the port writes its process id here
//   T3D_AGENT_RECEIVED   folder: the G-code of every job a printer takes is kept there, as
//                        the printer read it, under "<printer id>-<job id>.gcode"
//   T3D_AGENT_CONTROL    control file: {"fault":..,"faultCommand":..,"delayMs":..,"speed":..,
//                        "printers":{"ID":{"printerstatus":..,"lasterror":..,"extruder0temp":..,
//                                          "jobuuid":..,"removed":true}}}
//                        A printer named there that the agent lacks is added, so a test can
//                        connect printers at run time; "removed" takes it away again, and a
//                        later entry without it brings it back.
//                        "holdCommand": requests of this command are logged but not carried out
//                        (nor answered) while the file names it, so status requests answered
//                        meanwhile still show the printers as they were before the command.
struct PrinterOverride {
    std::string id;
    bool hasStatus = false;
    std::string status;
    bool hasError = false;
    std::string lasterror;
    bool hasTemperature = false;
    double temperature = 0;
    bool hasJob = false;
    std::string jobuuid;
    bool removed = false;
};

struct FaultSettings {
    std::string fault;
    std::string command;
    int delayMs = 150;
};

class AgentControl {
public:
    AgentControl();

    const std::vector<std::pair<std::string, std::string>>& startPrinters() const
    {
        return m_startPrinters;
    }
    double speed() const { return m_speed; }
    const FaultSettings& faults() const { return m_faults; }
    const std::string& logPath() const { return m_logPath; }
    const std::string& receivedFolder() const { return m_receivedFolder; }
    const std::string& holdCommand() const { return m_holdCommand; }
    int idleExitSeconds() const { return m_idleExitSeconds; }

    // Re-reads the control file when it changed; returns the printer overrides it brings
    // (empty when nothing changed).
    std::vector<PrinterOverride> refresh();

private:
    std::vector<std::pair<std::string, std::string>> m_startPrinters;
    double m_speed = 1.0;
    FaultSettings m_faults;
    FaultSettings m_envFaults;
    std::string m_logPath;
    std::string m_receivedFolder;
    std::string m_controlPath;
    std::string m_controlText;
    std::string m_holdCommand;
    int m_idleExitSeconds = 30;
};
