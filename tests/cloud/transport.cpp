// Signed web-API requests over TLS to the loopback stand-in of the cloud services: the envelope
// the stand-in verifies, every reply code of the standard reply, time-outs, aborts, refused
// certificates, and a shutdown that never waits for a stuck peer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudRequest.h"
#include "cloud/ICloudMan.h"
#include "cloud/StateMachine.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace {

using cloudtest::Standin;

// A machine that only reads each reply the way the states do and hands the outcome over.
class ProbeMachine : public _StateMachine {
public:
    struct Outcome {
        int code { 1 };
        int status { 0 };
        std::string message;
        platform::HttpReply reply;
    };

    ProbeMachine(Cloud& cloud, bool login_, bool checkSuccess_)
        : _StateMachine(cloud), login(login_), checkSuccess(checkSuccess_)
    {
    }
    ~ProbeMachine() override { Shutdown(); }

    std::optional<Outcome> waitForOutcome(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, limit, [this] { return outcome.has_value(); }))
            return std::nullopt;
        return std::exchange(outcome, std::nullopt);
    }

protected:
    void HandleResponse(const platform::HttpReply& reply) override
    {
        Outcome result;
        result.code = ParseResponse(reply, login, checkSuccess);
        result.status = statusCode();
        result.message = message();
        result.reply = reply;
        std::lock_guard lock(mutex);
        outcome = std::move(result);
        changed.notify_all();
    }

private:
    bool login;
    bool checkSuccess;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Outcome> outcome;
};

class CloudTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    }

    // A root pointed at the stand-in, trusting its CA.
    std::unique_ptr<Cloud> rootFor(const Standin& standin)
    {
        auto cloud = std::make_unique<Cloud>(filesystem::path(shared.path()), cloudMan);
        standin.serve(*cloud);
        return cloud;
    }

    static void signIn(CloudRequest& request, const char* email, const char* password)
    {
        request.AddParam("email", std::string(email));
        request.AddParam("password", std::string(password));
    }

    t3dtest::TempDir shared;
    ICloudMan cloudMan;
};

TEST_F(CloudTransport, theStandinVerifiesTheSignatureOfEveryEnvelope)
{
    Standin standin;
    ASSERT_TRUE(standin.ready());
    auto cloud = rootFor(standin);
    CloudRequest request("check_software_version");
    request.AddParam("os", std::string("M"));
    request.AddParam("software_version", std::string("quote\" backslash\\ line\n one\x01"));
    const platform::HttpReply reply = cloud->PostRequest(request.ToString(cloud->GetSigningSecret()), nullptr);
    ASSERT_FALSE(reply.transportError()) << reply.message;
    ASSERT_EQ(standin.requests().size(), 1u);
    const std::string logged = standin.requests()[0];
    EXPECT_NE(logged.find("\"signature_ok\": true"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"headers_ok\": true"), std::string::npos) << logged;

    // Signed with another secret, the same request is refused.
    cloud->SetWebApi(standin.url(), "another-secret");
    const platform::HttpReply refused = cloud->PostRequest(request.ToString(cloud->GetSigningSecret()), nullptr);
    ASSERT_EQ(standin.requests().size(), 2u);
    EXPECT_NE(standin.requests()[1].find("\"signature_ok\": false"), std::string::npos) << standin.requests()[1];
    EXPECT_EQ(refused.status, 403);
}

