#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <SDL_timer.h>
#include <rapidjson/document.h>

#include "platform/ChildProcess.h"
#include "printing/PSALink.h"
#include "printing/PSAPrintJob.h"
#include "printing/PSAPrinter.h"

// The printing service: supervises the printer agent, polls printer status, keeps the
// printer registry and the print jobs, and offers the printer commands.
class PrinterManager {
public:
    static constexpr const char* kPlaceholderKey = "Kovo-Disconnected";
    // Agent printers are keyed by this prefix and the id the agent reports.
    static constexpr const char* kAgentKeyPrefix = "Kovo-";
    static constexpr const char* kNullJobId = "00000000-0000-0000-0000-000000000000";
    // Where the stand-in agent lives in the resource folder.
    static constexpr const char* kAgentResource = "Halvo/Halvo";

    PrinterManager();
    ~PrinterManager();
    PrinterManager(const PrinterManager&) = delete;
    PrinterManager& operator=(const PrinterManager&) = delete;

    // Agent supervision and the main-loop tick.
    void Poll();
    // Turns polling off and returns once no status step is under way: from then on nothing but
    // the caller changes the printers.
    void stopPolling();
    bool isAgentOpen() const;
    void startAgent();
    int closeAgent();
    // Waits, for at most `limit`, until the commands sent to the agent have gone out.
    bool waitForAgentCommands(std::chrono::milliseconds limit) { return m_link.waitForCommands(limit); }
    static Uint32 reqestUpdateTimerCallback(Uint32 interval, void* manager);
    bool findHalvoPath(bool, bool) { return true; }
    void reqestUpdate();

    // Printer registry.
    PSAPrinter getEmptyTemplate(const std::string& name, const std::string& serial) const;
    // The new printer's key, or "" when the printer store could not be written: the printer
    // is then left out of the registry (a record it replaced stays).
    std::string addCustPrinter(PSAPrinter record);
    std::string addPrinter(PSAPrinter record);
    // False when the printer stays: the last printer, an unknown key, or a custom printer the
    // printer store could not be written without. A removed printer that was the remembered
    // choice is no longer remembered.
    bool removePrinter(const std::string& key);
    bool hasPrinter(const std::string& key);
    PSAPrinter getPrinter(const std::string& key);
    PSAPrinter getCurrentSelectedPrinter();
    std::vector<std::string> getPrinterList();
    static std::uint8_t random_char();

    // Printer store and predefined printers.
    std::string printerStoreToString();
    bool savePrinterStore();
    void printerStoreFromString(const std::string& text);
    void loadPrinterStore();
    void loadPredefinedData();
    PSAPrinter getPredefinedPrinter(const std::string& name) const;

    // The print profile last used with each printer, kept in a settings file beside the
    // printer store so that it is chosen again after a restart. "" when none is remembered.
    std::string rememberedProfile(const std::string& printerKey);
    // Remembers the profile for the printer and writes the file (through a temporary file);
    // false when it could not be written.
    bool rememberProfile(const std::string& printerKey, const std::string& profileName);
    std::string profileChoicesPath() const;

    // Printer commands: each queues one agent command and returns its slot index at once;
    // the replies are never read. While the agent does not respond a command is not sent:
    // its slot holds the failure at once and lastCommandError() tells why.
    int sendCommand(const PSAPrinter& printer, const std::string& command, const std::string& jobuuid,
                    const std::string& data, const std::string& status);
    // A job whose G-code was made for another printer (PSAPrintJob::madeFor) is refused: nothing
    // is queued, the job is left as it was, the answer is -1 and lastCommandError() tells why.
    int sendPrintJob(const PSAPrinter& printer, PSAPrintJob* job);
    // G-code text a guide sends names its work with a text key ("mLoadingFilament"): the printer
    // card says what runs while the text runs. Other text (a manual move) names none.
    int sendPrintJob(const PSAPrinter& printer, const std::string& gcode, const std::string& work = std::string());
    int sendPrintJobByUUID(const PSAPrinter& printer, const std::string& jobId);
    int stopPrinter(const PSAPrinter& printer);
    int pausePrinter(const PSAPrinter& printer);
    int unPausePrinter(const PSAPrinter& printer);
    int clearPrinter(const PSAPrinter& printer);
    int homePrinter(const PSAPrinter& printer);
    bool heatup(const PSAPrinter& printer, int temperature);
    bool cooldown(const PSAPrinter& printer);
    bool ensureCooldown(const PSAPrinter& printer);
    bool coolDownWanted() const { return m_coolDown; }
    std::string lastCommandError() const { return m_lastCommandError; }
    std::int32_t lastNozzleTemperature() const { return m_lastNozzleTemperature; }

