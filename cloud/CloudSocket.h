#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CloudLibrary;
namespace platform {
class TcpExchange;
}

// The push-socket server's byte stream cut into messages: each ends with a NUL byte; of a
// message only its first bytes are kept (and logged), the rest up to its NUL is dropped.
class PushMessageReader {
public:
    enum class Message { None, Sync, Other };
    static constexpr size_t kMessageKept = 60;

    // Takes one byte; at a NUL says which message ended (its text is then `Last()`).
    Message Take(char byte);
    const std::string& Last() const { return last; }

private:
    std::string received;
    std::string last;
};

// The push socket of a signed-in library: one TCP connection to the push-socket server, kept
// by a thread of its own, which identifies the account and raises a flag when the server asks
// for a sync. The main thread pops the flags once per turn.
class CloudSocket {
public:
    explicit CloudSocket(CloudLibrary& library);
    ~CloudSocket();
    CloudSocket(const CloudSocket&) = delete;
    CloudSocket& operator=(const CloudSocket&) = delete;

    // Connects (and keeps reconnecting) until Close.
    void Open();
    void Close();
    // Closes the socket for good and joins its thread; Open does nothing after it. The library
    // calls it when its cloud root closes, since the thread looks up the push server there.
    void Stop();
    bool PopSyncMessage() { return syncPending.exchange(false); }
    // Raised when a connection cannot be made or, once made, ends while the socket is open.
    bool PopConnectionFailure() { return connectionFailed.exchange(false); }
    void PrepareIdentifyMessage();
    const std::string& GetIdentifyMessage() const { return identify; }

    // How long the thread waits before it connects again after a failure; any time, from any
    // thread (a wait already begun keeps its length).
    void SetReconnectDelay(std::chrono::milliseconds delay)
    {
        std::lock_guard lock(mutex);
        reconnectDelay = delay;
    }
    bool IsConnected() const { return connected; }
    // How many whole messages the server has sent so far.
    unsigned GetMessageCount() const { return messageCount; }

private:
    void Control();
    void Connect();
    void HandleError(const char* what, const std::string& reason);

    CloudLibrary& library;
    std::string identify;
    std::atomic<bool> running { true };
    std::atomic<bool> open { false };
    std::atomic<bool> connected { false };
    std::atomic<bool> syncPending { false };
    std::atomic<bool> connectionFailed { false };
    std::atomic<unsigned> messageCount { 0 };
    // Raised to end the connection's waits: by Close and by destruction.
    std::atomic<bool> hangUp { false };
    std::mutex mutex;
    std::condition_variable wake;
    unsigned wakeCount { 0 };
    std::chrono::milliseconds reconnectDelay { std::chrono::seconds(20) };
    std::thread thread;
};