// A root signs with the secret of its own configuration: roots made or set afterwards, with no
// secret or another one, change nothing for it, nor it for them.
TEST_F(CloudTransport, eachRootSignsWithItsOwnSecret)
{
    Standin standin;
    ASSERT_TRUE(standin.ready());
    auto served = rootFor(standin);
    t3dtest::TempDir elsewhere;
    Cloud otherSecret(filesystem::path(elsewhere.path()), cloudMan);
    otherSecret.SetWebApi(standin.url(), "another-secret");
    otherSecret.SetCAPath(standin.caFile());
    // Made last, from a folder whose configuration names no secret.
    Cloud later(filesystem::path(elsewhere.path()), cloudMan);

    const auto statusFrom = [](Cloud& root) {
        ProbeMachine machine(root, false, true);
        machine.PostRequest(CloudRequest("get_api_settings"));
        const auto outcome = machine.waitForOutcome();
        return outcome ? outcome->reply.status : -1;
    };
    EXPECT_EQ(statusFrom(*served), 200);
    EXPECT_EQ(statusFrom(otherSecret), 403);
    EXPECT_EQ(statusFrom(*served), 200);
    const auto lines = standin.requests();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"signature_ok\": true"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"signature_ok\": false"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"signature_ok\": true"), std::string::npos) << lines[2];
}

// Every reply the stand-in can give, read as the sign-in state and as the library states do.
TEST_F(CloudTransport, theStandardReplyGivesItsResultCodes)
{
    Standin standin({ "--account", "ada@example.org:right-password" });
    ASSERT_TRUE(standin.ready());
    auto cloud = rootFor(standin);
    struct Case {
        const char* fault;
        const char* method;
        bool login;
        bool checkSuccess;
        const char* password;
        int code;
        int status;
        const char* message;
    };
    const Case cases[] = {
        { "", "authenticate_user", true, true, "right-password", 0, 0, "" },
        { "", "authenticate_user", true, true, "wrong-password", -1, 0, "" },
        { "status:500", "authenticate_user", true, true, "right-password", -2, 0, "" },
        { "missing_members", "authenticate_user", true, true, "right-password", -3, 0, "" },
        // "success" written as the text "true" is not true.
        { "success_text", "authenticate_user", true, true, "right-password", -2, 0, "" },
        { "", "flush_user_library_data", false, true, "", 0, 0, "" },
        { "status:553", "flush_user_library_data", false, true, "", -2, 553, "" },
        { "success_text", "flush_user_library_data", false, true, "", -2, 200, "" },
        { "missing_members", "flush_user_library_data", false, true, "", -3, 0, "" },
        { "html_500", "flush_user_library_data", false, true, "", -3, 0, "" },
        { "non_json", "flush_user_library_data", false, true, "", -3, 0, "" },
        { "", "flush_user_library_data", false, false, "", 0, 200, "" },
        { "status:551", "flush_user_library_data", false, false, "", -2, 551, "refused with 551" },
        // The HTTP status is not consulted: the body decides.
        { "http:503", "flush_user_library_data", false, true, "", 0, 0, "" },
        { "close_mid_body", "flush_user_library_data", false, true, "", -4, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " with fault '" + c.fault + "'");
        ASSERT_TRUE(standin.setFault(c.fault));
        ProbeMachine machine(*cloud, c.login, c.checkSuccess);
        CloudRequest request(c.method);
        if (c.login)
            signIn(request, "Ada@Example.org", c.password);
        else
            request.AddParam("email", std::string("ada@example.org"));
        machine.PostRequest(request);
        const auto outcome = machine.waitForOutcome();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->code, c.code) << outcome->reply.body;
        EXPECT_EQ(outcome->status, c.status);
        EXPECT_EQ(outcome->message, c.message);
    }
}

TEST_F(CloudTransport, anAbortedTransferIsATransportFailure)
{
    Standin standin({ "--fault", "trickle" });
    ASSERT_TRUE(standin.ready());
    auto cloud = rootFor(standin);
    ProbeMachine machine(*cloud, false, true);
    machine.PostRequest(CloudRequest("flush_user_library_data"));
    ASSERT_TRUE(standin.waitForRequests(1));
    machine.abort = true;
    const auto outcome = machine.waitForOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->code, -4);
    EXPECT_EQ(outcome->reply.message, "Callback aborted");
}

