#include "printing/PrinterManager.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <csignal>

#include <SDL_log.h>

#include "core/OutsideJson.h"
#include "core/ResourceLocator.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "printing/FailureMessage.h"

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
    filesystem::path store = filesystem::path(futils::userDataFolder()) / "printerStore";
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
    // The printer chosen last time comes back: a custom printer at once, an agent printer when
    // the agent reports it.
    m_rememberedSelection = futils::loadFileString(selectedPrinterPath().c_str());
    if (m_printers.count(m_rememberedSelection) > 0)
        m_selectedPrinterKey = m_rememberedSelection;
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
    if (!self->m_pollStopping && self->pollEnabled)
        self->reqestUpdate();
    return interval;
}

void PrinterManager::stopPolling()
{
    pollEnabled = false;
    // A status step the timer thread began before the flag fell ends before this returns.
    std::lock_guard<std::mutex> wait(m_pollRunning);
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
    agentLost(packedReason("printEndAgentRestarted"));
    lastAgentLaunch = 0;
    startAgent();
}

bool PrinterManager::isAgentOpen() const
{
    return lastStatusReply >= std::time(nullptr) - kAgentSilenceLimit;
}

void PrinterManager::reapAgent()
{
    if (m_agent && !m_agent->running()) {
        m_agent.reset();
        agentLost(packedReason("printEndAgentEnded"));
    }
}

std::string PrinterManager::reasonForLog(const std::string& reason)
{
    // The log's own words for each reason: whoever reads the log reads English, whatever the
    // user's language.
    static const std::map<std::string, std::string> words {
        { "printEndAgentRestarted", "the printer agent stopped answering and was restarted" },
        { "printEndAgentEnded", "the printer agent closed" },
        { "printAgentNotRunning", "the printer agent is not running" },
        { "printEndPrinterError", "the printer reported an error" },
        { "printEndPrinterErrorNamed", "the printer reported an error: %1" },
        { "printEndDisconnected", "the printer was disconnected" },
        { "printEndEndedEarly", "the printer ended the print before it was finished" },
        { "printEndJobUnknown", "the printer agent no longer knows this print" },
        { "printSendTimedOut", "the printer agent did not answer in time" },
        { "printSendNoAnswer", "the printer agent does not respond" },
        { "printSendLinkFailed", "the connection to the printer agent failed (%1)" },
        { "printSendUnreadable", "the printer agent's answer could not be read" },
        { "printSendRefused", "the printer refused the print" },
        { "printSendRefusedNamed", "the printer refused the print: %1" },
    };
    std::string key;
    std::vector<std::string> args;
    unpackReason(reason, key, args);
    return failureMessage(key, args, "en", [](const std::string& k) {
        auto it = words.find(k);
        return it == words.end() ? std::string() : it->second;
    });
}

void PrinterManager::agentLost(const std::string& reason)
{
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        // A reply already on its way from the lost agent must not bring its printers back as
        // busy with the jobs ended here.
        m_agentLostAtPoll = m_pollNumber.load();
        std::vector<std::string> busyPrinters;
        {
            std::lock_guard<std::mutex> jobs(m_jobLock);
            for (auto& job : m_jobs) {
                // A send not yet answered ends on its own answer, which now fails too.
                if (job->state != PSAPrintJob::kPrinting || !job->sendAnswered)
                    continue;
                job->endReason = job->stopRequested ? "" : reason;
                job->state = job->stopRequested ? PSAPrintJob::kStopped : PSAPrintJob::kInterrupted;
                busyPrinters.push_back(job->printerKey);
                changed = true;
            }
        }
        // The printers those jobs ran on are out of reach until the agent reports them again.
        for (const std::string& key : busyPrinters) {
            auto it = m_printers.find(key);
            if (it != m_printers.end() && it->second.availability != PSAPrinter::kCustomPrinter) {
                it->second.printerstatus = "disconnected";
                m_lostWithAgent.insert(key);
            }
        }
    }
    if (changed) {
        SDL_Log("Print jobs end: %s", reasonForLog(reason).c_str());
        statusStamp = std::time(nullptr);
    }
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
        m_pollInFlight = ++m_pollNumber;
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
        mergeReply(reply, m_pollInFlight);
    else if (reply.command.empty())
        m_pollPending = false;
    // Nobody listens on the agent's port: the agent is gone, and with it every job it held.
    if (reply.command == "kovoprops" && reply.error.rfind("SDLNet_TCP_Open: ", 0) == 0)
        agentLost(packedReason("printAgentNotRunning"));
}

