/*
 * Runs a small HTTP or HTTPS server on a thread of its own, for tests to point a client at. The
 * constructor prepares TLS when asked, opens the listening socket and starts serve(), which takes
 * connections one after another and gives each to handle() for one request and one reply. Bytes
 * pass through receiveSome() and sendAll(), which pick TLS or the bare socket by m_session. The
 * caller's thread and the server's share the reply function and the request list under m_mutex.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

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
    // Port 0 lets the kernel pick a free port, so test programs running side by side do not
    // collide; getsockname() below reads back which one it was.
    address.sin_port = 0;
    // The connections are served one at a time: the queue holds every client of a test that
    // connect at once, instead of leaving some to wait out a SYN retransmission.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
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

// A throwaway CA and a server certificate for localhost and 127.0.0.1 it signed, made once per
// test program with OpenSSL's command line.
const TempDir& certificates()
{
    static TempDir folder;
    static bool made = false;
    if (!made) {
        made = true;
        const auto p = [](const char* name) { return folder.file(name); };
        // -nodes leaves the private keys unencrypted, so loading server.key needs no passphrase.
        const std::vector<std::string> ec { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes" };
        std::vector<std::string> ca { "openssl", "req", "-x509" };
        ca.insert(ca.end(), ec.begin(), ec.end());
        ca.insert(ca.end(), { "-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "2", "-subj", "/CN=Throwaway test CA",
                              "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                              "keyUsage=critical,keyCertSign,cRLSign" });
        runTool(ca);
        std::vector<std::string> request { "openssl", "req" };
        request.insert(request.end(), ec.begin(), ec.end());
        request.insert(request.end(), { "-keyout", p("server.key"), "-out", p("server.csr"), "-subj", "/CN=localhost" });
        runTool(request);
        folder.write("server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                   "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
        runTool({ "openssl", "x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
                  "-CAcreateserial", "-out", p("server.pem"), "-days", "2", "-extfile", p("server.ext") });
    }
    return folder;
}

}  // namespace

// Defined here so that the header needs no OpenSSL types. SSL_CTX_free() takes null, so a context
// that could not be made needs no check.
struct LoopbackHttpServer::Tls {
    SSL_CTX* context { nullptr };
    ~Tls() { SSL_CTX_free(context); }
};

std::string LoopbackHttpServer::caFile()
{
    return certificates().file("ca.pem");
}

LoopbackHttpServer::LoopbackHttpServer(std::function<Reply(const Request&)> answer, Scheme scheme)
    : m_closesAtOnce(scheme == Scheme::ClosesAtOnce)
    , m_answer(std::move(answer))
{
    if (scheme == Scheme::Https) {
        // A client that goes away mid-reply must not end the test program: TLS writes have no
        // MSG_NOSIGNAL of their own.
        std::signal(SIGPIPE, SIG_IGN);
        m_tls = std::make_shared<Tls>();
        m_tls->context = SSL_CTX_new(TLS_server_method());
        const TempDir& certs = certificates();
        if (!m_tls->context
            || SSL_CTX_use_certificate_file(m_tls->context, certs.file("server.pem").c_str(), SSL_FILETYPE_PEM) != 1
            || SSL_CTX_use_PrivateKey_file(m_tls->context, certs.file("server.key").c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("the test server's certificate (is openssl installed?)");
    }
    m_listener = listenOnLoopback(m_port);
    // Started last: serve() reads m_listener, m_tls and m_closesAtOnce without a lock, so they
    // must be final by now.
    m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // An idle serve() wakes from its poll every 50 ms and sees the flag, so the join needs no last
    // connection. The listener is closed only afterwards, as the thread polls it until then.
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

// handle() copies the reply function only once it has finished reading, so a request still
// arriving during this call also gets the new answer.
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
        if (m_closesAtOnce) {
            ::close(client);
            continue;
        }
        SSL* session = nullptr;
        if (m_tls) {
            // A client that never finishes its handshake does not hold the server for ever.
            timeval limit { 10, 0 };
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            session = SSL_new(m_tls->context);
            if (!session || SSL_set_fd(session, client) != 1 || SSL_accept(session) != 1) {
                // SSL_free() takes null and leaves the descriptor from SSL_set_fd() open, so the
                // socket is closed separately. The error queue belongs to the thread and would
                // carry over to the next connection.
                SSL_free(session);
                ERR_clear_error();
                ::close(client);
                continue;
            }
        }
        m_session = session;
        handle(client);
        m_session = nullptr;
        if (session) {
            // Sends the notice that the stream ended on purpose, which must go out before the
            // socket closes.
            SSL_shutdown(session);
            SSL_free(session);
        }
        ::close(client);
    }
}

// Reads until the head and the announced body are in, records the request, then replies. A client
// that closes or fails before that is neither recorded nor answered. When the ten seconds run out
// with the head complete, the request is recorded and answered with as much body as came.
void LoopbackHttpServer::handle(int client)
{
    std::string received;
    Request request;
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        // With the blank line found at 60 and a Content-Length of 10, the request is whole at 60 +
        // 4 + 10 = 74 bytes.
        if (headerEnd != std::string::npos && received.size() >= headerEnd + 4 + contentLength)
            break;
        pollfd readable { client, POLLIN, 0 };
        // A TLS record can hold more than the 4096-byte buffer; the rest then waits decrypted
        // inside the session, where poll() on the socket cannot see it.
        const bool buffered = m_session && SSL_pending(static_cast<SSL*>(m_session)) > 0;
        if (!buffered && ::poll(&readable, 1, 50) <= 0)
            continue;
        const long n = receiveSome(client, buffer, sizeof buffer);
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
        // Stored before the reply goes out, so once a client has its reply, requests() holds the
        // request. The function is copied and called outside the lock, so it may itself call
        // requests() or answerWith().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        answer = m_answer;
    }
    Reply reply = answer ? answer(request) : Reply {};
    // Slept in 10 ms steps so that destruction cuts it short; a delay of 25 ms takes three steps.
    for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n"
        + "Content-Type: " + reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size())
        + "\r\nConnection: close\r\n\r\n" + reply.body;
    if (reply.dripMs <= 0) {
        sendAll(client, text);
        return;
    }
    // The head goes out whole with the full Content-Length, then the body trickles: 5 bytes at 100
    // ms take about half a second.
    const size_t head = text.size() - reply.body.size();
    if (!sendAll(client, text.substr(0, head)))
        return;
    for (size_t at = head; at < text.size() && !m_stop; ++at) {
        if (!sendAll(client, text.substr(at, 1)))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.dripMs));
    }
}

long LoopbackHttpServer::receiveSome(int client, char* buffer, size_t size)
{
    if (m_session)
        return SSL_read(static_cast<SSL*>(m_session), buffer, static_cast<int>(size));
    return static_cast<long>(::recv(client, buffer, size, 0));
}

bool LoopbackHttpServer::sendAll(int client, const std::string& text)
{
    // One write may take only part of the text, so the next goes on from `sent`. MSG_NOSIGNAL
    // turns a vanished client into a false return instead of a SIGPIPE.
    for (size_t sent = 0; sent < text.size();) {
        const long n = m_session
            ? SSL_write(static_cast<SSL*>(m_session), text.data() + sent, static_cast<int>(text.size() - sent))
            : static_cast<long>(::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace t3dtest
