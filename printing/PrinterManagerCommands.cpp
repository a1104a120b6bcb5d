#include "printing/PrinterManager.h"

#include <cmath>

#include <SDL_log.h>

namespace {

// The remembered nozzle temperature is a whole number; NaN or a wild reading must not make
// the conversion undefined.
std::int32_t truncatedTemperature(float temperature)
{
    if (!std::isfinite(temperature))
        return 0;
    return static_cast<std::int32_t>(std::fmax(-1e6f, std::fmin(1e6f, temperature)));
}

}  // namespace

int PrinterManager::sendCommand(const PSAPrinter& printer, const std::string& command,
                                const std::string& jobuuid, const std::string& data, const std::string& status)
{
    // The request for the agent, addressed to the printer's serial code.
    PSALink::PSALinkCommand request;
    request.command = command;
    request.jobuuid = jobuuid;
    request.data = data;
    request.kovoid = printer.mySerialCode;
    // A command behind a stuck one would be carried out whenever the agent resumes, long
    // after the user saw it fail: it fails now instead, and the card keeps its state.
    if (m_link.agentUnresponsive()) {
        m_lastCommandError = "The printer agent does not respond; \"" + command + "\" was not sent";
        SDL_Log("%s", m_lastCommandError.c_str());
        return m_link.queCommand(request);
    }
    m_lastCommandError.clear();
    // The cards show the new state before the agent's next status reply confirms it; a
    // command without one leaves the word alone.
    if (!status.empty()) {
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        m_printers[printer.key()].printerstatus = status;
    }
    // The status is stamped, and the request queued for the agent.
    statusStamp = std::time(nullptr);
    return m_link.queCommand(request);
}

int PrinterManager::sendPrintJob(const PSAPrinter& printer, PSAPrintJob* job)
{
    // G-code made for another printer would run off this one's bed or miss its start code: such
    // a job is never sent, whoever asks.
    if (!job->madeFor(printer)) {
        m_lastCommandError = "Print job " + job->id + " was prepared for another printer; it is not sent to "
            + printer.key();
        SDL_Log("%s", m_lastCommandError.c_str());
        return -1;
    }
    {
        std::lock_guard<std::recursive_mutex> printers(m_printerLock);
        std::lock_guard<std::mutex> lock(m_jobLock);
        // A job sent to a printer standing idle comes after every G-code text it took before:
        // that text has ended, even when its answer came in only after the reply that showed the
        // printer idle. Left running, the job's "printing" would pass for the text's, and the
        // card would offer no Pause for the print.
        settleGcodeSends();
        auto text = m_gcodeSends.find(printer.key());
        auto record = m_printers.find(printer.key());
        if (text != m_gcodeSends.end() && text->second.answered && !text->second.failed
            && text->second.settled == SendEnd::Running && record != m_printers.end()
            && (record->second.printerstatus == "ready" || record->second.printerstatus == "finished"))
            text->second.settled = text->second.stopped ? SendEnd::Stopped : SendEnd::Ended;
        job->state = PSAPrintJob::kPrinting;
        job->printerKey = printer.key();
        job->sendAnswered = false;
        job->stopRequested = false;
        job->endReason.clear();
    }
    int slot = sendCommand(printer, "kovostart", job->id, job->folder, "printing");
    // The job's next turns read the agent's answer to the send: a failed send ends the job.
    std::lock_guard<std::mutex> lock(m_jobLock);
    job->commandSlot = slot;
    return slot;
}

int PrinterManager::sendPrintJob(const PSAPrinter& printer, const std::string& gcode, const std::string& work)
{
    // The text counts as sent before the card shows "printing": both change under the registry
    // lock, so a status reply merged in between cannot take the printer's idle state from before
    // the text as its end.
    const std::string key = printer.key();
    std::lock_guard<std::recursive_mutex> printers(m_printerLock);
    std::uint64_t number = 0;
    {
        std::lock_guard<std::mutex> jobs(m_jobLock);
        // Text that names no work of its own (a manual move) sent while a guide's work still runs
        // is part of that work for the card: the printer is still unloading, loading or printing
        // the guide's test, so the card keeps that name until the printer stands idle.
        std::string named = work;
        std::uint64_t workSend = 0;
        auto previous = m_gcodeSends.find(key);
        if (named.empty() && previous != m_gcodeSends.end() && !previous->second.work.empty() && !previous->second.stopped
            && gcodeSendEndLocked(key, previous->second.workSend) == SendEnd::Running) {
            named = previous->second.work;
            workSend = previous->second.workSend;
        }
        GcodeSend& send = m_gcodeSends[key];
        number = send.number = ++m_gcodeSendCount;
        send.slot = -1;
        send.answered = false;
        send.failed = false;
        send.work = named;
        send.workSend = named.empty() ? 0 : workSend != 0 ? workSend : number;
        send.stopped = false;
        send.settled = SendEnd::Running;
    }
    int slot = sendCommand(printer, "sendgcodebymultiline", "", gcode, "printing");
    std::lock_guard<std::mutex> jobs(m_jobLock);
    GcodeSend& send = m_gcodeSends[key];
    if (send.number == number)
        send.slot = slot;
    return slot;
}

std::uint64_t PrinterManager::lastGcodeSend(const std::string& printerKey)
{
    std::lock_guard<std::mutex> jobs(m_jobLock);
    auto it = m_gcodeSends.find(printerKey);
    return it == m_gcodeSends.end() ? 0 : it->second.number;
}

