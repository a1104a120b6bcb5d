#include "printing/PrinterManager.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

#include <SDL_log.h>
#include <rapidjson/document.h>

#include "core/OutsideJson.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "printing/FailureMessage.h"

namespace {

PSALink::PSALinkesponce emptyReply()
{
    PSALink::PSALinkesponce reply;
    reply.response = "{}";
    return reply;
}

void removeFilesOf(const PSAPrintJob& job)
{
    // A job sent to a printer keeps its G-code for the printer's sake; any other job's files,
    // named after its id, are wanted by nobody once it is gone: they go with it, not at the quit.
    if (!job.printerKey.empty() || job.id.empty())
        return;
    const std::string stl = jobfiles::stlPath(job.folder, job.id);
    for (const std::string& path : { stl, jobfiles::settingsBeside(stl), jobfiles::gcodeBeside(stl),
                                     jobfiles::gcodeBeside(stl) + ".part" })
        ::unlink(path.c_str());
}

}  // namespace

std::string PrinterManager::jobFolder() const
{
    filesystem::path folder = filesystem::path(futils::userDataFolder()) / "temp gcode files";
    return folder.str('/');
}

int PrinterManager::createPrintJob(std::string settingsText)
{
    auto job = std::make_shared<PSAPrintJob>(jobFolder(), std::move(settingsText), generate_id());
    // The beds are made for the chosen printer: the job remembers which, so that its G-code goes
    // to no other.
    job->preparedFor = getCurrentSelectedPrinter().gcodeDefinition();
    job->sliceAnswered = sliceAnswered;
    PSALink::PSALinkCommand first = job->nextStep(emptyReply());
    job->commandSlot = m_link.queCommand(first);
    std::lock_guard<std::mutex> lock(m_jobLock);
    m_jobs.push_back(std::move(job));
    return static_cast<int>(m_jobs.size()) - 1;
}

void PrinterManager::advancePrintJob(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    for (auto& job : m_jobs)
        if (job->id == id && job->state != PSAPrintJob::kError && !PSAPrintJob::endedOnPrinter(job->state)) {
            PSALink::PSALinkCommand next = job->nextStep(emptyReply());
            if (!next.command.empty())
                job->commandSlot = m_link.queCommand(next);
        }
}

void PrinterManager::jobTick()
{
    std::string unsentPrinter;
    {
        std::unique_lock<std::mutex> lock(m_jobLock, std::try_to_lock);
        if (!lock.owns_lock()) {
            ++m_jobTickIndex;
            return;
        }
        if (m_jobs.empty() || m_jobTickIndex < 0 || m_jobTickIndex >= static_cast<int>(m_jobs.size())) {
            m_jobTickIndex = 0;
            return;
        }
        PSAPrintJob& job = *m_jobs[static_cast<std::size_t>(m_jobTickIndex)];
        if (job.state == PSAPrintJob::kPrinting) {
            if (!job.sendAnswered && !checkSendReply(job))
                unsentPrinter = job.printerKey;
        } else if (job.state != PSAPrintJob::kError && !PSAPrintJob::endedOnPrinter(job.state)) {
            // A reply still under way is looked at on the job's next turn.
            PSALink::PSALinkCommand next = job.nextStep(m_link.getResponce(job.commandSlot));
            if (!next.command.empty())
                job.commandSlot = m_link.queCommand(next);
        }
        ++m_jobTickIndex;
    }
    if (!unsentPrinter.empty()) {
        // The card showed the printer busy in advance; the job never got there.
        {
            std::lock_guard<std::recursive_mutex> printers(m_printerLock);
            auto it = m_printers.find(unsentPrinter);
            if (it != m_printers.end() && it->second.printerstatus == "printing")
                it->second.printerstatus = it->second.lasterror.empty() ? "ready" : "error";
        }
        statusStamp = std::time(nullptr);
    }
}

