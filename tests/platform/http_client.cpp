/*
 * Runs platform::httpPost and platform::httpGet, mostly against a small local server, and checks
 * what comes back in HttpReply. A typical test gives the server a handler that builds the answer,
 * points an HttpRequest at the server's url, makes the call and compares the reply, sometimes with
 * the requests the server recorded. The calls block until the transfer has ended, so a test that
 * must act during one needs a second thread. Handlers capture local state by reference, so that
 * state is declared before the server and outlives it.
 */
#include "platform/HttpClient.h"

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <gtest/gtest.h>
#include <thread>

namespace {

using platform::HttpReply;
using platform::HttpRequest;
using t3dtest::LoopbackHttpServer;

// Sets the body alone and leaves the status and the other fields at the server's defaults; a test
// that needs a delay sets it on the returned reply.
LoopbackHttpServer::Reply json(std::string body)
{
    LoopbackHttpServer::Reply reply;
    reply.body = std::move(body);
    return reply;
}

TEST(platform_http_client, postSendsBodyAndHeadersAndReturnsTheReply)
{
    // The answer carries the size of the body received, so the reply depends on what was sent:
    // {"a":1} is 7 bytes, which gives {"echo":7}.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& r) { return json("{\"echo\":" + std::to_string(r.body.size()) + "}"); });
    HttpRequest request;
    request.url = server.url();
    request.allowPlainHttp = true;
    request.headers = { { "Accept", "application/json" }, { "Content-Type", "application/json" } };
    request.body = "{\"a\":1}";
    HttpReply reply = platform::httpPost(request);

    EXPECT_EQ(reply.error, HttpReply::Error::None) << reply.message;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "{\"echo\":7}");
    auto seen = server.requests();
    // Fatal, because the checks below index the first request. It also shows that one call makes
    // exactly one request.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "{\"a\":1}");
    EXPECT_NE(seen[0].headers.find("Content-Type: application/json"), std::string::npos);
    EXPECT_NE(seen[0].headers.find("Accept: application/json"), std::string::npos);
}

TEST(platform_http_client, getAsksForTheTarget)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return json("image"); });
    HttpRequest request;
    request.url = server.url() + "/thumbs/1.png";
    request.allowPlainHttp = true;
    HttpReply reply = platform::httpGet(request);
    EXPECT_EQ(reply.error, HttpReply::Error::None) << reply.message;
    EXPECT_EQ(reply.body, "image");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/thumbs/1.png");
}

// The HTTP status is the caller's business: an error page is still a reply.
TEST(platform_http_client, anErrorPageIsAReplyNotATransportError)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
        reply.status = 500;
        reply.contentType = "text/html";
        reply.body = "<html>down</html>";
        return reply;
    });
    HttpRequest request;
    request.url = server.url();
    request.allowPlainHttp = true;
    HttpReply reply = platform::httpPost(request);
    EXPECT_FALSE(reply.transportError());
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "<html>down</html>");
}

TEST(platform_http_client, aRefusedConnectionIsNoConnection)
{
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort());
    request.allowPlainHttp = true;
    HttpReply reply = platform::httpPost(request);
    EXPECT_EQ(reply.error, HttpReply::Error::NoConnection);
    EXPECT_FALSE(reply.message.empty());
}