TEST_F(CloudTransport, aPeerThatSendsNothingTimesOut)
{
    Standin standin({ "--fault", "hang" });
    ASSERT_TRUE(standin.ready());
    auto cloud = rootFor(standin);
    cloud->SetTimeouts(30, 1);
    ProbeMachine machine(*cloud, false, true);
    machine.PostRequest(CloudRequest("flush_user_library_data"));
    const auto outcome = machine.waitForOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->code, -4) << outcome->reply.message;
    EXPECT_NE(outcome->reply.message, "Callback aborted");
}

TEST_F(CloudTransport, noPeerAtAllIsNoConnection)
{
    ICloudMan man;
    Cloud cloud(filesystem::path(shared.path()), man);
    // A relay whose server has stopped accepts and closes: no server is reached there either.
    t3dtest::LoopbackHttpServer closing([](const t3dtest::LoopbackHttpServer::Request&) {
        return t3dtest::LoopbackHttpServer::Reply {};
    }, t3dtest::LoopbackHttpServer::Scheme::ClosesAtOnce);
    const std::string addresses[] = {
        "https://127.0.0.1:" + std::to_string(t3dtest::LoopbackHttpServer::closedPort()),
        "https://no-such-host.invalid",
        closing.url(),
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        cloud.SetWebApi(address, cloudtest::kSecret);
        ProbeMachine machine(cloud, false, true);
        machine.PostRequest(CloudRequest("get_api_settings"));
        const auto outcome = machine.waitForOutcome();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->code, -12) << outcome->reply.message;
    }
}

// A certificate of a CA the root does not trust, and one made out to another host, are refused
// before any request goes out.
TEST_F(CloudTransport, foreignAndMisnamedCertificatesAreRefused)
{
    Standin foreign({}, cloudtest::certificates("", "foreign"));
    Standin misnamed({}, cloudtest::certificates("other-host.invalid"));
    ASSERT_TRUE(foreign.ready());
    ASSERT_TRUE(misnamed.ready());

    auto cloud = rootFor(foreign);
    // Trusts only the CA of the default certificates, which signed neither server.
    cloud->SetCAPath(cloudtest::certificates() + "/ca.pem");
    const platform::HttpReply untrusted =
        cloud->PostRequest(CloudRequest("get_api_settings").ToString(cloud->GetSigningSecret()), nullptr);
    EXPECT_EQ(untrusted.error, platform::HttpReply::Error::Failed) << untrusted.message;
    // Told apart from other failures, so that the library can say what went wrong.
    EXPECT_TRUE(untrusted.certificateRefused) << untrusted.message;

    cloud->SetWebApi(misnamed.url(), cloudtest::kSecret);
    cloud->SetCAPath(misnamed.caFile());
    const platform::HttpReply wrongName =
        cloud->PostRequest(CloudRequest("get_api_settings").ToString(cloud->GetSigningSecret()), nullptr);
    EXPECT_EQ(wrongName.error, platform::HttpReply::Error::Failed) << wrongName.message;
    EXPECT_TRUE(wrongName.certificateRefused) << wrongName.message;

    EXPECT_TRUE(foreign.requests().empty());
    EXPECT_TRUE(misnamed.requests().empty());
}