namespace {

// Why the agent did not take a job, as a reason for the printer card (a message key and its
// arguments); empty when it did.
std::string sendFailure(const PSALink::PSALinkesponce& reply)
{
    if (reply.timedOut)
        return packedReason("printSendTimedOut");
    if (reply.error == PSALink::kUnresponsiveError)
        return packedReason("printSendNoAnswer");
    if (reply.error.rfind("SDLNet_TCP_Open: ", 0) == 0)
        return packedReason("printAgentNotRunning");
    if (!reply.error.empty())
        return packedReason("printSendLinkFailed", { reply.error });
    rapidjson::Document document;
    if (!outsidejson::parse(document, reply.response) || !document.IsObject())
        return packedReason("printSendUnreadable");
    auto response = document.FindMember("response");
    if (response == document.MemberEnd() || !response->value.IsObject())
        return "";
    auto status = response->value.FindMember("status");
    if (status == response->value.MemberEnd() || !status->value.IsString()
        || std::string(status->value.GetString()) != "error")
        return "";
    auto data = response->value.FindMember("data");
    std::string why = data != response->value.MemberEnd() && data->value.IsString() ? data->value.GetString() : "";
    // The printer's own words go on as it wrote them; a tab would split the reason.
    std::replace(why.begin(), why.end(), '\t', ' ');
    return why.empty() ? packedReason("printSendRefused") : packedReason("printSendRefusedNamed", { why });
}

}  // namespace

bool PrinterManager::checkSendReply(PSAPrintJob& job)
{
    // Called under the job lock on the main thread.
    PSALink::PSALinkesponce reply = m_link.getResponce(job.commandSlot);
    if (reply.pending)
        return true;
    // A slot already read ("{}" without a command) belongs to a job that was answered before.
    std::string failure = reply.command.empty() ? "" : sendFailure(reply);
    if (failure.empty()) {
        if (!job.sendAnswered)
            SDL_Log("Send answered: print job %s is with %s", job.id.c_str(), job.printerKey.c_str());
        job.sendAnswered = true;
        job.answeredAtPoll = m_pollNumber.load();
        return true;
    }
    job.endReason = failure;
    job.state = PSAPrintJob::kNotSent;
    SDL_Log("Print job %s could not be sent to %s: %s", job.id.c_str(), job.printerKey.c_str(),
            reasonForLog(failure).c_str());
    return false;
}

void PrinterManager::settleGcodeSends()
{
    for (auto& [key, send] : m_gcodeSends) {
        if (send.answered || send.slot < 0)
            continue;
        PSALink::PSALinkesponce reply = m_link.getResponce(send.slot);
        if (reply.pending)
            continue;
        send.answered = true;
        const std::string failure = sendFailure(reply);
        send.failed = !failure.empty();
        if (send.failed)
            SDL_Log("G-code for %s could not be sent: %s", key.c_str(), reasonForLog(failure).c_str());
        else
            send.takenAtPoll = m_pollNumber.load();
    }
}

PrinterManager::JobEnd PrinterManager::printJobEnd(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    for (const auto& job : m_jobs)
        if (job->id == id)
            return { job->state.load(), job->endReason };
    return {};
}

PSAPrinter PrinterManager::printerWithJobEnd(const std::string& key, const std::string& jobId, JobEnd& end)
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    end = jobId.empty() ? JobEnd() : printJobEnd(jobId);
    return getPrinter(key);
}

bool PrinterManager::endPrintJob(const std::string& id, std::uint32_t state, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    for (auto& job : m_jobs) {
        if (job->id != id)
            continue;
        job->endReason = reason;
        job->state = state;
        return true;
    }
    return false;
}

bool PrinterManager::printerHasRunningJob(const std::string& printerKey)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    return std::any_of(m_jobs.begin(), m_jobs.end(), [&](const auto& job) {
        return job->state == PSAPrintJob::kPrinting && job->printerKey == printerKey;
    });
}

bool PrinterManager::printerAwaitsSend(const std::string& printerKey)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    return std::any_of(m_jobs.begin(), m_jobs.end(), [&](const auto& job) {
        return job->state == PSAPrintJob::kPrinting && job->printerKey == printerKey && !job->sendAnswered;
    });
}

std::string PrinterManager::generate_id()
{
    std::ostringstream id;
    auto bytes = [&id](int count) {
        for (int i = 0; i < count; ++i)
            id << static_cast<int>(random_char());
    };
    bytes(4);
    id << "-";
    bytes(2);
    id << "-4";
    bytes(1);
    id << "-";
    bytes(2);
    id << "-";
    bytes(6);
    return id.str();
}

