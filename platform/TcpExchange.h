#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One client connection over TCP whose every step (resolving, connecting, sending, receiving)
// shares a single deadline, and which gives up early when a cancel flag is raised. Each call
// waits in short slices, so neither a silent peer nor a full send buffer holds the caller
// past the deadline. What was sent stays sent: a peer that resumes later still reads it.
class TcpExchange {
public:
    enum class Outcome { Done, Failed, TimedOut, Cancelled };

    TcpExchange(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel);
    ~TcpExchange();
    TcpExchange(const TcpExchange&) = delete;
    TcpExchange& operator=(const TcpExchange&) = delete;

    // Resolves host to an IPv4 address.
    Outcome resolve(const std::string& host, std::uint16_t port);
    // Connects to the resolved address.
    Outcome open();
    Outcome sendAll(const void* data, std::size_t length);
    // Reads exactly length bytes, in as many pieces as the peer sends them. A peer that
    // closes early fails the call; received() tells how many bytes came.
    Outcome receiveExact(void* buffer, std::size_t length);

    std::size_t received() const { return m_received; }
    // Why the last call did not end in Done.
    const std::string& error() const { return m_error; }

private:
    // Waits until the socket is ready for events or the deadline passes.
    Outcome waitFor(short events);
    Outcome fail(int errorNumber);

    std::chrono::steady_clock::time_point m_deadline;
    const std::atomic<bool>* m_cancel = nullptr;
    int m_fd = -1;
    std::uint32_t m_address = 0;  // network byte order
    std::uint16_t m_port = 0;
    std::size_t m_received = 0;
    std::string m_error;
};

}  // namespace platform