void PrinterManager::mergeStatusReply(const PSALink::PSALinkesponce& reply)
{
    // A reply handed in directly counts as the answer to a request made just now.
    mergeReply(reply, ++m_pollNumber);
}

void PrinterManager::mergeStatusReply(const PSALink::PSALinkesponce& reply, std::uint64_t askedAt)
{
    mergeReply(reply, askedAt);
}

void PrinterManager::mergeReply(const PSALink::PSALinkesponce& reply, std::uint64_t pollNumber)
{
    // Under the printer lock, so the agent's loss is handled wholly before or wholly after.
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    if (pollNumber <= m_agentLostAtPoll.load())
        return;
    std::time_t now = std::time(nullptr);
    lastStatusReply = now;
    bool changed = false;
    if (outsidejson::parse(m_pollReply, reply.response) && m_pollReply.IsObject()) {
        auto response = m_pollReply.FindMember("response");
        if (response != m_pollReply.MemberEnd() && response->value.IsObject()) {
            auto data = response->value.FindMember("data");
            if (data != response->value.MemberEnd() && data->value.IsObject()) {
                std::set<std::string> reported;
                for (auto& printer : data->value.GetObject()) {
                    if (!printer.value.IsObject())
                        continue;
                    mergePrinter(printer.name.GetString(), printer.value, changed, pollNumber);
                    reported.insert(kAgentKeyPrefix + std::string(printer.name.GetString()));
                }
                markUnreported(reported, changed, pollNumber);
            }
        }
    }
    if (changed || statusStamp < now - 30)
        statusStamp = now;
}

void PrinterManager::markUnreported(const std::set<std::string>& reported, bool& changed, std::uint64_t pollNumber)
{
    // A printer the agent no longer reports was unplugged or switched off: its card must not go
    // on offering Print as if it were ready. The record stays, so the printer comes back as it
    // was when the agent reports it again.
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    for (auto& [key, record] : m_printers) {
        if (key == kPlaceholderKey || key.rfind(kAgentKeyPrefix, 0) != 0 || reported.count(key) > 0
            || record.availability == PSAPrinter::kCustomPrinter)
            continue;
        // A running agent that does not report the printer says it is gone, however it was lost.
        m_lostWithAgent.erase(key);
        if (record.printerstatus == "disconnected")
            continue;
        record.printerstatus = "disconnected";
        settleJobs(key, record.printerstatus, record.jobuuid, "", pollNumber);
        SDL_Log("Printer %s is no longer reported by the agent", key.c_str());
        changed = true;
    }
}

void PrinterManager::mergePrinter(const std::string& id, const rapidjson::Value& properties, bool& changed,
                                  std::uint64_t pollNumber)
{
    std::string key = kAgentKeyPrefix + id;
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    m_printers.erase(kPlaceholderKey);
    if (m_printers.find(key) == m_printers.end()) {
        m_newestAgentPrinterKey = key;
        m_printers[key] = getEmptyTemplate("Kovo", id);
        noteListChange();
    }
    PSAPrinter& record = m_printers[key];
    m_statusPoll[key] = pollNumber;
    m_lostWithAgent.erase(key);
    std::string newStatus = stringMember(properties, "printerstatus");
    if (record.printerstatus == "stopping" && newStatus == "printing")
        newStatus = "stopping";
    const std::string jobuuid = stringMember(properties, "jobuuid");
    // A reply to a poll asked before the agent took a new job or G-code text still shows the
    // printer idle, as it was after the last print: the card keeps the "printing" it showed when
    // the work was sent, instead of calling the new work finished.
    if (record.printerstatus == "printing" && (newStatus == "finished" || newStatus == "ready")
        && jobSentAfterPoll(key, jobuuid, pollNumber))
        newStatus = "printing";
    std::string printTime = stringMember(properties, "PrintTime");
    std::string runTime = stringMember(properties, "RunTime");
    auto line = properties.FindMember("currentgcodeline");
    std::int32_t currentLine = line != properties.MemberEnd() && line->value.IsInt() ? line->value.GetInt() : 0;
    auto temp = properties.FindMember("extruder0temp");
    float temperature = temp != properties.MemberEnd() && temp->value.IsNumber()
        ? static_cast<float>(temp->value.GetDouble()) : 0.0f;
    std::string lasterror = stringMember(properties, "lasterror");

    if (newStatus != record.printerstatus) {
        record.printerstatus = newStatus;
        changed = true;
    }
    settleJobs(key, newStatus, jobuuid, lasterror, pollNumber);
    {
        // The last G-code text's end is taken as this reply shows it: a later reply that shows
        // the printer busy with a print must not make that text, or the work it named, run again.
        std::lock_guard<std::mutex> jobs(m_jobLock);
        auto text = m_gcodeSends.find(key);
        if (text != m_gcodeSends.end() && text->second.settled == SendEnd::Running)
            gcodeSendEndLocked(key, text->second.number);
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
    if (m_selectedPrinterKey == kPlaceholderKey || (!m_selectionChosen && key == m_rememberedSelection))
        m_selectedPrinterKey = key;
}

bool PrinterManager::jobSentAfterPoll(const std::string& key, const std::string& jobuuid, std::uint64_t pollNumber)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    settleGcodeSends();
    auto text = m_gcodeSends.find(key);
    if (text != m_gcodeSends.end() && !text->second.failed
        && (!text->second.answered || pollNumber <= text->second.takenAtPoll))
        return true;
    for (const auto& job : m_jobs)
        if (job->state == PSAPrintJob::kPrinting && job->printerKey == key && job->id != jobuuid
            && (!job->sendAnswered || pollNumber <= job->answeredAtPoll))
            return true;
    return false;
}

