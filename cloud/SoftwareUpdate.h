#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include <rapidjson/document.h>

#include "cloud/ISoftwareUpdate.h"

class Cloud;

// Reading functions of web-API answers: the member when it has the right type, else the
// fallback (the empty text for strings). An integer counts only within the signed 32-bit range.
void getString(std::string& out, const char* name, rapidjson::Value& object);
void getBool(bool& out, const char* name, rapidjson::Value& object, bool fallback);
void getInt(long long& out, const char* name, rapidjson::Value& object, int fallback);

// Asks the web API ("check_software_version") whether a newer version of the application
// exists, on a thread per check, and keeps the answer for the update window.
class SoftwareUpdate : public ISoftwareUpdate {
public:
    SoftwareUpdate(Cloud& cloud, const char* softwareType, const char* softwareVersion, char stability);
    ~SoftwareUpdate() override;
    SoftwareUpdate(const SoftwareUpdate&) = delete;
    SoftwareUpdate& operator=(const SoftwareUpdate&) = delete;

    void Check() override;
    void Cancel() override { cancel = true; }
    bool IsFailed() const override { return failed; }
    bool IsConnectionError() const override { return connectionError; }
    bool NeedsUpdate() const override { return needsUpdate; }
    std::string ManualUpdateUrl() const override { return manualUpdateUrl; }
    std::string LatestVersion() const override { return latestVersion; }
    bool IsChecking() const { return checking; }
    // The request text of one check (a fresh token and signature each time).
    std::string requestText() const;
    // Reads a reply body into the answer fields; false (fields untouched) unless it is a JSON
    // object whose "data" object holds "success" with the value true.
    bool readAnswer(const std::string& body);

    // The answer, read by the owner after the callback.
    std::string directDownloadUrl;
    long long fileSize { 0 };
    std::string latestVersion;
    std::string manualUpdateUrl;
    bool needsUpdate { false };
    std::string releaseDate;
    std::string releaseNotes;

private:
    void run();

    std::atomic<bool> checking { false };
    std::atomic<bool> failed { false };
    std::atomic<bool> connectionError { false };
    std::string softwareType;
    std::string softwareVersion;
    std::string stability;
    std::thread thread;
    std::atomic<bool> cancel { false };
    Cloud& cloud;
};