    // Print jobs.
    int createPrintJob(std::string settingsText);
    // Takes a job's next step at once rather than on its turn in jobTick: a job whose
    // triangles were just given starts writing its STL, and then its engine, without waiting.
    void advancePrintJob(const std::string& id);
    void jobTick();
    static std::string generate_id();
    std::string clonePrintJob(const std::string& id);
    void clearPrintJobs();
    std::shared_ptr<PSAPrintJob> getPrintJob(const std::string& id);
    void queReslice(PSAPrintJob* job);
    // Ends the slicing of every bed still on its way to G-code: each engine is ended (its
    // partial G-code removed) and the bed stands cancelled. Returns how many beds it stopped.
    int cancelSlicingJobs();
    // Whether any bed is still on its way to G-code.
    bool slicingUnderWay();
    std::vector<std::string> getPrintJobList();
    // Takes the job out of the list under the job lock; when it was the selected job, no job is
    // selected any more. The job (with its bed thumbnail) goes with its last holder.
    void removePrintJob(const std::string& id);
    // Sets the state of the job with that id, found and changed under the job lock; false
    // when no job has the id.
    bool setPrintJobState(const std::string& id, std::uint32_t state);
    // How a job sent to a printer stands, read under the job lock: its state and, when it
    // ended early, why (a packed message key and its arguments, shown with failureMessage). An unknown id gives state 0.
    struct JobEnd {
        std::uint32_t state = 0;
        std::string reason;
    };
    JobEnd printJobEnd(const std::string& id);
    // The printer's record and how the job with that id stands, read together under the
    // printer lock: the agent's loss and its status replies change a job and its printer as
    // one step, so a card never pairs a job already ended with the printer's word from before.
    PSAPrinter printerWithJobEnd(const std::string& key, const std::string& jobId, JobEnd& end);
    // Ends the job with that id in the given state, with the reason; false when no job has it.
    bool endPrintJob(const std::string& id, std::uint32_t state, const std::string& reason);
    // Whether a job sent to the printer is still under way there: the printer is busy and
    // takes no other work (manual moves, heating, guides, another print).
    bool printerHasRunningJob(const std::string& printerKey);
    // Whether a job sent to the printer still waits for the agent to take it.
    bool printerAwaitsSend(const std::string& printerKey);
    bool hasPrintJobs();
    std::string jobFolder() const;

    // G-code text sent to a printer (a guide's test print, a manual move) is numbered in the
    // order of sending, so whoever waits for the printer to stand idle again can tell a status
    // given before the printer took the text from one given after it.
    enum class SendEnd { Running, Ended, NotSent, Stopped };
    // The number of the last G-code text sent to the printer; 0 when none was.
    std::uint64_t lastGcodeSend(const std::string& printerKey);
    // How the G-code text numbered `send` stands: Ended once the agent took it (and every text
    // sent to the printer after it) and a status asked after that shows the printer "ready" or
    // "finished"; Stopped as Ended, but the printer was told to stop while the text ran; NotSent
    // when the agent did not take it; Running otherwise. Any thread.
    SendEnd gcodeSendEnd(const std::string& printerKey, std::uint64_t send);
    // The work key the last G-code text sent to the printer named, or the work it was sent during
    // (a manual move made while a guide's text runs), while that work runs and no stop was asked
    // for; "" otherwise. Any thread.
    std::string runningGcodeWork(const std::string& printerKey);