void PrinterManager::settleJobs(const std::string& key, const std::string& status, const std::string& jobuuid,
                                const std::string& lasterror, std::uint64_t pollNumber)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    for (auto& job : m_jobs) {
        if (job->state != PSAPrintJob::kPrinting)
            continue;
        std::uint32_t end = 0;
        std::string reason;
        if (job->id == jobuuid) {
            // The printer names the job: its status word tells how the job stands. A short job
            // can start and end between two polls, so "finished" counts even if it was never
            // seen printing.
            if (status == "finished") {
                end = PSAPrintJob::kFinished;
            } else if (status == "error") {
                end = PSAPrintJob::kInterrupted;
                // The printer's own words go on as it wrote them; a tab would split the reason.
                std::string words = lasterror;
                std::replace(words.begin(), words.end(), '\t', ' ');
                reason = words.empty() ? packedReason("printEndPrinterError")
                                       : packedReason("printEndPrinterErrorNamed", { words });
            } else if (status == "disconnected") {
                end = PSAPrintJob::kInterrupted;
                reason = packedReason("printEndDisconnected");
            } else if (status == "ready") {
                end = job->stopRequested ? PSAPrintJob::kStopped : PSAPrintJob::kInterrupted;
                reason = job->stopRequested ? "" : packedReason("printEndEndedEarly");
            }
        } else if (job->printerKey == key && job->sendAnswered && pollNumber > job->answeredAtPoll) {
            // Asked after the agent took the job, the printer reports another job or none: the
            // agent no longer knows it (it was restarted, or dropped the job).
            end = job->stopRequested ? PSAPrintJob::kStopped : PSAPrintJob::kInterrupted;
            if (!job->stopRequested)
                reason = packedReason("printEndJobUnknown");
        }
        if (end == 0)
            continue;
        job->endReason = reason;
        job->state = end;
        SDL_Log("Print job %s on %s: %s%s%s", job->id.c_str(), key.c_str(), job->getCurrentStateMessage().c_str(),
                reason.empty() ? "" : ", ", reasonForLog(reason).c_str());
    }
}

bool PrinterManager::printerLostWithAgent(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    return m_lostWithAgent.count(key) > 0;
}

std::string PrinterManager::getSelectedPrinterKey()
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    return m_selectedPrinterKey;
}

void PrinterManager::setSelectedPrinterKey(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    if (key == m_selectedPrinterKey)
        return;
    m_selectedPrinterKey = key;
    m_selectionChosen = true;
    if (key == kPlaceholderKey || key == m_rememberedSelection)
        return;
    // Written when chosen, so a run that ends without its clean-up keeps the choice.
    m_rememberedSelection = key;
    futils::makeDirectory(filesystem::path(m_printerStorePath).parent_path().str('/'));
    std::string text = key;
    if (!futils::saveFileString(selectedPrinterPath().c_str(), text))
        SDL_Log("The chosen printer could not be written to %s", selectedPrinterPath().c_str());
}

std::string PrinterManager::selectedPrinterPath() const
{
    return (filesystem::path(m_printerStorePath).parent_path() / "selectedPrinter").str('/');
}