// How a secure connection that fails is told: only a certificate that verification refused is
// a refused certificate; a peer that accepts and closes before the handshake (a relay whose
// server has stopped) could not be reached, and a time-out says it is one.
TEST(platform_http_client, aSecureConnectionFailureIsToldByItsCause)
{
    // One way a secure transfer can go: the first fields set up the server and the trust, the last
    // three are what the reply must say. The two flags tell apart failures that share the error
    // Failed.
    struct Case {
        const char* what;
        LoopbackHttpServer::Scheme scheme;
        bool trustTheCa;
        int delayMs;
        HttpReply::Error error;
        bool certificateRefused;
        bool timedOut;
    };
    using Scheme = LoopbackHttpServer::Scheme;
    // The refused certificate and the time-out both give Failed and differ only in their flags,
    // while a peer that closes early gives NoConnection with neither flag set.
    const Case cases[] = {
        { "trusted", Scheme::Https, true, 0, HttpReply::Error::None, false, false },
        { "closed at once", Scheme::ClosesAtOnce, true, 0, HttpReply::Error::NoConnection, false, false },
        { "untrusted certificate", Scheme::Https, false, 0, HttpReply::Error::Failed, true, false },
        { "no answer in time", Scheme::Https, true, 5000, HttpReply::Error::Failed, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHttpServer server(
            [&c](const LoopbackHttpServer::Request&) {
                LoopbackHttpServer::Reply reply = json("{}");
                reply.delayMs = c.delayMs;
                return reply;
            },
            c.scheme);
        HttpRequest request;
        request.url = server.url();
        // Without the test CA only the system's store is asked, which never signed it.
        request.caFile = c.trustTheCa ? LoopbackHttpServer::caFile() : std::string();
        // One second lies well below the 5000 ms delay of the last case, so that one times out,
        // while the cases with no delay have time to finish.
        request.stallTimeoutSeconds = 1;
        const HttpReply reply = platform::httpPost(request);
        EXPECT_EQ(reply.error, c.error) << reply.message;
        EXPECT_EQ(reply.certificateRefused, c.certificateRefused) << reply.message;
        EXPECT_EQ(reply.timedOut, c.timedOut) << reply.message;
        if (c.error != HttpReply::Error::None) {
            EXPECT_FALSE(reply.message.empty());
        }
    }
}

TEST(platform_http_client, theCancelFlagAbortsAWaitingTransfer)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        // Held for longer than the test runs: only the flag ends the wait for it.
        LoopbackHttpServer::Reply reply = json("{}");
        // Ten minutes, against a flag that is raised after 200 ms.
        reply.delayMs = 600000;
        return reply;
    });
    // Atomic because the raiser thread writes it while the transfer reads it. The request holds
    // only its address, so it has to outlive the call.
    std::atomic<bool> cancel { false };
    HttpRequest request;
    request.url = server.url();
    request.allowPlainHttp = true;
    request.cancel = &cancel;
    std::thread raiser([&cancel] {
        // The pause lets the transfer get as far as waiting for the reply before the flag goes up.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    HttpReply reply = platform::httpPost(request);
    // Joined before any check: the thread uses the local flag, and destroying a thread that is
    // still joinable ends the process.
    raiser.join();
    // Ended by the flag, neither by the server nor by the stall time-out.
    EXPECT_EQ(reply.error, HttpReply::Error::Aborted) << reply.message;
    EXPECT_EQ(reply.message, "Callback aborted");
}

TEST(platform_http_client, aReplyAboveTheLimitFails)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return json(std::string(10000, 'x')); });
    HttpRequest request;
    request.url = server.url();
    request.allowPlainHttp = true;
    // A tenth of the 10000 bytes the server sends, so the limit is crossed while the body arrives.
    request.maxReplyBytes = 1000;
    HttpReply reply = platform::httpGet(request);
    EXPECT_EQ(reply.error, HttpReply::Error::Failed);
    // A failed reply may still hold the part that arrived, but no more than the limit.
    EXPECT_LE(reply.body.size(), 1000u);
}

// The names a folder holds, "." and ".." left out.
size_t namesIn(const std::string& folder)
{
    // Each name adds 1 or 0 through the bool of the comparison. A folder that cannot be opened
    // counts as 0, like an empty one.
    size_t names = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
        ::closedir(dir);
    }
    return names;
}