PrinterManager::SendEnd PrinterManager::gcodeSendEnd(const std::string& printerKey, std::uint64_t send)
{
    std::lock_guard<std::recursive_mutex> printers(m_printerLock);
    std::lock_guard<std::mutex> jobs(m_jobLock);
    return gcodeSendEndLocked(printerKey, send);
}

PrinterManager::SendEnd PrinterManager::gcodeSendEndLocked(const std::string& printerKey, std::uint64_t send)
{
    settleGcodeSends();
    // Work still on its way to the printer, or a record without a status reply after the
    // printer took the last text, says nothing about the end of that text.
    std::uint64_t takenAtPoll = 0;
    bool stopped = false;
    auto text = m_gcodeSends.find(printerKey);
    if (text != m_gcodeSends.end()) {
        if (text->second.number < send || !text->second.answered)
            return SendEnd::Running;
        if (text->second.failed && text->second.number == send)
            return SendEnd::NotSent;
        // Seen ended once, the texts stay ended: a printer busy again later does other work.
        if (text->second.settled != SendEnd::Running)
            return text->second.number == send ? text->second.settled : SendEnd::Ended;
        takenAtPoll = text->second.takenAtPoll;
        stopped = text->second.stopped && text->second.number == send;
    } else if (send > 0) {
        return SendEnd::Running;
    }
    auto record = m_printers.find(printerKey);
    auto poll = m_statusPoll.find(printerKey);
    if (record == m_printers.end() || poll == m_statusPoll.end() || poll->second <= takenAtPoll)
        return SendEnd::Running;
    const std::string& status = record->second.printerstatus;
    if (status != "ready" && status != "finished")
        return SendEnd::Running;
    // The printer stood idle after it took the last text: that text, and every one before it,
    // has ended for good.
    if (text != m_gcodeSends.end())
        text->second.settled = text->second.stopped ? SendEnd::Stopped : SendEnd::Ended;
    return stopped ? SendEnd::Stopped : SendEnd::Ended;
}

std::string PrinterManager::runningGcodeWork(const std::string& printerKey)
{
    std::lock_guard<std::recursive_mutex> printers(m_printerLock);
    std::lock_guard<std::mutex> jobs(m_jobLock);
    auto text = m_gcodeSends.find(printerKey);
    if (text == m_gcodeSends.end() || text->second.work.empty() || text->second.stopped)
        return std::string();
    const GcodeSend& last = text->second;
    return gcodeSendEndLocked(printerKey, last.workSend) == SendEnd::Running ? last.work : std::string();
}

int PrinterManager::sendPrintJobByUUID(const PSAPrinter& printer, const std::string& jobId)
{
    std::string status;
    {
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        status = m_printers[printer.key()].printerstatus;
    }
    if (status == "finished") {
        clearPrinter(printer);
        return 0;
    }
    int slot = sendCommand(printer, "kovostart", "", "", "printing");
    // An id that names no job changes nothing.
    setPrintJobState(jobId, PSAPrintJob::kPrinting);
    return slot;
}

int PrinterManager::stopPrinter(const PSAPrinter& printer)
{
    // The job the printer works on ends as stopped, not as lost, when the printer next
    // reports it idle.
    {
        std::lock_guard<std::mutex> lock(m_jobLock);
        for (auto& job : m_jobs)
            if (job->state == PSAPrintJob::kPrinting && job->printerKey == printer.key())
                job->stopRequested = true;
    }
    // So does G-code text still running there: whoever waits for it (a guide) learns that it
    // was stopped, not finished.
    {
        std::lock_guard<std::recursive_mutex> printers(m_printerLock);
        std::lock_guard<std::mutex> jobs(m_jobLock);
        auto text = m_gcodeSends.find(printer.key());
        if (text != m_gcodeSends.end() && !text->second.stopped
            && gcodeSendEndLocked(printer.key(), text->second.number) == SendEnd::Running)
            text->second.stopped = true;
    }
    return sendCommand(printer, "kovostop", "", "", "stopping");
}

int PrinterManager::pausePrinter(const PSAPrinter& printer)
{
    return sendCommand(printer, "kovopause", "", "", "paused");
}

int PrinterManager::unPausePrinter(const PSAPrinter& printer)
{
    return sendCommand(printer, "kovounpause", "", "", "printing");
}

int PrinterManager::clearPrinter(const PSAPrinter& printer)
{
    PSALink::PSALinkCommand request;
    request.command = "kovoclear";
    request.kovoid = printer.mySerialCode;
    return m_link.queCommand(request);
}

int PrinterManager::homePrinter(const PSAPrinter& printer)
{
    // Only a printer the agent reports without error can move; custom printers and the
    // placeholder are not connected.
    if (printer.availability != PSAPrinter::kAgentPrinter)
        return 0;
    return sendPrintJob(printer, std::string("G28"));
}

bool PrinterManager::heatup(const PSAPrinter& printer, int temperature)
{
    sendPrintJob(printer, "M104 S" + std::to_string(temperature));
    m_coolDown = false;
    return false;
}

bool PrinterManager::cooldown(const PSAPrinter& printer)
{
    sendPrintJob(printer, std::string("M104 S0"));
    m_coolDown = true;
    m_lastNozzleTemperature = truncatedTemperature(printer.extruder0temp);
    return false;
}

bool PrinterManager::ensureCooldown(const PSAPrinter& printer)
{
    float temperature = printer.extruder0temp;
    bool rising = m_coolDown && temperature > static_cast<float>(m_lastNozzleTemperature);
    if (rising)
        sendPrintJob(printer, std::string("M104 S0"));
    m_lastNozzleTemperature = truncatedTemperature(temperature);
    return rising;
}