    // Fields the panels and the developer window read and set. With polling off neither the
    // main loop's agent checks nor the timer's status requests run.
    std::atomic<bool> pollEnabled { true };
    std::atomic<std::time_t> statusStamp { 0 };
    std::atomic<std::time_t> listChangeStamp { 0 };
    // Moves the list stamp on: to the time now, and past its last value when the list changed
    // twice within a second, so that a panel that read it sees every change.
    void noteListChange();
    std::time_t nextAgentCheck = 0;
    std::time_t lastAgentLaunch = 0;
    std::atomic<std::time_t> lastStatusReply { 0 };
    std::vector<std::string> predefinedPrinterNames;
    // The job whose bed is selected in the bed list; emptied on each entry into print mode and
    // when its job is removed.
    // Main thread only.
    std::string selectedPrintJobId;
    // Given to every job made from now on: called on a slicing thread once a bed's slice has
    // come back, so the main loop wakes and shows the bed at once instead of at its next poll.
    std::function<void()> sliceAnswered;

    // Merges the printers of one status reply (the agent's "kovoprops" answer) into the
    // registry; a reply that is not a JSON object of the expected shape changes nothing.
    void mergeStatusReply(const PSALink::PSALinkesponce& reply);
    // The same for the reply to the status request numbered `askedAt`; requests are numbered
    // as they are asked, the last number given being statusRequestsAsked().
    void mergeStatusReply(const PSALink::PSALinkesponce& reply, std::uint64_t askedAt);
    std::uint64_t statusRequestsAsked() const { return m_pollNumber.load(); }
    // A job's end reason (a packed message key and its arguments) in the log's English words.
    static std::string reasonForLog(const std::string& reason);
    // Ends every job still printing with the reason, and shows the printers they ran on as
    // disconnected: the agent that held the jobs is gone.
    void agentLost(const std::string& reason);
    // Whether the printer shows "disconnected" only because the agent that held its print was
    // lost: it is expected back with the agent, so removing it is not offered.
    bool printerLostWithAgent(const std::string& key);

    // The printer the user works with; the status poll moves it from the placeholder. A choice
    // of another printer is written at once, and the next run starts with that printer again
    // (an agent printer once the agent reports it, unless the user chose another meanwhile).
    std::string getSelectedPrinterKey();
    void setSelectedPrinterKey(const std::string& key);
    std::string selectedPrinterPath() const;
    std::string printerStorePath() const { return m_printerStorePath; }
    std::string predefinedPrintersPath() const { return m_predefinedPrintersPath; }
    PSALink& link() { return m_link; }
    pid_t agentPid() const { return m_agent ? m_agent->pid() : -1; }

private:
    std::string insertPrinter(PSAPrinter record, std::int32_t availability);
    void mergeReply(const PSALink::PSALinkesponce& reply, std::uint64_t pollNumber);
    void mergePrinter(const std::string& id, const rapidjson::Value& properties, bool& changed,
                      std::uint64_t pollNumber);
    // Settles the jobs sent to one printer from what its status reply says.
    // Agent printers missing from a status reply become "disconnected".
    void markUnreported(const std::set<std::string>& reported, bool& changed, std::uint64_t pollNumber);
    // Whether a job sent to the printer of `key`, other than the one the reply names, or G-code
    // text sent to it had not yet reached the agent when the poll numbered `pollNumber` was asked.
    bool jobSentAfterPoll(const std::string& key, const std::string& jobuuid, std::uint64_t pollNumber);
    void settleJobs(const std::string& key, const std::string& status, const std::string& jobuuid,
                    const std::string& lasterror, std::uint64_t pollNumber);
    // Reads the agent's answer to a job's send; false when the send failed (the job has ended).
    bool checkSendReply(PSAPrintJob& job);
    // Reads the agent's answers to G-code texts that arrived since the last look; under the job lock.
    void settleGcodeSends();
    void reapAgent();
    void endHungAgent();
    void keepUnreadableStore();
    // The remembered choice moves off a removed printer to the printer now selected.
    void forgetRememberedSelection(const std::string& key);

