#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "core/filesystem.h"
#include "telemetry/LogEntry.h"

class Cloud;
class SerializableParam;

namespace platform {
struct HttpReply;
}

// The usage-data programme of the application: a fresh session id per run, a persistent
// anonymous user id, a session state file whose last checkpoint tells the next start how this
// run ended, the session's usage events, one JSON record file per report in the cache folder
// "pipc", and a background sender that posts those records to the web API.
//
// Everything depends on the user's consent, the shared setting "pip", read on every call:
// 1 taking part; 0 (not asked yet) and 2 (declined) record nothing (not even the anonymous user
// id) and send nothing. Records cached by earlier runs stay on disk until the user turns usage
// data off (forgetRecords). Telemetry is best effort: no failure of it reaches the user; each is
// at most a line in the log.
//
// Main thread only, but for the sender thread, which owns the record list while it runs.
class Logger {
public:
    static constexpr uint32_t kConsentGiven = 1;
    // At most this many records are kept for sending; older ones are deleted unsent.
    static constexpr size_t kMaxRecords = 20;

    static std::shared_ptr<Logger> getInstance();

    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Start-up: the cache folder, and with consent the user id, the report of the previous run,
    // this run's start state and "session.launch" record, and the sender. `consent` points to
    // the shared setting "pip" and must outlive the logger's use; `cloud` is the root whose
    // transport the sender uses (null: nothing is sent). Always true.
    bool init(const std::string& sharedFolder, const uint32_t* consent, Cloud* cloud);
    // Rewrites the state file with this session and the checkpoint name (none for null).
    void checkpoint(const char* name);
    // The checkpoint of a normal end.
    bool quit();

    // Appends the event's JSON to the session events file ("[" and the events separated by
    // ",", never closed), which the next start folds into its "session.exit" record.
    void logEvent(SerializableParam& event);
    void logSessionEvent(const std::string& path, SerializableParam& event);
    // Writes one record file in the cache folder, named after every record already there;
    // false when it cannot be written. `written` receives the file's name.
    bool log(const LogEntry& record, std::string* written = nullptr);

    // Starts the background sender once per process, when the user takes part. Called at the
    // end of start-up and by the consent question when the user agrees; a run that started
    // without consent records its start first.
    void send();
    // Ends the sender at once (a transfer in progress is aborted, its record kept) and joins it.
    void stopSending();
    // The user turned usage data off: the sender ends, and what usage data left on this computer
    // goes: every file of the cache folder (the records not sent yet, the session's state,
    // events and jobs) and the user-id file. False when a file could not be removed (it is
    // logged; the others still go).
    bool forgetRecords();

    // The whole text of a JSON object file; false for an empty, malformed or non-object file.
    static bool loadJson(const std::string& path, rapidjson::Document& document);
    // The 8-byte anonymous user id of this user-id file, made and written when the file is
    // missing or short: 00 00 00 01 and four random bytes.
    static uint64_t loadUserId(const std::string& path);
    // The default user-id file: in the user's preferences folder, named by the application.
    static std::string defaultUserIdPath();
    static std::string getOSPlatform();
    static std::string getOSArch();
    // The desktop size of each display from index to count - 1, separated by ", ".
    static void buildMonitorResolutionString(unsigned count, unsigned& index, std::string& out);

    // Replaces the user-id file (tests; before init).
    void setUserIdPath(std::string path) { userIdPath = std::move(path); }
    const std::string& sessionId() const { return session_id; }
    uint64_t userId() const { return user_id; }
    const std::string& cacheFolder() const { return cacheFolderPath; }
    const std::string& eventsFilePath() const { return eventsPath; }
    const std::string& jobsFilePath() const { return jobsPath; }
    const std::string& stateFilePath() const { return statePath; }
    // The sender has been started in this process (it may have finished since).
    bool sendingStarted() const { return sending; }
    // Waits until the sender thread has handled every record it will (tests).
    void waitForSender();
    // A sender thread was started and has not been stopped or waited for yet (tests).
    bool senderActive() const { return sender.joinable(); }

private:
    // A file of the usage-data folder (or any folder), joined with '/'. The name is one plain
    // file name that the program made; it is never read as a path.
    static std::string joined(const std::string& folder, const std::string& name)
    {
        if (folder.empty() || folder.back() == '/')
            return folder + name;
        return folder + "/" + name;
    }
    bool consented() const { return consent && *consent == kConsentGiven; }
    void newSessionID();
    void loadUserIdOnce();
    // The place of the next record file: one past the highest place among the cached records.
    unsigned long nextRecordSequence() const;
    // Reports the previous run, writes this run's start state and its "session.launch" record.
    void beginSession();
    void reportPreviousRun(const rapidjson::Document& state);
    void sendLog();
    bool processResponse(const platform::HttpReply& reply);
    void joinSender();

    bool sessionIdMade { false };
    std::string session_id;
    uint64_t user_id { 0 };
    std::string software_type { "3D" };
    std::string software_version;
    std::string cacheFolderPath;
    std::string eventsPath;
    std::string jobsPath;
    std::string statePath;
    std::string userIdPath;
    bool userIdLoaded { false };
    std::mutex eventsMutex;
    std::vector<std::string> records;
    int32_t recordIndex { -1 };
    std::thread sender;
    Cloud* cloud { nullptr };
    std::atomic<bool> stop { false };
    std::string currentRecordPath;
    const uint32_t* consent { nullptr };
    bool sending { false };
    bool sessionRecorded { false };
};
