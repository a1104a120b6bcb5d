#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace t3dtest {

// A stand-in web server on 127.0.0.1 for tests of HTTP clients: it answers every request with
// what the reply function returns and keeps each request it received. One connection at a
// time, one request per connection (the reply closes it). Plain http, or https with a
// certificate for localhost and 127.0.0.1 signed by a throwaway CA (`caFile`). Or a peer that
// accepts every connection and closes it before reading a byte (`ClosesAtOnce`), as a relay does
// whose server has stopped; its address is an https one.
class LoopbackHttpServer {
public:
    enum class Scheme { Http, Https, ClosesAtOnce };
    struct Request {
        std::string method;
        std::string target;
        std::string headers;  // the header lines as received
        std::string body;
    };
    struct Reply {
        int status { 200 };
        std::string contentType { "application/json" };
        std::string body;
        // Holds the reply back this long (cancel and time-out tests).
        int delayMs { 0 };
        // Sends the body one byte at a time, this long apart (a peer that drips).
        int dripMs { 0 };
    };

    explicit LoopbackHttpServer(std::function<Reply(const Request&)> answer, Scheme scheme = Scheme::Http);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const { return m_port; }
    std::string url() const
    {
        // The address itself, not "localhost": another program on the same port of ::1 is never
        // asked in its place.
        return (m_tls || m_closesAtOnce ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port);
    }
    // The CA that signed the https server's certificate (made once per test program).
    static std::string caFile();
    std::vector<Request> requests();
    // Replaces the reply function; the next request gets the new answer.
    void answerWith(std::function<Reply(const Request&)> answer);

    // A port on 127.0.0.1 on which nothing listens (a connection there is refused).
    static uint16_t closedPort();

private:
    void serve();
    void handle(int client);
    struct Tls;
    // Reads and writes through TLS when the server speaks https.
    long receiveSome(int client, char* buffer, size_t size);
    bool sendAll(int client, const std::string& text);

    std::shared_ptr<Tls> m_tls;
    bool m_closesAtOnce { false };
    void* m_session { nullptr };  // the TLS session of the connection being served
    int m_listener { -1 };
    uint16_t m_port { 0 };
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::function<Reply(const Request&)> m_answer;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

}  // namespace t3dtest
