#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A reply body that went to a file as it arrived: an unnamed file, the user's alone, that goes
// with the last copy of the reply; its bytes are read through a read-only mapping.
class SpilledBody {
public:
    // Takes the descriptor of a file of `size` bytes; empty (fd closed) when it cannot be mapped.
    SpilledBody(int fd, std::size_t size);
    ~SpilledBody();
    SpilledBody(const SpilledBody&) = delete;
    SpilledBody& operator=(const SpilledBody&) = delete;
    bool mapped() const { return size == 0 || data != nullptr; }
    std::string_view bytes() const { return { data, data ? size : 0 }; }

private:
    int fd;
    std::size_t size;
    const char* data { nullptr };
};

// The outcome of one HTTP transfer. The HTTP status is kept for callers that want it; the web
// API's callers judge a reply by its body alone.
struct HttpReply {
    enum class Error {
        None,
        // The peer could not be reached: connection refused or failed, host or proxy not found, or
        // a secure connection the far end broke off before it was made (a relay whose server is
        // down accepts and closes). No byte of the request left this computer.
        NoConnection,
        // The caller's cancel flag ended the transfer.
        Aborted,
        // Any other transport failure: time-out, a refused certificate, send or receive failure, a
        // reply too big.
        Failed,
    };

    Error error { Error::None };
    long status { 0 };
    std::string body;
    // Set instead of `body` when the body went to a file (HttpRequest::spillFolder).
    std::shared_ptr<const SpilledBody> spilledBody;
    // The body, wherever it arrived.
    std::string_view text() const { return spilledBody ? spilledBody->bytes() : std::string_view(body); }
    // Why the transfer failed; empty when it did not.
    std::string message;
    // The peer's certificate failed verification (error Failed): not trusted, expired, made out
    // to another host, or the CA bundle that should vouch for it is unreadable. Only then:
    // callers say so in words that name it, since a retry alone does not mend it.
    bool certificateRefused { false };
    // The transfer ran out of time (error Failed): connecting, waiting for the peer's next byte
    // or the whole transfer took longer than the request allows.
    bool timedOut { false };

    bool transportError() const { return error != Error::None; }
};

// One request over https (other schemes are refused before anything is sent; plain http only
// when the caller allows it for a peer that sees no secret).
struct HttpRequest {
    std::string url;
    bool allowPlainHttp { false };
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The CA bundle that verifies an https peer; empty uses the system's certificate store.
    std::string caFile;
    // Raised from another thread, either flag ends the transfer within a tenth of a second:
    // `cancel` is the caller's, `stop` the owner's (raised when the owner shuts down).
    const std::atomic<bool>* cancel { nullptr };
    const std::atomic<bool>* stop { nullptr };
    // Called during the transfer with the download total and count and the upload total and
    // count in bytes; a non-zero result ends the transfer as a cancel does.
    int (*progressHook)(void* user, long long downloadTotal, long long downloaded, long long uploadTotal,
                        long long uploaded) { nullptr };
    void* progressUser { nullptr };
    // A reply body longer than this fails the transfer instead of filling memory or the disk.
    std::size_t maxReplyBytes { 64u << 20 };
    // A folder only the user may enter: a body that grows past spillAboveBytes goes on arriving
    // into an unnamed file there (HttpReply::spilledBody) instead of memory, up to maxReplyBytes.
    // Empty: every body is kept in memory.
    std::string spillFolder;
    std::size_t spillAboveBytes { 8u << 20 };
    // How long connecting may take, and how long the peer may send nothing at all before the
    // transfer is given up; a stuck peer never holds the caller's thread for ever.
    long connectTimeoutSeconds { 30 };
    long stallTimeoutSeconds { 120 };
    // How long the whole transfer may take, however steadily the peer sends: a peer that drips
    // a few bytes at a time never trips the stall timer, this ends it. 0 sets no such limit.
    long totalTimeoutSeconds { 0 };
};

// Synchronous transfers on the caller's thread; safe to run on several threads at once.
HttpReply httpPost(const HttpRequest& request);
HttpReply httpGet(const HttpRequest& request);

// Whether a transfer runs now or ended less than `grace` ago, in any thread of the process: the
// replies it brought may still be on their way to the main thread, which then looks for them
// often; otherwise it may rest. Any thread.
bool transfersRecentlyActive(std::chrono::milliseconds grace);

}  // namespace platform
