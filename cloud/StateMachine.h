#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdio>
#include <utility>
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
    // The web API's certificate was refused. Like no connection at all, the library goes on
    // offline; a handshake the far end broke off is no connection.
    static constexpr int kTlsFailed = -17;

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
    // Drops every posted request that has not started yet; a running one goes on.
    void DropQueuedRequests() { droppedUpTo = posted.load(); }
    // The progress hook of the machine's transfers: non-zero (abort) while the flag is raised.
    static int progressFunction(void* machine, long long, long long, long long, long long);

    // The last parsed reply's "data" object (null when the reply had none), its
    // "status_code" number and its "msg". Read on the worker only.
    const rapidjson::Value* data() const { return dataMember; }
    int statusCode() const { return status; }
    const std::string& message() const { return msg; }
    // Whether the last parsed reply was a transfer that ran out of time. Read on the worker only.
    bool replyTimedOut() const { return timedOut; }

    std::atomic<bool> abort { false };

    // The longest reply a request may bring: a gigabyte, some twelve million entries of a sync
    // reply, far beyond any real library, while an endless reply still ends with an error and
    // nothing applied. A reply longer than replySpillBytes (a whole library on a new computer)
    // goes on arriving into an unnamed file of the cloud folder instead of memory. Read when a
    // request is posted; tests make them small.
    std::size_t replyLimitBytes { std::size_t(1) << 30 };
    std::size_t replySpillBytes { std::size_t(8) << 20 };

    // Raises the abort flag and joins the worker: the running transfer ends at once and queued
    // requests are dropped; later posts do nothing. A derived machine calls it first in its
    // destructor, so that no reply reaches a half-destroyed machine; the owner calls it when
    // the cloud root the worker reaches goes before the machine does.
    void Shutdown();

protected:
    // Called on the worker with the reply of every posted request.
    virtual void HandleResponse(const platform::HttpReply& reply) = 0;
    // Queues a task behind the posted requests (it runs after them, on the worker).
    template <typename F>
    void PostTask(F task)
    {
        if (WorkersPool<void>* tasks = Worker())
            tasks->add_task(std::move(task));
    }

    Cloud& cloud;

private:
    // The worker, made at the first post unless the machine was shut down (main thread).
    WorkersPool<void>* Worker();
    std::unique_ptr<WorkersPool<void>> worker;
    bool stopped { false };
    // Requests are numbered as they are posted; those numbered up to droppedUpTo are skipped
    // when their turn comes.
    std::atomic<unsigned long long> posted { 0 };
    std::atomic<unsigned long long> droppedUpTo { 0 };
    rapidjson::Document document;
    const rapidjson::Value* dataMember { nullptr };
    int status { 0 };
    std::string msg;
    bool timedOut { false };
};

// A context (a library) moved through a fixed set of states. A state posts its request when it is
// entered; the current state handles the reply on the request worker and names the next state,
// which the main thread applies on its next turn. A context that keeps what a reply handler
// parsed is told on the main thread whether the reply's next state was taken (onResponseTaken,
// before the change) or thrown away by a preemption (onResponseDiscarded), so that it applies
// the parsed reply only there and never on the worker. A state queued by the main thread waits while
// the current one is busy, unless it is preemptive: then the running request is aborted and
// drained from the worker first. Every change is printed and reported to the context.
template <typename T>
class StateMachine : public _StateMachine {
public:
    class State {
    public:
        virtual void Enter(T&) {}
        virtual void Exit(T&) {}
        virtual bool IsPreemptive() const { return false; }
        virtual bool IsPreemptible() const { return true; }
        virtual const char* GetName() const = 0;
        virtual State* HandleResponse(T&, const platform::HttpReply&) { return nullptr; }

    protected:
        ~State() = default;
    };

    enum DrainStatus : int { Idle = 0, Draining = 1, Drained = 2 };

    StateMachine(Cloud& cloud, T& context_, State* initial) : _StateMachine(cloud), currentState(initial), context(context_) {}
    ~StateMachine() override { Shutdown(); }

    // One main-thread step: applies the reply's next state, or the queued state once the
    // current one allows it.
    void ProcessEvents()
    {
        // A context that still prepares the taken reply's next state (long work done a part
        // per turn) holds the machine: neither that state nor a queued one is taken before it
        // is done.
        if constexpr (requires(T& t) { t.isPreparingState(); }) {
            if (heldState) {
                if (context.isPreparingState())
                    return;
                ChangeState(std::exchange(heldState, nullptr));
                return;
            }
        }
        State* queued = queuedState.load();
        if (!queued || (currentState && !currentState->IsPreemptible() && !queued->IsPreemptive())) {
            State* next = responseState.exchange(nullptr);
            if (next) {
                if constexpr (requires(T& t) { t.onResponseTaken(); })
                    context.onResponseTaken();
                if constexpr (requires(T& t) { t.isPreparingState(); }) {
                    if (context.isPreparingState()) {
                        heldState = next;
                        return;
                    }
                }
            }
            ChangeState(next);
            return;
        }
        if (drainStatus == Draining)
            return;
        if (drainStatus == Idle && currentState && !currentState->IsPreemptible()) {
            drainStatus = Draining;
            abort = true;
            PostTask([this] {
                drainStatus = Drained;
                abort = false;
            });
            return;
        }
        responseState.exchange(nullptr);
        if constexpr (requires(T& t) { t.onResponseDiscarded(); })
            context.onResponseDiscarded();
        ChangeState(queued);
        queuedState = nullptr;
        drainStatus = Idle;
    }

    void ChangeState(State* next)
    {
        if (!next)
            return;
        if (currentState) {
            currentState->Exit(context);
            // What was done on the way out may leave the named state untrue (a sync whose result
            // could not be saved is not synchronised): a context that can tell names the state
            // taken instead.
            if constexpr (requires(T& t, State* s) { { t.stateAfterExit(s) } -> std::same_as<State*>; })
                next = context.stateAfterExit(next);
        }
        std::printf("Changing state from %s to %s\n", currentState ? currentState->GetName() : "Nothing", next->GetName());
        std::fflush(stdout);
        State* previous = currentState;
        currentState = next;
        context.onStateChanged(previous);
        next->Enter(context);
    }

    State* GetCurrentState() const { return currentState; }

    std::atomic<State*> queuedState { nullptr };
    std::atomic<int> drainStatus { Idle };

protected:
    void HandleResponse(const platform::HttpReply& reply) override
    {
        responseState.exchange(currentState ? currentState->HandleResponse(context, reply) : nullptr);
    }

private:
    State* currentState;
    std::atomic<State*> responseState { nullptr };
    // The next state of a taken reply while the context prepares it (main thread only).
    State* heldState { nullptr };
    T& context;
};
