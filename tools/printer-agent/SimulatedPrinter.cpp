/*
 * Simulates a printer as a small state machine driven by its status text. Commands load lines or
 * change the status, and repeated advance() calls then move the nozzle temperature and run lines
 * from a time budget until none are left. A status or temperature set from outside freezes all of
 * that except the run time until a command releases it. There is no locking here, so the caller
 * must serialise access.
 */
#include "tools/printer-agent/SimulatedPrinter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "printing/JobFiles.h"

namespace {

constexpr double kAmbient = 25.0;
constexpr double kLinesPerSecond = 100.0;
// Heating from 25 to 210 degrees takes 37 s at speed 1.
constexpr double kDegreesPerSecond = 5.0;

std::string clockText(double seconds)
{
    // Fractions are cut off, not rounded: 3725.9 seconds gives "1:02:05".
    long total = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, (total / 60) % 60, total % 60);
    return text;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The value after letter S in a command such as "M104 S210"; -1 when there is none.
double sValue(const std::string& code)
{
    for (std::size_t i = 0; i < code.size(); ++i) {
        // The letter counts only at the start or after a space: "M104 S210" gives 210, "M104S210"
        // gives -1.
        if ((code[i] == 'S' || code[i] == 's') && (i == 0 || code[i - 1] == ' '))
            return std::atof(code.c_str() + i + 1);
    }
    return -1;
}

}  // namespace

SimulatedPrinter::SimulatedPrinter(std::string id, std::string status)
    : m_id(std::move(id)), m_status(std::move(status))
{
}

// The refusal text must come in empty, since the result is read from it. Statuses such as "error"
// and "finished" do accept new work.
bool SimulatedPrinter::acceptsWork(std::string& refusal) const
{
    if (m_status == "disconnected")
        refusal = "printer is disconnected";
    else if (busy())
        refusal = "printer is busy";
    return refusal.empty();
}

std::string SimulatedPrinter::startJob(const std::string& jobuuid, const std::string& folder)
{
    std::string refusal;
    if (!acceptsWork(refusal))
        return refusal;
    std::string path = jobfiles::gcodePath(folder, jobuuid);
    std::ifstream in(path, std::ios::binary);
    // Set before the file is checked, so a failed open is reported against the new job. That case
    // counts as accepted and shows up in the status instead of a refusal.
    m_jobuuid = jobuuid;
    if (!in) {
        m_status = "error";
        m_lastError = "cannot open " + path;
        return "";
    }
    std::stringstream text;
    text << in.rdbuf();
    begin(splitLines(text.str()), true);
    return "";
}

std::string SimulatedPrinter::runLines(const std::string& text)
{
    std::string refusal;
    if (!acceptsWork(refusal))
        return refusal;
    begin(splitLines(text), false);
    return "";
}

// Temperature, target and run time carry over, so a run that follows another starts with a warm
// nozzle.
void SimulatedPrinter::begin(std::vector<std::string> lines, bool isJob)
{
    m_held = false;
    m_lines = std::move(lines);
    m_next = 0;
    m_lineBudget = 0;
    m_isJob = isJob;
    m_printSeconds = 0;
    m_lastError.clear();
    m_status = "printing";
}

// Lines and position are kept for resume(); the target stays too, so the nozzle keeps its heat
// during the pause.
std::string SimulatedPrinter::pause()
{
    if (m_status != "printing")
        return "printer is not printing";
    m_held = false;
    m_status = "paused";
    return "";
}

std::string SimulatedPrinter::resume()
{
    if (m_status != "paused")
        return "printer is not paused";
    m_held = false;
    m_status = "printing";
    return "";
}

void SimulatedPrinter::stop()
{
    // The job id stays so the application can tell which job the stop ended.
    m_held = false;
    m_lines.clear();
    m_next = 0;
    // No target makes advance() cool the nozzle down to ambient.
    m_target = 0;
    if (m_status != "disconnected")
        m_status = "ready";
}

void SimulatedPrinter::clear()
{
    stop();
    m_jobuuid = kNullJob;
    m_lastError.clear();
}

bool SimulatedPrinter::execute(const std::string& line)
{
    std::string code = line.substr(0, line.find(';'));
    std::string word;
    std::stringstream(code) >> word;
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (word == "M104" || word == "M109") {
        double target = sValue(code);
        if (target >= 0)
            m_target = target;
        // Waits until within one degree of the target. The line is run again at each advance(),
        // which merely sets the same target. "M109 S0" does not wait for cooling.
        if (word == "M109" && m_target > 0 && std::fabs(m_temperature - m_target) > 1.0)
            return false;
    }
    return true;
}

void SimulatedPrinter::advance(double seconds, double speed)
{
    m_runSeconds += m_held ? seconds : 0.0;
    if (m_held)
        return;
    double goal = m_target > 0 ? m_target : kAmbient;
    double step = kDegreesPerSecond * speed * seconds;
    // Clamped at the goal, so a large step cannot overshoot.
    if (m_temperature < goal)
        m_temperature = std::min(goal, m_temperature + step);
    else
        m_temperature = std::max(goal, m_temperature - step);
    m_runSeconds += seconds;

    if (m_status != "printing")
        return;
    m_printSeconds += seconds;
    // At speed 2, a quarter of a second adds 50 lines. Fractions stay in the budget for the next
    // call.
    m_lineBudget += kLinesPerSecond * speed * seconds;
    while (m_lineBudget >= 1.0 && m_next < m_lines.size()) {
        if (!execute(m_lines[m_next])) {
            m_lineBudget = 1.0;  // waiting for the nozzle must not bank lines for later
            return;
        }
        ++m_next;
        m_lineBudget -= 1.0;
    }
    // A run without lines also ends here, on its first advance().
    if (m_next >= m_lines.size())
        finishRun();
}

// m_next is left alone, so currentLine() still reports how many lines were run.
void SimulatedPrinter::finishRun()
{
    m_status = m_isJob ? "finished" : "ready";
    m_lines.clear();
    m_lineBudget = 0;
}

std::string SimulatedPrinter::printTimeText() const { return clockText(m_printSeconds); }

std::string SimulatedPrinter::runTimeText() const { return clockText(m_runSeconds); }
