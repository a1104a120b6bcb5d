#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace t3dtest {

namespace {

int listenOnLoopback(uint16_t& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

const char* reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::function<Reply(const Request&)> answer) : m_answer(std::move(answer))
{
    m_listener = listenOnLoopback(m_port);
    m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::answerWith(std::function<Reply(const Request&)> answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
}

uint16_t LoopbackHttpServer::closedPort()
{
    uint16_t port = 0;
    int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

void LoopbackHttpServer::serve()
{
    while (!m_stop) {
        pollfd waiting { m_listener, POLLIN, 0 };
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        handle(client);
        ::close(client);
    }
}

void LoopbackHttpServer::handle(int client)
{
    std::string received;
    Request request;
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        if (headerEnd != std::string::npos && received.size() >= headerEnd + 4 + contentLength)
            break;
        pollfd readable { client, POLLIN, 0 };
        if (::poll(&readable, 1, 50) <= 0)
            continue;
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos && (headerEnd = received.find("\r\n\r\n")) != std::string::npos) {
            std::string head = received.substr(0, headerEnd);
            size_t firstSpace = head.find(' ');
            size_t secondSpace = head.find(' ', firstSpace + 1);
            request.method = head.substr(0, firstSpace);
            request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
            request.headers = head.substr(head.find("\r\n") + 2);
            for (size_t at = 0; at < head.size();) {
                size_t end = head.find("\r\n", at);
                std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
                if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                    contentLength = std::stoul(line.substr(15));
                if (end == std::string::npos)
                    break;
                at = end + 2;
            }
        }
    }
    if (headerEnd == std::string::npos)
        return;
    request.body = received.substr(headerEnd + 4, contentLength);
    std::function<Reply(const Request&)> answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        answer = m_answer;
    }
    Reply reply = answer ? answer(request) : Reply {};
    for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n"
        + "Content-Type: " + reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size())
        + "\r\nConnection: close\r\n\r\n" + reply.body;
    for (size_t sent = 0; sent < text.size();) {
        ssize_t n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace t3dtest
