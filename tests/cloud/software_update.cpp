// The update check against a stand-in web API on the loopback interface: the signed envelope it
// posts, the answers it reads, and how it reports a server it cannot reach, a reply it cannot
// use, a cancelled transfer and a second check asked for while one runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <rapidjson/document.h>

#include "cloud/Cloud.h"
#include "cloud/CloudRequest.h"
#include "cloud/SoftwareUpdate.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

using t3dtest::LoopbackHttpServer;

namespace {

constexpr const char* kSecret = "s3cr3t-signing-key";
// A reply the server holds longer than any test runs: only a cancel ends the wait for it.
constexpr int kHeldReplyMs = 600000;

// Polls until done() holds; false after a minute, which a loaded machine never needs.
bool eventually(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

LoopbackHttpServer::Reply reply(std::string body, int delayMs = 0)
{
    LoopbackHttpServer::Reply r;
    r.body = std::move(body);
    r.delayMs = delayMs;
    return r;
}

// Waits for the checker's callback, which runs on the check thread.
class Completion {
public:
    static void done(void* data)
    {
        auto* self = static_cast<Completion*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->calls;
        self->changed.notify_all();
    }
    bool waitFor(int count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return calls >= count; });
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int calls { 0 };
};

class SoftwareUpdateTest : public ::testing::Test {
protected:
    SoftwareUpdateTest()
    {
        cloud.SetWebApi(server.url(), kSecret);
        cloud.SetCAPath(LoopbackHttpServer::caFile());
        checker.callback = &Completion::done;
        checker.callbackData = &completion;
    }
    void answer(std::string body, int delayMs = 0)
    {
        server.answerWith([body, delayMs](const LoopbackHttpServer::Request&) { return reply(body, delayMs); });
    }
    // One whole check: started, completed and the thread's results handed over.
    void check()
    {
        const int before = completion.count();
        checker.Check();
        ASSERT_TRUE(completion.waitFor(before + 1));
        // The callback is the thread's last step; wait for the flag it clears just before.
        for (int i = 0; i < 500 && checker.IsChecking(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    t3dtest::TempDir shared;
    ICloudMan cloudMan;
    Cloud cloud { filesystem::path(shared.path()), cloudMan };
    LoopbackHttpServer server { [](const LoopbackHttpServer::Request&) { return reply("{}"); },
                                LoopbackHttpServer::Scheme::Https };
    Completion completion;
    SoftwareUpdate checker { cloud, "3D", "1.2.287", 'R' };
};

}  // namespace

TEST(cloud_software_update_envelope, membersInOrderTokenLastAndTheSignatureChecks)
{
    CloudRequest request("check_software_version");
    request.AddParam("zeta", std::string("1"));
    request.AddParam("alpha", std::string("quote\" backslash\\ line\n one\x01"));
    const std::string text = request.ToString(kSecret);

    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError()) << text;
    EXPECT_STREQ(doc["authentication"]["id"].GetString(), "vor_api");
    EXPECT_STREQ(doc["method"]["method_name"].GetString(), "check_software_version");
    const auto& params = doc["method"]["parameters"];
    std::vector<std::string> names;
    for (auto it = params.MemberBegin(); it != params.MemberEnd(); ++it)
        names.emplace_back(it->name.GetString());
    EXPECT_EQ(names, (std::vector<std::string> { "zeta", "alpha", "token" }));
    EXPECT_EQ(std::string(params["token"].GetString()).size(), 32u);
    EXPECT_NE(text.find(R"(quote\" backslash\\ line\n one\u0001)"), std::string::npos) << text;
    EXPECT_EQ(text.find("\": "), std::string::npos) << "compact: no white space between members";
    EXPECT_EQ(text.find(", \""), std::string::npos);

    // The web API's check: the secret back in the signature's place hashes to the signature.
    const std::string signature = doc["authentication"]["password"].GetString();
    ASSERT_EQ(signature.size(), 40u);
    std::string restored = text;
    restored.replace(restored.find(signature), signature.size(), kSecret);
    EXPECT_EQ(CloudUtils::GetHexSha1(restored), signature);
    EXPECT_EQ(text.find(kSecret), std::string::npos) << "the secret itself never leaves";

    // A new token and signature for every text.
    const std::string again = request.ToString(kSecret);
    EXPECT_NE(again, text);
}

TEST(cloud_software_update_envelope, anySecretIsReplacedByItsSignature)
{
    // A secret that also stands in the client id, and ones the writer escapes, never go out.
    for (const std::string secret : { "api", "vor", "quo\"te", "back\\slash" }) {
        SCOPED_TRACE(secret);
        CloudRequest request("get_api_settings");
        const std::string text = request.ToString(secret);
        rapidjson::Document doc;
        ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError()) << text;
        EXPECT_STREQ(doc["authentication"]["id"].GetString(), "vor_api");
        const std::string signature = doc["authentication"]["password"].GetString();
        ASSERT_EQ(signature.size(), 40u) << text;
        EXPECT_NE(signature, secret);
    }
}

TEST(cloud_software_update_envelope, withoutParametersOnlyTheTokenFollows)
{
    CloudRequest request("get_api_settings");
    const std::string text = request.ToString(kSecret);
    EXPECT_NE(text.find("\"parameters\":{\"token\":\""), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "\"}}}");
}

TEST(cloud_software_update_envelope, sha1IsTheStandardDigest)
{
    EXPECT_EQ(CloudUtils::GetHexSha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(CloudUtils::GetHexSha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(SoftwareUpdateTest, postsTheVersionCheckAndReadsANewerVersion)
{
    answer(R"({"data":{"success":true,"needs_update":true,"manual_update_url":"https://example.org/download",
        "latest_version":"1.3.0","file_size_bytes":123456,"release_date":"2026-12-01"}})");
    check();

    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_NE(request.headers.find("Content-Type: application/json"), std::string::npos);
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(request.body.c_str()).HasParseError());
    EXPECT_STREQ(doc["method"]["method_name"].GetString(), "check_software_version");
    const auto& params = doc["method"]["parameters"];
    EXPECT_STREQ(params["os"].GetString(), "M");
    EXPECT_STREQ(params["software_type"].GetString(), "3D");
    EXPECT_STREQ(params["software_version"].GetString(), "1.2.287");
    EXPECT_STREQ(params["stability"].GetString(), "R");

    EXPECT_FALSE(checker.IsFailed());
    EXPECT_FALSE(checker.IsConnectionError());
    EXPECT_TRUE(checker.NeedsUpdate());
    EXPECT_EQ(checker.ManualUpdateUrl(), "https://example.org/download");
    EXPECT_EQ(checker.latestVersion, "1.3.0");
    EXPECT_EQ(checker.fileSize, 123456);
    EXPECT_EQ(checker.releaseDate, "2026-12-01");
    EXPECT_EQ(checker.releaseNotes, "") << "a missing member reads as empty";
}

// Answers the window tells apart, and members of the wrong type or range.
TEST_F(SoftwareUpdateTest, readsEachAnswerByItsRules)
{
    struct Case {
        const char* body;
        bool failed;
        bool needsUpdate;
        long long fileSize;
    };
    const Case cases[] = {
        { R"({"data":{"success":true,"needs_update":false}})", false, false, 0 },
        { R"({"data":{"success":true,"needs_update":"true"}})", false, false, 0 },
        { R"({"data":{"success":true,"needs_update":1,"file_size_bytes":3000000000}})", false, false, 0 },
        { R"({"data":{"success":true,"needs_update":true,"file_size_bytes":"12"}})", false, true, 0 },
        { R"({"data":{"success":"true","needs_update":true}})", true, false, 0 },
        { R"({"data":{"success":false,"needs_update":true}})", true, false, 0 },
        { R"({"success":true,"needs_update":true})", true, false, 0 },
        { R"({"data":[]})", true, false, 0 },
        { R"({"data":{"success":true,"needs_update":true)", true, false, 0 },
        { "<html><body>502 Bad Gateway</body></html>", true, false, 0 },
        { "", true, false, 0 },
    };
    for (const Case& c : cases) {
        // A clean slate each time: failed answers keep the fields of the one before.
        checker.needsUpdate = false;
        checker.fileSize = 0;
        answer(c.body);
        check();
        EXPECT_EQ(checker.IsFailed(), c.failed) << c.body;
        EXPECT_FALSE(checker.IsConnectionError()) << c.body;
        EXPECT_EQ(checker.NeedsUpdate(), c.needsUpdate) << c.body;
        EXPECT_EQ(checker.fileSize, c.fileSize) << c.body;
    }
}

TEST_F(SoftwareUpdateTest, deepNestingIsRefusedNotFollowed)
{
    answer(R"({"data":{"success":true,"x":)" + std::string(100000, '[') + "}}");
    check();
    EXPECT_TRUE(checker.IsFailed());
    EXPECT_FALSE(checker.IsConnectionError());
}

TEST_F(SoftwareUpdateTest, aFailedCheckKeepsTheEarlierAnswer)
{
    answer(R"({"data":{"success":true,"needs_update":true,"manual_update_url":"https://example.org/d"}})");
    check();
    ASSERT_FALSE(checker.IsFailed());
    answer("not json");
    check();
    EXPECT_TRUE(checker.IsFailed());
    EXPECT_TRUE(checker.NeedsUpdate());
    EXPECT_EQ(checker.ManualUpdateUrl(), "https://example.org/d");
}

TEST_F(SoftwareUpdateTest, anUnreachableServerIsAConnectionError)
{
    cloud.SetWebApi("https://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()), kSecret);
    check();
    EXPECT_TRUE(checker.IsConnectionError());
    EXPECT_TRUE(checker.IsFailed());
}

TEST_F(SoftwareUpdateTest, withoutAWebApiAddressNothingIsSentAndTheCheckFailsAsUnreachable)
{
    cloud.SetWebApi("", "");
    check();
    EXPECT_TRUE(checker.IsConnectionError());
    EXPECT_TRUE(checker.IsFailed());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SoftwareUpdateTest, aSecondCheckWhileOneRunsStartsNothing)
{
    answer(R"({"data":{"success":true}})", 400);
    checker.Check();
    checker.Check();
    ASSERT_TRUE(completion.waitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(completion.count(), 1);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SoftwareUpdateTest, cancellingEndsTheTransferWithoutACallback)
{
    answer(R"({"data":{"success":true,"needs_update":true}})", kHeldReplyMs);
    // Neither time-out of the transport ends the transfer while the test runs: only the cancel.
    cloud.SetTimeouts(600, 600);
    checker.Check();
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }));
    checker.Cancel();
    EXPECT_TRUE(eventually([&] { return !checker.IsChecking(); })) << "the check waited for the held reply";
    EXPECT_TRUE(checker.IsFailed());
    EXPECT_TRUE(checker.IsConnectionError());
    EXPECT_FALSE(checker.NeedsUpdate());
    EXPECT_EQ(completion.count(), 0);
}

// Destroying the checker mid-check cancels the transfer and joins its thread.
TEST_F(SoftwareUpdateTest, aCheckerDestroyedMidCheckStopsAtOnce)
{
    answer(R"({"data":{"success":true}})", kHeldReplyMs);
    cloud.SetTimeouts(600, 600);
    Completion late;
    auto local = std::make_unique<SoftwareUpdate>(cloud, "3D", "1.2.287", 'R');
    local->callback = &Completion::done;
    local->callbackData = &late;
    local->Check();
    ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }));
    // Destroyed on a thread of its own, so that a destructor waiting for the held reply is seen.
    auto destroyed = std::async(std::launch::async, [&] { local.reset(); });
    EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the destroyed checker waited for the held reply";
    destroyed.get();
    EXPECT_EQ(late.count(), 0);
}