std::string PrinterManager::clonePrintJob(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&id](const auto& job) { return job->id == id; });
    if (it == m_jobs.end())
        return "";
    auto copy = std::make_shared<PSAPrintJob>(**it);
    // A copy without its own G-code would send an empty print to the printer.
    if (!copy->setNewID(generate_id()))
        return "";
    m_jobs.push_back(copy);
    return copy->id;
}

void PrinterManager::clearPrintJobs()
{
    std::vector<std::shared_ptr<PSAPrintJob>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_jobLock);
        std::erase_if(m_jobs, [this, &dropped](const auto& job) {
            if (job->state == PSAPrintJob::kPrinting)
                return false;
            // Whoever still holds the job keeps it, but its engine ends now.
            job->cancelSlicing();
            if (job->id == selectedPrintJobId)
                selectedPrintJobId.clear();
            dropped.push_back(job);
            return true;
        });
    }
    for (const auto& job : dropped)
        removeFilesOf(*job);
}

std::shared_ptr<PSAPrintJob> PrinterManager::getPrintJob(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&id](const auto& job) { return job->id == id; });
    return it == m_jobs.end() ? nullptr : *it;
}

bool PrinterManager::setPrintJobState(const std::string& id, std::uint32_t state)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&id](const auto& job) { return job->id == id; });
    if (it == m_jobs.end())
        return false;
    (*it)->state = state;
    return true;
}

void PrinterManager::queReslice(PSAPrintJob* job)
{
    // A run still going would write the same files and, on success, delete the new STL: its
    // engine is ended (within 2 s) before the new run starts.
    if (job->stlExportResult.valid())
        job->stlExportResult.wait();
    if (job->slicingResult.valid()) {
        job->cancelSlicing();
        job->slicingResult.wait();
    }
    job->stlExportResult = {};
    job->slicingResult = {};

    std::lock_guard<std::mutex> lock(m_jobLock);
    job->state = PSAPrintJob::kCreated;
    job->cancelled = false;
    job->failureText.clear();
    job->failureArgs.clear();
    job->subStep = 0;
    PSALink::PSALinkCommand first = job->nextStep(emptyReply());
    PSALink::PSALinkesponce reply = m_link.doCommandAndWait(first);
    PSALink::PSALinkCommand second = job->nextStep(reply);
    job->commandSlot = m_link.queCommand(second);
    job->previewModels.reset();
}

int PrinterManager::cancelSlicingJobs()
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    int stopped = 0;
    for (auto& job : m_jobs) {
        if (!PSAPrintJob::slicingUnderWay(job->state))
            continue;
        // The engine ends on its thread; the job is in error, so its steps never read the run.
        job->cancelSlicing();
        job->cancelled = true;
        job->failureText = "slicingCancelled";
        job->failureArgs.clear();
        job->state = PSAPrintJob::kError;
        SDL_Log("Slicing of print job %s cancelled", job->id.c_str());
        ++stopped;
    }
    return stopped;
}

bool PrinterManager::slicingUnderWay()
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    return std::any_of(m_jobs.begin(), m_jobs.end(),
                       [](const auto& job) { return PSAPrintJob::slicingUnderWay(job->state); });
}

std::vector<std::string> PrinterManager::getPrintJobList()
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    std::vector<std::string> ids;
    for (const auto& job : m_jobs)
        ids.push_back(job->id);
    return ids;
}

void PrinterManager::removePrintJob(const std::string& id)
{
    std::shared_ptr<PSAPrintJob> removed;
    {
        std::lock_guard<std::mutex> lock(m_jobLock);
        auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&id](const auto& job) { return job->id == id; });
        if (it == m_jobs.end())
            return;
        removed = std::move(*it);
        m_jobs.erase(it);
        if (selectedPrintJobId == id)
            selectedPrintJobId.clear();
    }
    // Its engine ends now and its files go; the job itself, with its thumbnail's texture, goes
    // outside the lock when no caller holds it any more.
    removed->cancelSlicing();
    removeFilesOf(*removed);
}

bool PrinterManager::hasPrintJobs()
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    return !m_jobs.empty();
}