// Destroying the root aborts what its sessions are waiting for: a request stuck on a peer that
// never answers, and a machine's worker, end at once instead of after the stall time-out.
TEST_F(CloudTransport, theRootShutsDownWhateverThePeerDoes)
{
    Standin standin({ "--fault", "hang" });
    ASSERT_TRUE(standin.ready());
    auto cloud = rootFor(standin);
    cloud->SetTimeouts(600, 600);
    // The request's thread holds the root itself, not the pointer the test resets under it.
    auto stuck = std::async(std::launch::async, [root = cloud.get()] {
        return root->PostRequest(CloudRequest("get_api_settings").ToString(root->GetSigningSecret()), nullptr);
    });
    ASSERT_TRUE(standin.waitForRequests(1));

    const auto start = std::chrono::steady_clock::now();
    cloud.reset();
    const platform::HttpReply reply = stuck.get();
    EXPECT_EQ(reply.error, platform::HttpReply::Error::Aborted) << reply.message;
    // Far below the ten-minute time-out: the shutdown did not wait for the peer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// The application's glue holds the current library until after the root. Such a library keeps
// no thread that reaches into the gone root: its push socket was closed with the root, a request
// it posts goes nowhere, and the push server ending the connection brings no new look-up of the
// server through the root (with no reconnect wait, a thread left running would make it at once).
TEST_F(CloudTransport, aLibraryHeldPastItsRootHasNoThreadLeft)
{
    Standin standin;
    ASSERT_TRUE(standin.ready());
    auto cloud = rootFor(standin);
    std::shared_ptr<CloudLibrary> library = cloud->AddLibrary("ada@example.org", 1);
    library->SetUserId("1000");
    library->socket.SetReconnectDelay(std::chrono::milliseconds(0));
    library->socket.Open();
    // The push server's look-up, then the socket's identification.
    ASSERT_TRUE(standin.waitForRequests(2));
    ASSERT_TRUE(library->socket.IsConnected());
    const size_t before = standin.requests().size();

    cloud.reset();
    EXPECT_FALSE(library->socket.IsConnected());
    library->stateMachine.PostRequest(CloudRequest("get_api_settings"));
    ASSERT_TRUE(standin.dropPushClients());
    // The last holder lets go: whatever thread was left is joined here.
    library.reset();
    EXPECT_EQ(standin.requests().size(), before);
}

TEST_F(CloudTransport, aMachineDestroyedMidRequestAbortsIt)
{
    Standin standin({ "--fault", "hang" });
    ASSERT_TRUE(standin.ready());
    auto cloud = rootFor(standin);
    cloud->SetTimeouts(600, 600);
    {
        ProbeMachine machine(*cloud, false, true);
        machine.PostRequest(CloudRequest("flush_user_library_data"));
        ASSERT_TRUE(standin.waitForRequests(1));
    }
    // Reaching this line at all is the point: the worker's transfer was aborted and joined.
    SUCCEED();
}

}  // namespace

namespace {

int noProgress(void*, long long, long long, long long, long long)
{
    return 0;
}

}  // namespace

// A peer that sends a byte now and then never trips the stall timer: each kind of request ends
// at its own overall deadline instead, as a transport failure whose message says so.
TEST_F(CloudTransport, aPeerThatDripsIsEndedByEachRequestsDeadline)
{
    Standin standin({ "--fault", "trickle" });
    ASSERT_TRUE(standin.ready());
    t3dtest::LoopbackHttpServer images(
        [](const t3dtest::LoopbackHttpServer::Request&) {
            t3dtest::LoopbackHttpServer::Reply reply;
            reply.contentType = "image/png";
            reply.body = std::string(4000, 'x');
            reply.dripMs = 100;
            return reply;
        },
        t3dtest::LoopbackHttpServer::Scheme::Https);
    auto cloud = rootFor(standin);
    cloud->SetTimeouts(30, 30);
    Cloud::Deadlines deadlines;
    deadlines.webApiSeconds = 2;
    deadlines.uploadSeconds = 2;
    deadlines.thumbnailSeconds = 2;
    cloud->SetDeadlines(deadlines);

    // A sync's call, on the library's request worker.
    ProbeMachine machine(*cloud, false, true);
    machine.PostRequest(CloudRequest("library_compare_index"));
    const auto sync = machine.waitForOutcome();
    ASSERT_TRUE(sync.has_value());
    EXPECT_EQ(sync->code, -4) << sync->reply.message;
    EXPECT_NE(sync->reply.message.find("timed out"), std::string::npos) << sync->reply.message;

    // An upload call, with its progress hook.
    const std::string uploadText = CloudRequest("upload_cloud_user_created_file").ToString(cloud->GetSigningSecret());
    const platform::HttpReply upload = cloud->PostRequest(uploadText, &noProgress, nullptr);
    EXPECT_TRUE(upload.transportError());
    EXPECT_NE(upload.message.find("timed out"), std::string::npos) << upload.message;

    // A thumbnail from an image host (trusted through the test CA).
    cloud->SetCAPath(t3dtest::LoopbackHttpServer::caFile());
    const platform::HttpReply thumbnail = cloud->GetRequest(images.url() + "/t.png", 1u << 20, nullptr);
    EXPECT_TRUE(thumbnail.transportError()) << thumbnail.status << " " << thumbnail.body.size() << " " << thumbnail.message;
    EXPECT_NE(thumbnail.message.find("timed out"), std::string::npos) << thumbnail.message;
}

