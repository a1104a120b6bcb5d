#pragma once

#include <string>
#include <vector>

// One simulated printer: runs G-code lines at a set pace, heats the nozzle along a ramp and
// reports the status members the application reads.
class SimulatedPrinter {
public:
    static constexpr const char* kNullJob = "00000000-0000-0000-0000-000000000000";

    SimulatedPrinter() = default;
    SimulatedPrinter(std::string id, std::string status);

    // Commands; each returns an empty text when accepted, else why it was refused.
    std::string startJob(const std::string& jobuuid, const std::string& folder);
    std::string runLines(const std::string& text);
    std::string pause();
    std::string resume();
    void stop();
    void clear();

    // Advances the simulation by seconds of wall time at the given speed factor.
    void advance(double seconds, double speed);

    bool busy() const { return m_status == "printing" || m_status == "paused"; }
    // A status or reading set from outside holds until the next command moves the printer.
    void setStatus(const std::string& status)
    {
        m_status = status;
        m_held = true;
    }
    void setLastError(const std::string& text) { m_lastError = text; }
    void setTemperature(double celsius)
    {
        m_temperature = celsius;
        m_held = true;
    }
    void setJob(const std::string& jobuuid) { m_jobuuid = jobuuid; }

    const std::string& id() const { return m_id; }
    const std::string& status() const { return m_status; }
    const std::string& jobuuid() const { return m_jobuuid; }
    const std::string& lastError() const { return m_lastError; }
    int currentLine() const { return static_cast<int>(m_next); }
    double temperature() const { return m_temperature; }
    std::string printTimeText() const;
    std::string runTimeText() const;

private:
    bool acceptsWork(std::string& refusal) const;
    void begin(std::vector<std::string> lines, bool isJob);
    // Runs one line; false while an M109 still waits for its temperature.
    bool execute(const std::string& line);
    void finishRun();

    std::string m_id;
    std::string m_status = "ready";
    std::string m_jobuuid = kNullJob;
    std::string m_lastError;
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
    bool m_isJob = false;
    double m_lineBudget = 0;
    double m_temperature = 25.0;
    double m_target = 0.0;
    double m_printSeconds = 0;
    double m_runSeconds = 0;
    bool m_held = false;
};
