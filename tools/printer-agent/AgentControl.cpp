/*
 * Holds the settings that steer the printer agent: start printers, speed, faults, delay, paths and
 * idle exit. The constructor takes them from T3D_AGENT_* environment variables. After that,
 * refresh() rereads an optional JSON control file, lays its faults, delay and speed over the
 * current settings and returns the printer changes for the caller to apply. The environment's
 * faults are kept apart as the base for each new version of the file.
 */
#include "tools/printer-agent/AgentControl.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

namespace {

std::string env(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// Splits a list such as "A=busy,,B" into A with "busy" and B with "ready". Empty items are
// skipped, and only the first '=' separates, so a status may contain another.
std::vector<std::pair<std::string, std::string>> parsePrinters(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> printers;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty())
            continue;
        auto equals = item.find('=');
        if (equals == std::string::npos)
            printers.emplace_back(item, "ready");
        else
            printers.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    }
    return printers;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// found tells a missing or non-string member from one that holds an empty string; both return
// empty text.
std::string stringMember(const rapidjson::Value& object, const char* name, bool& found)
{
    auto it = object.FindMember(name);
    found = it != object.MemberEnd() && it->value.IsString();
    return found ? it->value.GetString() : std::string();
}

}  // namespace

AgentControl::AgentControl()
{
    m_startPrinters = parsePrinters(env("T3D_AGENT_PRINTERS", "KV0001=ready"));
    // atof gives 0 for text that is no number, so the lower bound keeps the speed above zero.
    m_speed = std::max(0.001, std::atof(env("T3D_AGENT_SPEED", "1").c_str()));
    m_envFaults.fault = env("T3D_AGENT_FAULT");
    m_envFaults.command = env("T3D_AGENT_FAULT_COMMAND");
    if (!env("T3D_AGENT_DELAY_MS").empty())
        m_envFaults.delayMs = std::atoi(env("T3D_AGENT_DELAY_MS").c_str());
    m_faults = m_envFaults;
    m_logPath = env("T3D_AGENT_LOG");
    m_receivedFolder = env("T3D_AGENT_RECEIVED");
    m_controlPath = env("T3D_AGENT_CONTROL");
    if (!env("T3D_AGENT_IDLE_EXIT").empty())
        m_idleExitSeconds = std::max(1, std::atoi(env("T3D_AGENT_IDLE_EXIT").c_str()));
}

// Returns changes only when the file's text differs from the last one read, so each version is
// handed out once.
std::vector<PrinterOverride> AgentControl::refresh()
{
    std::vector<PrinterOverride> overrides;
    if (m_controlPath.empty())
        return overrides;
    std::string text = readFile(m_controlPath);
    if (text == m_controlText)
        return overrides;
    m_controlText = text;
    rapidjson::Document doc;
    if (doc.Parse(text.c_str()).HasParseError() || !doc.IsObject())
        return overrides;  // a half-written file: the next request reads it again

    bool found = false;
    // Starting again from the environment's values means a fault dropped from the file does not
    // linger.
    m_faults = m_envFaults;
    std::string fault = stringMember(doc, "fault", found);
    if (found)
        m_faults.fault = fault;
    std::string command = stringMember(doc, "faultCommand", found);
    if (found)
        m_faults.command = command;
    // Set without asking found: leaving the member out ends the hold.
    m_holdCommand = stringMember(doc, "holdCommand", found);
    if (doc.HasMember("delayMs") && doc["delayMs"].IsInt())
        m_faults.delayMs = doc["delayMs"].GetInt();
    if (doc.HasMember("speed") && doc["speed"].IsNumber())
        m_speed = std::max(0.001, doc["speed"].GetDouble());
    if (doc.HasMember("printers") && doc["printers"].IsObject()) {
        for (auto& member : doc["printers"].GetObject()) {
            if (!member.value.IsObject())
                continue;
            PrinterOverride change;
            change.id = member.name.GetString();
            // Each has-flag records whether the file named the value, so "lasterror":"" is a
            // change to empty text while a missing member is no change.
            change.status = stringMember(member.value, "printerstatus", change.hasStatus);
            change.lasterror = stringMember(member.value, "lasterror", change.hasError);
            change.jobuuid = stringMember(member.value, "jobuuid", change.hasJob);
            auto temperature = member.value.FindMember("extruder0temp");
            change.hasTemperature = temperature != member.value.MemberEnd() && temperature->value.IsNumber();
            if (change.hasTemperature)
                change.temperature = temperature->value.GetDouble();
            auto removed = member.value.FindMember("removed");
            // Only a literal true removes the printer; 1 or "true" does not.
            change.removed = removed != member.value.MemberEnd() && removed->value.IsBool() && removed->value.GetBool();
            overrides.push_back(change);
        }
    }
    return overrides;
}