// The web API and the design store see the account's password and token: an address that is not
// https is refused when the configuration is taken, and nothing at all is sent while it stands.
TEST(CloudConfiguration, onlyHttpsAddressesAreSafe)
{
    const struct {
        const char* line;
        bool safe;
    } cases[] = {
        { "web_api_url = https://api.example.invalid", true },
        { "web_api_url = HTTPS://api.example.invalid:8443", true },
        { "web_api_url = http://api.example.invalid", false },
        { "web_api_url = HTTP://api.example.invalid", false },
        { "web_api_url = api.example.invalid", false },
        { "web_api_url = https://", false },
        { "web_api_url = ftp://api.example.invalid", false },
        { "web_api_url =", true },  // none: the library stays offline
        { "design_store_url = https://store.example.invalid/download", true },
        { "design_store_url = http://store.example.invalid/download", false },
        { "push_socket_host = push.example.invalid", true },
        { "push_socket_host = http://push.example.invalid", false },
        { "push_socket_host = push.example.invalid/socket", false },
    };
    for (const auto& c : cases) {
        CloudConfig config;
        config.read(std::string(c.line) + "\n");
        EXPECT_EQ(config.unsafeSetting().empty(), c.safe) << c.line;
    }
}

TEST_F(CloudTransport, aPlainHttpWebApiReceivesNothing)
{
    Standin standin({ "--plain", "--account", "ada@example.org:right-password" });
    ASSERT_TRUE(standin.ready());
    const std::string plain = "http://localhost:" + standin.url().substr(standin.url().rfind(':') + 1);
    shared.write("cloud.conf", "web_api_url = " + plain + "\n");
    Cloud cloud(filesystem::path(shared.path()), cloudMan);
    EXPECT_FALSE(cloud.IsConfiguredSafely());

    // A call of every kind: the sign-in (on the request worker), a plain call, an upload call.
    ProbeMachine machine(cloud, true, true);
    CloudRequest login("authenticate_user");
    signIn(login, "ada@example.org", "right-password");
    machine.PostRequest(login);
    const auto outcome = machine.waitForOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_LT(outcome->code, 0);
    EXPECT_TRUE(cloud.PostRequest(login.ToString(cloud.GetSigningSecret()), nullptr).transportError());
    EXPECT_TRUE(cloud.PostRequest(login.ToString(cloud.GetSigningSecret()), &noProgress, nullptr).transportError());
    EXPECT_TRUE(cloud.GetRequest(plain + "/images/1.png").transportError());

    // The same address set afterwards is refused as well.
    Cloud later(filesystem::path(shared.path()), cloudMan);
    later.SetWebApi(plain, cloudtest::kSecret);
    EXPECT_FALSE(later.IsConfiguredSafely());
    EXPECT_TRUE(later.PostRequest(login.ToString(later.GetSigningSecret()), nullptr).transportError());

    // The stand-in is up and answers plain http: it simply never heard from us.
    platform::HttpRequest probe;
    probe.url = plain + "/_standin/push-drop";
    probe.allowPlainHttp = true;
    EXPECT_EQ(platform::httpPost(probe).status, 200);
    EXPECT_TRUE(standin.requests().empty());
}
