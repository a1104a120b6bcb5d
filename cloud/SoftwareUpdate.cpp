/*
 * Runs one update check at a time on a background thread: Check starts run, which posts the text
 * from requestText, lets readAnswer fill the answer fields and then calls the callback on that
 * same thread. Atomic flags carry the progress and outcome between the threads, but the answer
 * fields have no lock, so the owner reads them only after the callback.
 */
#include "cloud/SoftwareUpdate.h"

#include <SDL_log.h>

#include "cloud/Cloud.h"
#include "cloud/CloudRequest.h"
#include "core/OutsideJson.h"

void getString(std::string& out, const char* name, rapidjson::Value& object)
{
    auto member = object.FindMember(name);
    // The explicit length keeps text that holds a zero byte whole; a missing or mistyped member
    // clears what an earlier answer left in out.
    if (member != object.MemberEnd() && member->value.IsString())
        out.assign(member->value.GetString(), member->value.GetStringLength());
    else
        out.clear();
}

void getBool(bool& out, const char* name, rapidjson::Value& object, bool fallback)
{
    auto member = object.FindMember(name);
    out = member != object.MemberEnd() && member->value.IsBool() ? member->value.GetBool() : fallback;
}

void getInt(long long& out, const char* name, rapidjson::Value& object, int fallback)
{
    auto member = object.FindMember(name);
    // RapidJSON flags a number as Int exactly when it is an integer within the signed 32-bit range.
    out = member != object.MemberEnd() && member->value.IsInt() ? member->value.GetInt() : fallback;
}

SoftwareUpdate::SoftwareUpdate(Cloud& cloud_, const char* type, const char* version, char stabilityLetter)
    : softwareType(type ? type : "")
    , softwareVersion(version ? version : "")
    , stability(1, stabilityLetter)
    , cloud(cloud_)
{
}

SoftwareUpdate::~SoftwareUpdate()
{
    // Raised before the join, so that a callback not yet reached is skipped; the join itself is
    // needed because destroying a joinable std::thread ends the program.
    cancel = true;
    if (thread.joinable())
        thread.join();
}

void SoftwareUpdate::Check()
{
    // Only the owner's thread calls this, so the test and the set need no compare-exchange.
    if (checking)
        return;
    checking = true;
    // A finished thread stays joinable until it is joined, and assigning over it would end the
    // program. The last run may still be between clearing checking and its callback, hence the
    // cancel.
    if (thread.joinable()) {
        cancel = true;
        thread.join();
    }
    // Lowered only after the join: earlier, the old run could miss its cancellation.
    cancel = false;
    thread = std::thread([this] { run(); });
}

std::string SoftwareUpdate::requestText() const
{
    CloudRequest request("check_software_version");
    request.AddParam("os", std::string("M"));
    request.AddParam("software_type", softwareType);
    request.AddParam("software_version", softwareVersion);
    request.AddParam("stability", stability);
    return request.ToString(cloud.GetSigningSecret());
}

bool SoftwareUpdate::readAnswer(const std::string& body)
{
    rapidjson::Document document;
    if (!outsidejson::parse(document, body) || !document.IsObject())
        return false;
    auto data = document.FindMember("data");
    if (data == document.MemberEnd() || !data->value.IsObject())
        return false;
    rapidjson::Value& answer = data->value;
    auto success = answer.FindMember("success");
    if (success == answer.MemberEnd() || !success->value.IsTrue())
        return false;
    // Every test that can reject the reply is behind us, so a refused answer leaves the previous
    // one whole.
    getString(directDownloadUrl, "direct_download_url", answer);
    // A size of 3000000000 is above 2147483647, so it is stored as the fallback 0.
    getInt(fileSize, "file_size_bytes", answer, 0);
    getString(latestVersion, "latest_version", answer);
    getString(manualUpdateUrl, "manual_update_url", answer);
    getBool(needsUpdate, "needs_update", answer, false);
    getString(releaseDate, "release_date", answer);
    getString(releaseNotes, "release_notes", answer);
    return true;
}

void SoftwareUpdate::run()
{
    platform::HttpReply reply = cloud.PostRequest(requestText(), &cancel);
    // Assumed until readAnswer accepts the body, so both other branches leave it set.
    failed = true;
    connectionError = reply.transportError();
    if (reply.transportError())
        SDL_Log("The update check failed: %s", reply.message.c_str());
    else if (readAnswer(reply.body)) {
        failed = false;
        SDL_Log("The update check found version %s: %s", latestVersion.c_str(),
                needsUpdate ? "a newer version is available" : "this is the latest version");
    }
    else
        SDL_Log("The update check got no usable answer");
    // Cleared after the results are stored and before the callback, which therefore finds
    // IsChecking false. A cancelled check still updates the results.
    checking = false;
    if (callback && !cancel)
        callback(callbackData);
}
