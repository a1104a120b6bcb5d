/*
 * Carries web-API requests from the posting thread to a single worker and turns replies into
 * result codes. PostRequest builds the text and queues it; the worker performs the transfer and
 * passes the reply to the derived HandleResponse, where ParseResponse can read it. The parsed
 * parts are plain members without a lock, which holds because one worker handles one reply at a
 * time. The atomic abort flag and request numbers are how other threads stop or skip work.
 */
#include "cloud/StateMachine.h"

#include <SDL_log.h>

#include <cstdlib>

#include "cloud/Cloud.h"
#include "cloud/CloudRequest.h"
#include "core/OutsideJson.h"

namespace {

bool isTrue(const rapidjson::Value& object, const char* name)
{
    auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsTrue();
}

}  // namespace

_StateMachine::_StateMachine(Cloud& cloud_) : cloud(cloud_) {}

// Returns null once the machine is shut down, so callers test the result before queuing.
WorkersPool<void>* _StateMachine::Worker()
{
    // Started with the first request: a library that never signs in needs no thread.
    if (!worker && !stopped)
        worker = std::make_unique<WorkersPool<void>>(1);
    return worker.get();
}

_StateMachine::~_StateMachine()
{
    // Harmless after an earlier Shutdown, as resetting an empty worker does nothing.
    Shutdown();
}

void _StateMachine::Shutdown()
{
    // Raised before the reset, which waits for the worker: the running transfer sees the flag and
    // need not run to its end.
    abort = true;
    stopped = true;
    worker.reset();
}

void _StateMachine::PostRequest(const CloudRequest& request)
{
    WorkersPool<void>* requests = Worker();
    if (!requests)
        return;
    std::string text = request.ToString(cloud.GetSigningSecret());
    // With three requests posted, DropQueuedRequests sets droppedUpTo to 3: those of 1 to 3 still
    // waiting are skipped, while the next post gets 4 and runs.
    const unsigned long long number = ++posted;
    requests->add_task([this, number, text = std::move(text), limit = replyLimitBytes, spillAbove = replySpillBytes] {
        if (number <= droppedUpTo)
            return;
        platform::HttpRequest session;
        cloud.SetupWebApiSession(session);
        session.body = text;
        session.progressHook = &_StateMachine::progressFunction;
        // Must be this machine, since progressFunction casts the pointer back to _StateMachine.
        session.progressUser = this;
        session.cancel = &abort;
        // A sync reply lists every entry a library changed, a whole library on a new computer:
        // a large one arrives into a file in the cloud's private folder instead of memory.
        session.maxReplyBytes = limit;
        session.spillAboveBytes = spillAbove;
        session.spillFolder = cloud.GetCloudFolder().str('/');
        HandleResponse(cloud.Perform(session));
    });
}

int _StateMachine::progressFunction(void* machine, long long, long long, long long, long long)
{
    return static_cast<_StateMachine*>(machine)->abort ? 1 : 0;
}

int _StateMachine::ParseResponse(const platform::HttpReply& reply, bool login, bool checkSuccess)
{
    // Cleared first, so that an early return leaves nothing of the previous reply; dataMember
    // points into document, which the next parse overwrites.
    status = 0;
    msg.clear();
    dataMember = nullptr;
    timedOut = reply.transportError() && reply.timedOut;
    if (reply.transportError()) {
        SDL_Log("%s", reply.message.c_str());
        // Tested before the error kind, so a refused certificate is never reported as a missing
        // connection.
        if (reply.certificateRefused)
            return kTlsFailed;
        return reply.error == platform::HttpReply::Error::NoConnection ? kNoConnection : kTransportFailed;
    }
    if (!outsidejson::parse(document, reply.text()) || !document.IsObject())
        return kUnusableReply;
    if (login) {
        auto success = document.FindMember("success");
        if (success == document.MemberEnd())
            return kUnusableReply;
        if (!success->value.IsTrue()) {
            auto code = document.FindMember("status_code");
            // Only the text "401" counts as a refused login; a numeric 401 gives kRefused.
            if (code != document.MemberEnd() && code->value.IsString() && std::string(code->value.GetString()) == "401")
                return kLoginRefused;
            return kRefused;
        }
    }
    auto data = document.FindMember("data");
    if (data == document.MemberEnd() || !data->value.IsObject())
        return kUnusableReply;
    // Kept before the verdict, so a refused reply's data can still be read.
    dataMember = &data->value;
    if (login)
        return isTrue(data->value, "login_success") ? kSuccess : kRefused;
    // Success here returns before status_code is read, so statusCode() stays 0.
    if (checkSuccess && isTrue(data->value, "success"))
        return kSuccess;
    auto code = data->value.FindMember("status_code");
    if (code == data->value.MemberEnd() || !code->value.IsString())
        return kUnusableReply;
    // The code must arrive as text: "200" becomes 200, and text without leading digits becomes 0.
    status = std::atoi(code->value.GetString());
    // Returns before msg is read, so message() stays empty for these requests.
    if (checkSuccess)
        return kRefused;
    if (status == 200)
        return kSuccess;
    auto text = data->value.FindMember("msg");
    if (text != data->value.MemberEnd() && text->value.IsString())
        msg.assign(text->value.GetString(), text->value.GetStringLength());
    return kRefused;
}