    std::string m_selectedPrinterKey { kPlaceholderKey };
    std::vector<std::shared_ptr<PSAPrintJob>> m_jobs;
    PSALink m_link;
    std::int32_t m_pollSlot = 0;
    rapidjson::Document m_pollReply;
    rapidjson::Document m_predefinedPrinters;
    std::map<std::string, PSAPrinter> m_printers;
    // Recursive: an operation that changes the map also writes the printer store under it.
    std::recursive_mutex m_printerLock;
    std::mutex m_jobLock;
    // The last G-code text sent to each printer, by printer key; guarded by the job lock.
    struct GcodeSend {
        std::uint64_t number = 0;
        int slot = -1;
        bool answered = false;
        bool failed = false;
        // The status request sequence number when the agent was last seen to have taken a text
        // for this printer: replies to requests up to it may predate that text.
        std::uint64_t takenAtPoll = 0;
        // The work the text does, as its sender named it, and whether the printer was told to
        // stop while it ran.
        std::string work;
        bool stopped = false;
        // The text that named the work: a text sent while that work runs carries its name, and
        // the work runs until the printer stands idle after it, whatever became of the later text
        // (a busy printer refuses a manual move).
        std::uint64_t workSend = 0;
        // How the text ended, once a status reply showed the printer idle after it: the end
        // stands for it and every text before it, whatever the printer does later (a print of
        // a job is none of their work). Running until then.
        SendEnd settled = SendEnd::Running;
    };
    // gcodeSendEnd under the registry and job locks, which the caller holds.
    SendEnd gcodeSendEndLocked(const std::string& printerKey, std::uint64_t send);
    std::map<std::string, GcodeSend> m_gcodeSends;
    std::uint64_t m_gcodeSendCount = 0;
    // The number of the status request whose reply last updated each printer's record; guarded
    // by the registry lock.
    std::map<std::string, std::uint64_t> m_statusPoll;
    bool m_pollPending = true;
    std::int32_t m_jobTickIndex = 0;
    bool m_coolDown = true;
    std::int32_t m_lastNozzleTemperature = 0;
    std::string m_printerStorePath;
    std::string m_predefinedPrintersPath;
    std::string m_newestAgentPrinterKey { kPlaceholderKey };
    // The printer chosen in an earlier run, and whether the user chose one in this run.
    std::string m_rememberedSelection;
    bool m_selectionChosen = false;
    // Printers marked disconnected because the agent was lost; guarded by the registry lock.
    std::set<std::string> m_lostWithAgent;
    // Printer key to the profile last used with it; read from its file on first use.
    std::map<std::string, std::string> m_profileChoices;
    bool m_profileChoicesRead = false;
    SDL_TimerID m_pollTimer = 0;
    std::string m_lastStatusWord;
    std::string m_lastCommandError;
    // Status requests in a row that ran out of time; written by the poll on the timer thread.
    std::atomic<int> m_missedPolls { 0 };
    // Status requests are numbered as they are queued; a reply merged carries the number of
    // its request, so a job's end is judged only from replies asked for after its send was
    // answered.
    std::atomic<std::uint64_t> m_pollNumber { 0 };
    std::uint64_t m_pollInFlight = 0;
    // The last request asked of an agent that has since been lost: its replies, collected after
    // the loss, speak of printers and jobs as they were before it.
    std::atomic<std::uint64_t> m_agentLostAtPoll { 0 };

    // The timer callback runs on SDL's timer thread; removing the timer does not wait for a
    // callback already running, so destruction raises the flag and then takes the lock the
    // callback holds while it works.
    std::atomic<bool> m_pollStopping { false };
    std::mutex m_pollRunning;
    // The launched agent, kept so it is reaped and not launched twice while it lives.
    std::unique_ptr<platform::ChildProcess> m_agent;
};
