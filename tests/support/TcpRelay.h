#pragma once

// A loopback TCP relay between a program under test and one peer: what one side sends, the other
// receives, byte for byte (a TLS session passes through untouched). Cut, it closes every relayed
// connection and closes each new one at once, as a network that went away; joined again, it
// relays anew on the same port. One program of several can so lose a service the others keep.

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace t3dtest {

class TcpRelay {
public:
    explicit TcpRelay(int peerPort_) : peerPort(peerPort_)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener, 64) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        worker = std::thread([this] { run(); });
    }
    ~TcpRelay()
    {
        stopping = true;
        if (worker.joinable())
            worker.join();
        for (auto& [a, b] : pairs) {
            ::close(a);
            ::close(b);
        }
        if (listener >= 0)
            ::close(listener);
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int listeningPort() const { return port; }
    // Cuts every connection now and refuses the new ones until `join`.
    void cut() { wantCut = true; }
    void join() { wantCut = false; }

private:
    void run()
    {
        while (!stopping) {
            if (wantCut)
                dropAll();
            std::vector<pollfd> watched { { listener, POLLIN, 0 } };
            for (const auto& [a, b] : pairs) {
                watched.push_back({ a, POLLIN, 0 });
                watched.push_back({ b, POLLIN, 0 });
            }
            if (::poll(watched.data(), watched.size(), 50) <= 0)
                continue;
            if (watched[0].revents & POLLIN)
                accept();
            std::vector<size_t> ended;
            for (size_t i = 0; i < pairs.size(); ++i) {
                const pollfd& a = watched[1 + 2 * i];
                const pollfd& b = watched[2 + 2 * i];
                if ((a.revents && !pass(pairs[i].first, pairs[i].second))
                    || (b.revents && !pass(pairs[i].second, pairs[i].first)))
                    ended.push_back(i);
            }
            for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
                ::close(pairs[*it].first);
                ::close(pairs[*it].second);
                pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(*it));
            }
        }
    }
    void accept()
    {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        if (wantCut) {
            ::close(client);
            return;
        }
        const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(peerPort));
        if (peer < 0 || ::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (peer >= 0)
                ::close(peer);
            ::close(client);
            return;
        }
        pairs.emplace_back(client, peer);
    }
    // Moves what `from` has to `to`; false once either side ended.
    static bool pass(int from, int to)
    {
        char buffer[16384];
        const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    void dropAll()
    {
        for (auto& [a, b] : pairs) {
            ::close(a);
            ::close(b);
        }
        pairs.clear();
    }

    int peerPort { 0 };
    int listener { -1 };
    int port { 0 };
    std::atomic<bool> stopping { false };
    std::atomic<bool> wantCut { false };
    std::vector<std::pair<int, int>> pairs;
    std::thread worker;
};

}  // namespace t3dtest
