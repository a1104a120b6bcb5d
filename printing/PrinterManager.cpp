#include "printing/PrinterManager.h"

#include <cmath>
#include <csignal>

#include <SDL_log.h>

#include "core/OutsideJson.h"
#include "core/ResourceLocator.h"
#include "core/filesystem.h"
#include "core/futils.h"

namespace {

constexpr Uint32 kPollIntervalMs = 500;
constexpr std::time_t kAgentSilenceLimit = 10;
constexpr std::time_t kRelaunchSpacing = 5;
// Status requests in a row that ran out of time before a live agent counts as hung.
constexpr int kMissedPollLimit = 3;

std::string stringMember(const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

}  // namespace

PrinterManager::PrinterManager()
{
    // Where the printer store and the predefined printers live.
    filesystem::path store = filesystem::path(futils::getAppDataPath(false)) / "Corvantis"
        / "Tarnivelle 3D" / "printerStore";
    m_printerStorePath = store.str('/');
    m_predefinedPrintersPath
        = filesystem::path(resources::getFullPath("PreDefinedPrinters")).str('/');

    // The user's printers, then the models offered when adding one.
    loadPrinterStore();
    loadPredefinedData();

    // The placeholder stands in until the agent reports a printer.
    m_printers[kPlaceholderKey] = getEmptyTemplate("Kovo", "Disconnected");
    m_selectedPrinterKey = kPlaceholderKey;
    m_newestAgentPrinterKey = kPlaceholderKey;
    m_pollSlot = 0;

    // Printers are polled on a timer; the agent is checked at once.
    m_pollTimer = SDL_AddTimer(kPollIntervalMs, reqestUpdateTimerCallback, this);
    nextAgentCheck = std::time(nullptr);
}

PrinterManager::~PrinterManager()
{
    m_pollStopping = true;
    if (m_pollTimer)
        SDL_RemoveTimer(m_pollTimer);
    // Waits for a poll step that is already running on the timer thread.
    std::lock_guard<std::mutex> wait(m_pollRunning);
    savePrinterStore();
}

Uint32 PrinterManager::reqestUpdateTimerCallback(Uint32 interval, void* manager)
{
    auto* self = static_cast<PrinterManager*>(manager);
    if (self->m_pollStopping)
        return 0;
    std::lock_guard<std::mutex> running(self->m_pollRunning);
    if (!self->m_pollStopping)
        self->reqestUpdate();
    return interval;
}

void PrinterManager::Poll()
{
    if (!pollEnabled)
        return;
    jobTick();
    std::time_t now = std::time(nullptr);
    if (now < nextAgentCheck)
        return;
    reapAgent();
    endHungAgent();
    if (!isAgentOpen())
        startAgent();
    nextAgentCheck = now + 1;
}

void PrinterManager::endHungAgent()
{
    if (m_missedPolls < kMissedPollLimit || !m_agent || !m_agent->running())
        return;
    // The agent lives but has not answered for several polls. Ending it also drops what it
    // holds: commands that timed out here must not be carried out once it resumes.
    SDL_Log("The printer agent (process %d) has not answered %d status requests; it is ended and started again",
            static_cast<int>(m_agent->pid()), m_missedPolls.load());
    m_agent->signal(SIGKILL);
    m_agent->wait();
    m_agent.reset();
    m_missedPolls = 0;
    lastAgentLaunch = 0;
    startAgent();
}

bool PrinterManager::isAgentOpen() const
{
    return lastStatusReply >= std::time(nullptr) - kAgentSilenceLimit;
}

void PrinterManager::reapAgent()
{
    if (m_agent && !m_agent->running())
        m_agent.reset();
}

void PrinterManager::startAgent()
{
    std::time_t now = std::time(nullptr);
    if (lastAgentLaunch >= now - kRelaunchSpacing)
        return;
    // An agent we launched that still runs is only slow to answer; a second one would find
    // the port taken anyway.
    reapAgent();
    if (m_agent)
        return;
    std::string path = resources::getFullPath(kAgentResource);
    lastAgentLaunch = now;
    auto agent = std::make_unique<platform::ChildProcess>();
    if (!agent->start(path, { "-g" }, false)) {
        SDL_Log("Exception occurred %s: %s", path.c_str(), agent->error().c_str());
        return;
    }
    m_agent = std::move(agent);
}

int PrinterManager::closeAgent()
{
    PSALink::PSALinkCommand quit;
    quit.command = "quitwhendone";
    return m_link.queCommand(quit);
}

void PrinterManager::reqestUpdate()
{
    // Send a request, collect it on the next step, and find the slot drained on the third.
    if (!m_pollPending) {
        PSALink::PSALinkCommand status;
        status.command = "kovoprops";
        m_pollSlot = m_link.queCommandWithAndReuse(status, 0);
        m_pollPending = true;
        return;
    }
    // A request still under way is looked at again on the next step, never waited for.
    PSALink::PSALinkesponce reply = m_link.getResponce(0);
    if (reply.pending)
        return;
    if (reply.command == "kovoprops") {
        if (reply.timedOut)
            ++m_missedPolls;
        else if (reply.error.empty())
            m_missedPolls = 0;
    }
    if (reply.command == "kovoprops" && reply.error.empty())
        mergeStatusReply(reply);
    else if (reply.command.empty())
        m_pollPending = false;
}

void PrinterManager::mergeStatusReply(const PSALink::PSALinkesponce& reply)
{
    std::time_t now = std::time(nullptr);
    lastStatusReply = now;
    bool changed = false;
    if (outsidejson::parse(m_pollReply, reply.response) && m_pollReply.IsObject()) {
        auto response = m_pollReply.FindMember("response");
        if (response != m_pollReply.MemberEnd() && response->value.IsObject()) {
            auto data = response->value.FindMember("data");
            if (data != response->value.MemberEnd() && data->value.IsObject()) {
                for (auto& printer : data->value.GetObject()) {
                    if (printer.value.IsObject())
                        mergePrinter(printer.name.GetString(), printer.value, changed);
                }
            }
        }
    }
    if (changed || statusStamp < now - 30)
        statusStamp = now;
}

void PrinterManager::mergePrinter(const std::string& id, const rapidjson::Value& properties, bool& changed)
{
    std::string key = "Kovo-" + id;
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    m_printers.erase(kPlaceholderKey);
    if (m_printers.find(key) == m_printers.end()) {
        m_newestAgentPrinterKey = key;
        m_printers[key] = getEmptyTemplate("Kovo", id);
        listChangeStamp = std::time(nullptr);
    }
    PSAPrinter& record = m_printers[key];
    std::string newStatus = stringMember(properties, "printerstatus");
    if (record.printerstatus == "stopping" && newStatus == "printing")
        newStatus = "stopping";
    std::string printTime = stringMember(properties, "PrintTime");
    std::string runTime = stringMember(properties, "RunTime");
    auto line = properties.FindMember("currentgcodeline");
    std::int32_t currentLine = line != properties.MemberEnd() && line->value.IsInt() ? line->value.GetInt() : 0;
    auto temp = properties.FindMember("extruder0temp");
    float temperature = temp != properties.MemberEnd() && temp->value.IsNumber()
        ? static_cast<float>(temp->value.GetDouble()) : 0.0f;
    std::string jobuuid = stringMember(properties, "jobuuid");
    std::string lasterror = stringMember(properties, "lasterror");

    if (newStatus != record.printerstatus) {
        // An agent that stops at once reports "ready" straight after "printing"; the
        // record's own "stopping" then tells that the stop ended the job.
        bool wasStopping = record.printerstatus == "stopping" || m_lastStatusWord == "stopping";
        record.printerstatus = newStatus;
        changed = true;
        bool endsJob = newStatus == "finished" || newStatus == "error" || newStatus == "disconnected"
            || (wasStopping && newStatus == "ready");
        // The job the printer reports, else the one it was last seen with: a short job can
        // start and end between two polls, before the record ever held its id.
        const std::string endedJob = !jobuuid.empty() && jobuuid != kNullJobId ? jobuuid : record.jobuuid;
        if (endedJob != kNullJobId && endsJob)
            setPrintJobState(endedJob, PSAPrintJob::kFinished);
    }
    m_lastStatusWord = newStatus;
    auto update = [&changed](auto& field, const auto& value) {
        if (!(field == value)) {
            field = value;
            changed = true;
        }
    };
    update(record.PrintTime, printTime);
    update(record.RunTime, runTime);
    update(record.currentgcodeline, currentLine);
    update(record.extruder0temp, temperature);
    update(record.jobuuid, jobuuid);
    update(record.lasterror, lasterror);
    record.availability = record.lasterror.empty() ? PSAPrinter::kAgentPrinter : PSAPrinter::kUnavailable;
    if (m_selectedPrinterKey == kPlaceholderKey)
        m_selectedPrinterKey = key;
}

std::string PrinterManager::getSelectedPrinterKey()
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    return m_selectedPrinterKey;
}

void PrinterManager::setSelectedPrinterKey(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    m_selectedPrinterKey = key;
}
