// The background sender of the usage-data records: the cached record files go to the web API
// oldest first, on one thread of their own, each deleted once the web API has answered it.
#include <SDL_log.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "cloud/Cloud.h"
#include "cloud/CloudRequest.h"
#include "core/OutsideJson.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "platform/HttpClient.h"
#include "telemetry/Logger.h"

namespace {

// Record files are named by their timestamps: the state, events and jobs files are not.
bool isRecordName(const std::string& name)
{
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) && strutil::stringEndsWithCI(name, ".json");
}

void formatError()
{
    SDL_Log("JSON response format error");
}

// The web API's message when it is a string, else the format error.
void logMessage(const rapidjson::Value& object)
{
    auto message = object.FindMember("msg");
    if (message != object.MemberEnd() && message->value.IsString())
        SDL_Log("%s", message->value.GetString());
    else
        formatError();
}

}  // namespace

void Logger::send()
{
    if (sending || !consented() || cacheFolderPath.empty())
        return;
    // Consent given during this run's start-up: the run is recorded from here on.
    if (!sessionRecorded)
        beginSession();
    if (!cloud)
        return;
    // Once per process, even when there was nothing to send.
    sending = true;

    std::vector<std::string> names;
    futils::getDirectoryList(cacheFolderPath, names, "", true);
    std::erase_if(names, [](const std::string& name) { return !isRecordName(name); });
    if (names.empty())
        return;
    std::sort(names.begin(), names.end());
    // Only the newest records are kept; the rest go unsent.
    size_t deleted = 0;
    if (names.size() > kMaxRecords) {
        deleted = names.size() - kMaxRecords;
        for (size_t i = 0; i < deleted; ++i)
            std::remove(joined(cacheFolderPath, names[i]).c_str());
    }
    records = std::move(names);
    recordIndex = static_cast<int32_t>(deleted) - 1;
    stop = false;
    sender = std::thread([this] { sendLog(); });
}

void Logger::stopSending()
{
    // Also how a consent withdrawn during the run holds: nothing more is posted, and the records
    // left stay on disk as those of any run without consent.
    if (sender.joinable() && !stop)
        SDL_Log("Usage data is no longer sent");
    stop = true;
    joinSender();
    cloud = nullptr;
}

bool Logger::forgetRecords()
{
    stopSending();
    bool removed = true;
    size_t count = 0;
    const auto remove = [&](const std::string& path) {
        if (std::remove(path.c_str()) == 0)
            ++count;
        else if (errno != ENOENT) {
            SDL_Log("Cannot remove the usage-data file %s: %d", path.c_str(), errno);
            removed = false;
        }
    };
    if (!cacheFolderPath.empty()) {
        std::vector<std::string> names;
        futils::getDirectoryList(cacheFolderPath, names, "", true);
        for (const std::string& name : names)
            remove(joined(cacheFolderPath, name));
    }
    if (!userIdPath.empty())
        remove(userIdPath);
    // A later consent in this run makes a new user id.
    userIdLoaded = false;
    user_id = 0;
    records.clear();
    recordIndex = -1;
    // Said only when there was something to remove: a user whose usage data was already off
    // confirms the choice at every OK of the preferences, and nothing happens then.
    if (count > 0 && removed)
        SDL_Log("The usage data kept on this computer was removed (%zu %s)", count, count == 1 ? "file" : "files");
    else if (count > 0)
        SDL_Log("%zu usage-data %s removed; the others named above stay", count, count == 1 ? "file was" : "files were");
    return removed;
}

void Logger::joinSender()
{
    if (sender.joinable())
        sender.join();
}

void Logger::waitForSender()
{
    joinSender();
}

void Logger::sendLog()
{
    while (!stop) {
        if (++recordIndex >= static_cast<int32_t>(records.size()))
            return;
        currentRecordPath = joined(cacheFolderPath, records[static_cast<size_t>(recordIndex)]);
        std::vector<char> bytes;
        if (!futils::loadFile(currentRecordPath, bytes)) {
            SDL_Log("Cannot load log cache");
            continue;
        }
        rapidjson::Document record;
        if (!outsidejson::parse(record, std::string_view(bytes.data(), bytes.size())) || !record.IsObject()) {
            // A record that cannot be read never will be: it goes without a request.
            std::remove(currentRecordPath.c_str());
            continue;
        }
        CloudRequest request(strutil::stringEndsWithCI(records[static_cast<size_t>(recordIndex)], "error.json")
                                 ? "log_software_error"
                                 : "log_software_data");
        // Every string member but those whose value starts with "_" (the file's own bookkeeping).
        for (auto member = record.MemberBegin(); member != record.MemberEnd(); ++member) {
            if (!member->value.IsString())
                continue;
            const std::string value(member->value.GetString(), member->value.GetStringLength());
            if (!value.empty() && value[0] == '_')
                continue;
            request.AddParam(member->name.GetString(), value);
        }
        const platform::HttpReply reply = cloud->PostRequest(request.ToString(cloud->GetSigningSecret()), &stop);
        if (!processResponse(reply))
            return;
    }
}

bool Logger::processResponse(const platform::HttpReply& reply)
{
    if (reply.transportError()) {
        // The record stays for a later run.
        SDL_Log("%s", reply.message.c_str());
        return false;
    }
    // Answered, whatever the answer: never sent again.
    std::remove(currentRecordPath.c_str());
    rapidjson::Document document;
    if (!outsidejson::parse(document, reply.body))
        return true;
    if (!document.IsObject()) {
        formatError();
        return true;
    }
    auto success = document.FindMember("success");
    if (success == document.MemberEnd() || !success->value.IsBool()) {
        formatError();
        return true;
    }
    if (!success->value.GetBool()) {
        logMessage(document);
        return true;
    }
    auto data = document.FindMember("data");
    if (data == document.MemberEnd() || !data->value.IsObject()) {
        formatError();
        return true;
    }
    auto done = data->value.FindMember("success");
    if (done == data->value.MemberEnd() || !done->value.IsBool())
        formatError();
    else if (!done->value.GetBool())
        logMessage(data->value);
    return true;
}
