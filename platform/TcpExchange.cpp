/*
 * Runs one IPv4 TCP conversation on a non-blocking socket: resolve stores the address and port,
 * open connects to them, and sendAll and receiveExact then move bytes over the same descriptor, so
 * the calls belong in that order. When the socket would block, they turn to waitFor, which polls
 * until the socket is ready, the deadline passes or the cancel flag is set; an outcome other than
 * Done goes straight back to the caller. A call that does not end in Done leaves its reason in
 * m_error.
 */
#include "platform/TcpExchange.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// How long one wait lasts before the cancel flag is looked at again.
constexpr int kSliceMs = 50;

}  // namespace

TcpExchange::TcpExchange(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel)
    : m_deadline(deadline), m_cancel(cancel)
{
}

TcpExchange::~TcpExchange()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TcpExchange::Outcome TcpExchange::resolve(const std::string& host, std::uint16_t port)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found) {
        // For EAI_SYSTEM the real cause is in errno; the other codes have their own texts.
        m_error = status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status);
        return Outcome::Failed;
    }
    // The AF_INET hint is what makes this cast valid. The first address found is taken, already in
    // network byte order, and copied before the list is freed.
    m_address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    m_port = port;
    ::freeaddrinfo(found);
    return Outcome::Done;
}

TcpExchange::Outcome TcpExchange::open()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return fail(errno);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = m_address;
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return Outcome::Done;
    if (errno != EINPROGRESS)
        return fail(errno);
    // The connect goes on in the background, and the socket turns writable when it ends, whether
    // it succeeded or not; SO_ERROR then tells which.
    Outcome ready = waitFor(POLLOUT);
    if (ready != Outcome::Done)
        return ready;
    int problem = 0;
    socklen_t size = sizeof problem;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &problem, &size) != 0)
        return fail(errno);
    return problem == 0 ? Outcome::Done : fail(problem);
}

TcpExchange::Outcome TcpExchange::sendAll(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising
        // SIGPIPE, which by default ends the process. A short send only advances sent: if 600 of
        // 1000 bytes are taken, the next round offers the remaining 400.
        ssize_t n = ::send(m_fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Outcome ready = waitFor(POLLOUT);
            if (ready != Outcome::Done)
                return ready;
            continue;
        }
        return fail(n < 0 ? errno : EPIPE);
    }
    return Outcome::Done;
}

TcpExchange::Outcome TcpExchange::receiveExact(void* buffer, std::size_t length)
{
    auto* bytes = static_cast<char*>(buffer);
    // Counts this call alone, and keeps the partial count when the call ends early.
    m_received = 0;
    while (m_received < length) {
        ssize_t n = ::recv(m_fd, bytes + m_received, length - m_received, 0);
        if (n > 0) {
            m_received += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            m_error = "the connection was closed";
            return Outcome::Failed;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            Outcome ready = waitFor(POLLIN);
            if (ready != Outcome::Done)
                return ready;
            continue;
        }
        return fail(errno);
    }
    return Outcome::Done;
}

TcpExchange::Outcome TcpExchange::waitFor(short events)
{
    for (;;) {
        if (m_cancel && m_cancel->load()) {
            m_error = "the exchange was abandoned";
            return Outcome::Cancelled;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline
                                                                          - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            m_error = "no answer before the deadline";
            return Outcome::TimedOut;
        }
        pollfd waiting { m_fd, events, 0 };
        // Capped at one slice so that a raised cancel flag is noticed soon: with 120 ms left, the
        // waits last at most 50, 50 and 20 ms. A slice that runs out, or an interrupted poll, goes
        // round to both checks again.
        int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), kSliceMs)));
        if (ready < 0 && errno != EINTR)
            return fail(errno);
        // An error or hang-up shows as ready; the next call reports it.
        if (ready > 0)
            return Outcome::Done;
    }
}

TcpExchange::Outcome TcpExchange::fail(int errorNumber)
{
    m_error = std::strerror(errorNumber);
    return Outcome::Failed;
}

}  // namespace platform
