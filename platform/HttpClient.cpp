#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// libcurl's global state is set up once per process, before the first handle on any thread.
void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How often a waiting transfer looks at its cancel flags: a stalled peer never holds a
// shutdown for longer than this.
constexpr int kFlagPollMs = 100;

struct Transfer {
    const HttpRequest* request { nullptr };
    std::string body;
    bool tooBig { false };
    // The file the body goes to once it outgrew memory, and how much it holds.
    int spillFd { -1 };
    size_t spilled { 0 };
    int spillError { 0 };
    ~Transfer()
    {
        if (spillFd >= 0)
            ::close(spillFd);
    }
};

bool writeFully(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// An unnamed file in the folder, readable and writable by its maker alone; where the file system
// cannot make one, a named one removed at once.
int openSpillFile(const std::string& folder)
{
#ifdef O_TMPFILE
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return unnamed;
#endif
    std::string pattern = folder + "/.reply-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(pattern.c_str());
    return named;
}

// Moves what the body holds so far into its file; false (errno kept) when none could be had.
bool startSpilling(Transfer& transfer)
{
    transfer.spillFd = openSpillFile(transfer.request->spillFolder);
    if (transfer.spillFd < 0 || !writeFully(transfer.spillFd, transfer.body.data(), transfer.body.size()))
        return false;
    transfer.spilled = transfer.body.size();
    std::string().swap(transfer.body);
    return true;
}

size_t receive(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const HttpRequest& request = *transfer->request;
    const size_t length = size * count;
    const size_t held = transfer->spillFd >= 0 ? transfer->spilled : transfer->body.size();
    if (held + length > request.maxReplyBytes) {
        transfer->tooBig = true;
        return 0;  // anything but the full length ends the transfer
    }
    if (transfer->spillFd < 0 && !request.spillFolder.empty() && held + length > request.spillAboveBytes
        && !startSpilling(*transfer)) {
        transfer->spillError = errno ? errno : EIO;
        return 0;
    }
    if (transfer->spillFd >= 0) {
        if (!writeFully(transfer->spillFd, data, length)) {
            transfer->spillError = errno ? errno : EIO;
            return 0;
        }
        transfer->spilled += length;
        return length;
    }
    transfer->body.append(data, length);
    return length;
}

bool cancelled(const HttpRequest& request)
{
    return (request.cancel && request.cancel->load()) || (request.stop && request.stop->load());
}

int progress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
{
    auto* transfer = static_cast<Transfer*>(user);
    const HttpRequest& request = *transfer->request;
    if (request.progressHook
        && request.progressHook(request.progressUser, downloadTotal, downloaded, uploadTotal, uploaded) != 0)
        return 1;
    return cancelled(request) ? 1 : 0;
}

// Runs the transfer on a multi handle of its own, so that the cancel flags are looked at every
// kFlagPollMs even while the peer sends nothing (the progress callback alone comes about once a
// second then).
CURLcode run(CURL* curl, const HttpRequest& request)
{
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi.get(), curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE)
                    code = message->data.result;
            }
            break;
        }
        if (cancelled(request)) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kFlagPollMs, nullptr);
    }
    curl_multi_remove_handle(multi.get(), curl);
    return code;
}

HttpReply::Error classify(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return HttpReply::Error::None;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    // The handshake failed for another reason than the peer's certificate (that is
    // CURLE_PEER_FAILED_VERIFICATION): most often the far end closed or reset the connection
    // before it was secured, as a relay does whose server is down. The request was never sent.
    case CURLE_SSL_CONNECT_ERROR:
        return HttpReply::Error::NoConnection;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpReply::Error::Aborted;
    default:
        return HttpReply::Error::Failed;
    }
}

// Failures of the peer's certificate: it was checked and refused, or could not be checked
// against the CA bundle the request names. A handshake broken off by the far end is not one.
bool isCertificateRefused(CURLcode code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return true;
    default:
        return false;
    }
}

HttpReply failed(HttpReply::Error error, std::string message)
{
    HttpReply reply;
    reply.error = error;
    reply.message = std::move(message);
    return reply;
}

HttpReply perform(const HttpRequest& request, bool post)
{
    initialiseCurl();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return failed(HttpReply::Error::Failed, "Cannot create a transfer");
    CURL* curl = handle.get();
    Transfer transfer;
    transfer.request = &request;
    char errorText[CURL_ERROR_SIZE] = {};

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown)
            return failed(HttpReply::Error::Failed, "Cannot build the request headers");
        headers.release();
        headers.reset(grown);
    }

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Only web addresses: a reply or a setting can never turn a request into a file read or
    // another protocol, and redirects are not followed. Plain http only where the caller says
    // its peer sees nothing secret.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.allowPlainHttp ? "http,https" : "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSeconds);
    if (request.totalTimeoutSeconds > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.totalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    if (post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = run(curl, request);
    HttpReply reply;
    reply.error = classify(code);
    reply.certificateRefused = isCertificateRefused(code);
    reply.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    if (code == CURLE_ABORTED_BY_CALLBACK)
        reply.message = "Callback aborted";
    else if (transfer.tooBig)
        reply.message = "The reply is too big";
    else if (transfer.spillError != 0)
        reply.message = std::string("Cannot keep the reply on disk: ") + std::strerror(transfer.spillError);
    else if (code != CURLE_OK)
        reply.message = errorText[0] ? errorText : curl_easy_strerror(code);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(transfer.body);
    if (transfer.spillFd >= 0 && code == CURLE_OK) {
        auto spilled = std::make_shared<SpilledBody>(std::exchange(transfer.spillFd, -1), transfer.spilled);
        if (!spilled->mapped()) {
            reply.error = HttpReply::Error::Failed;
            reply.message = std::string("Cannot read the reply kept on disk: ") + std::strerror(errno);
        } else {
            reply.spilledBody = std::move(spilled);
        }
    }
    return reply;
}

// Transfers under way, and when the last one ended (steady clock, milliseconds).
std::atomic<int> g_transfersRunning { 0 };
std::atomic<int64_t> g_lastTransferEndMs { INT64_MIN / 2 };

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Counts one transfer for transfersRecentlyActive while it runs.
class RunningTransfer {
public:
    RunningTransfer() { ++g_transfersRunning; }
    ~RunningTransfer()
    {
        g_lastTransferEndMs = steadyMs();
        --g_transfersRunning;
    }
    RunningTransfer(const RunningTransfer&) = delete;
    RunningTransfer& operator=(const RunningTransfer&) = delete;
};

}  // namespace

SpilledBody::SpilledBody(int fd_, std::size_t size_) : fd(fd_), size(size_)
{
    if (size == 0)
        return;
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED)
        return;
    // Read once, front to back, by a parser.
    ::madvise(mapping, size, MADV_SEQUENTIAL);
    data = static_cast<const char*>(mapping);
}

SpilledBody::~SpilledBody()
{
    if (data)
        ::munmap(const_cast<char*>(data), size);
    if (fd >= 0)
        ::close(fd);
}

HttpReply httpPost(const HttpRequest& request)
{
    RunningTransfer counted;
    return perform(request, true);
}

HttpReply httpGet(const HttpRequest& request)
{
    RunningTransfer counted;
    return perform(request, false);
}

bool transfersRecentlyActive(std::chrono::milliseconds grace)
{
    return g_transfersRunning > 0 || steadyMs() - g_lastTransferEndMs < grace.count();
}

}  // namespace platform