// A body that outgrows memory goes on arriving into an unnamed file of the folder given, read back
// whole; the limit still ends an endless one, with nothing kept anywhere.
TEST(platform_http_client, aLargeReplyArrivesIntoAFileWithinItsLimit)
{
    // One body size against the two thresholds: `folder` says whether spilling is possible at all,
    // `arrives` whether the whole body must come back, and `inFile` where it must then be held.
    struct Case {
        const char* what;
        size_t bodyBytes;
        bool folder;
        size_t maxReplyBytes;
        bool arrives;
        bool inFile;
    };
    const Case cases[] = {
        { "a small body stays in memory", 3000, true, 1u << 20, true, false },
        { "a large body goes to a file", 400000, true, 1u << 20, true, true },
        { "a body past the limit fails in the file too", 400000, true, 100000, false, false },
        { "without a folder a large body stays in memory", 400000, false, 1u << 20, true, false },
    };
    for (const Case& c : cases) {
        std::string sent(c.bodyBytes, 'x');
        // Breaks up the run of x with a letter at every 97th byte: position 0 gets 'a', 97 gets
        // 't' (97 % 26 = 19), 194 gets 'm'. A piece lost or put back in the wrong order then shows
        // in the comparison.
        for (size_t i = 0; i < sent.size(); i += 97)
            sent[i] = static_cast<char>('a' + i % 26);
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return json(sent); });
        // Made in every case, even when the request is not told of it, so the count at the end can
        // run unconditionally.
        t3dtest::TempDir folder;
        HttpRequest request;
        request.url = server.url();
        request.allowPlainHttp = true;
        request.maxReplyBytes = c.maxReplyBytes;
        // Lies between the two body sizes: 3000 bytes stay below it, 400000 go above it. The third
        // case passes this mark first and its limit of 100000 later, so it fails after spilling
        // has begun.
        request.spillAboveBytes = 4096;
        if (c.folder)
            request.spillFolder = folder.path();
        const HttpReply reply = platform::httpPost(request);
        if (c.arrives) {
            EXPECT_EQ(reply.error, HttpReply::Error::None) << c.what << ": " << reply.message;
            // text() gives the body wherever it is held. Comparing inside EXPECT_TRUE keeps a
            // failure from printing both 400000-byte strings.
            EXPECT_TRUE(reply.text() == sent) << c.what;
        } else {
            EXPECT_EQ(reply.error, HttpReply::Error::Failed) << c.what;
            EXPECT_EQ(reply.message, "The reply is too big") << c.what;
            EXPECT_TRUE(reply.text().empty()) << c.what;
        }
        EXPECT_EQ(reply.spilledBody != nullptr, c.inFile) << c.what;
        if (c.inFile) {
            EXPECT_TRUE(reply.body.empty()) << c.what << ": the body was kept in memory as well";
        }
        // The file has no name: nothing is left behind, however the process ends.
        EXPECT_EQ(namesIn(folder.path()), 0u) << c.what;
    }
}

TEST(platform_http_client, onlyWebSchemesAreFetched)
{
    // The body is checked as well as the error, so a local file that was read after all would
    // show.
    for (const char* url : { "file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/" }) {
        HttpRequest request;
        request.url = url;
        HttpReply reply = platform::httpGet(request);
        EXPECT_TRUE(reply.transportError()) << url;
        EXPECT_TRUE(reply.body.empty()) << url;
    }
}

}  // namespace

// A main loop asks whether replies may be on their way: while a transfer runs, and for the grace
// it gives after the last one ended, whichever thread ran it.
TEST(platform_http_client, transfersCountAsActiveWhileRunningAndForTheirGrace)
{
    // Shared by the handler and the test: `serving` says the request has arrived, `released` lets
    // the handler answer. Both are guarded by the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    bool serving = false;
    bool released = false;
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
        std::unique_lock<std::mutex> lock(mutex);
        serving = true;
        changed.notify_all();
        // Waiting gives up the mutex, which lets the test see `serving` and later set `released`.
        // Until then the transfer is certain to be running.
        changed.wait(lock, [&] { return released; });
        return json("{}");
    });
    HttpRequest request;
    request.url = server.url();
    request.allowPlainHttp = true;
    HttpReply reply;
    // The worker writes `reply`, so the test reads it only after the join.
    std::thread worker([&] { reply = platform::httpGet(request); });
    bool reached = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a handler that signalled before this wait began.
        reached = changed.wait_for(lock, std::chrono::seconds(30), [&] { return serving; });
    }
    // Not fatal on purpose: returning here would leave the handler unreleased and destroy a
    // joinable thread.
    EXPECT_TRUE(reached) << "the request never reached the server";
    EXPECT_TRUE(platform::transfersRecentlyActive(std::chrono::milliseconds(0))) << "a running transfer";
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    worker.join();
    EXPECT_EQ(reply.error, HttpReply::Error::None) << reply.message;
    // With a grace of zero only a running transfer counts, so the join above must come first. The
    // same ended transfer still counts under a grace of one hour.
    EXPECT_FALSE(platform::transfersRecentlyActive(std::chrono::milliseconds(0))) << "no grace: nothing runs";
    EXPECT_TRUE(platform::transfersRecentlyActive(std::chrono::hours(1))) << "within the grace";
}
