#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "core/WorkersPool.h"
#include "platform/HttpClient.h"

class Cloud;
class CloudRequest;

// The base of the request-driven state machines: one worker thread that posts web-API requests
// one at a time, in the order posted, and hands every reply to HandleResponse on that thread; an
// abort flag that ends the transfer in progress; and ParseResponse, which reads the standard
// reply of the library methods and keeps its parts for the states.
class _StateMachine {
public:
    // Result codes of ParseResponse.
    static constexpr int kSuccess = 0;
    static constexpr int kLoginRefused = -1;
    static constexpr int kRefused = -2;
    static constexpr int kUnusableReply = -3;
    static constexpr int kTransportFailed = -4;
    static constexpr int kNoConnection = -12;

    explicit _StateMachine(Cloud& cloud);
    virtual ~_StateMachine();
    _StateMachine(const _StateMachine&) = delete;
    _StateMachine& operator=(const _StateMachine&) = delete;

    // Makes the envelope now, on the calling thread, and queues its transfer on the worker;
    // returns at once.
    void PostRequest(const CloudRequest& request);
    // Sign-in replies (login) are judged by their top-level "success" and "data.login_success";
    // the others by "data.success" (checkSuccess) or by "data.status_code" being 200.
    int ParseResponse(const platform::HttpReply& reply, bool login, bool checkSuccess);
    // The progress hook of the machine's transfers: non-zero (abort) while the flag is raised.
    static int progressFunction(void* machine, long long, long long, long long, long long);

    // The last parsed reply's "data" object (null when the reply had none), its
    // "status_code" number and its "msg". Read on the worker only.
    const rapidjson::Value* data() const { return dataMember; }
    int statusCode() const { return status; }
    const std::string& message() const { return msg; }

    std::atomic<bool> abort { false };

protected:
    // Called on the worker with the reply of every posted request.
    virtual void HandleResponse(const platform::HttpReply& reply) = 0;
    // Raises the abort flag and joins the worker: the running transfer ends at once and queued
    // requests are dropped. A derived machine calls it first in its destructor, so that no
    // reply reaches a half-destroyed machine.
    void Shutdown();

    Cloud& cloud;

private:
    std::unique_ptr<WorkersPool<void>> worker;
    rapidjson::Document document;
    const rapidjson::Value* dataMember { nullptr };
    int status { 0 };
    std::string msg;
};
