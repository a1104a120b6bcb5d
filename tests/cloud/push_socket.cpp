// The push socket against the stand-in's push server: it looks the server up through the web
// API, identifies the account, raises its sync flag once per "sync", and reconnects.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudSocket.h"
#include "cloud/ICloudMan.h"
#include "tests/cloud/CloudStandin.h"

namespace {

using cloudtest::Standin;

template <typename Condition>
bool waitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class CloudPushSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        ASSERT_TRUE(standin.ready());
        standin.serve(cloud);
        library = cloud.AddLibrary("ada@example.org", 1);
        library->SetUserId("1000");
    }
    size_t identified() const
    {
        size_t n = 0;
        for (const std::string& line : standin.requests())
            n += line.find("push_identify") != std::string::npos;
        return n;
    }

    Standin standin;
    t3dtest::TempDir shared;
    ICloudMan man;
    Cloud cloud { filesystem::path(shared.path()), man };
    std::shared_ptr<CloudLibrary> library;
};

TEST_F(CloudPushSocket, identifiesItselfAndPopsEachSyncOnce)
{
    CloudSocket socket(*library);
    socket.Open();
    ASSERT_TRUE(waitUntil([&] { return identified() == 1; }));
    const std::string identify = standin.requests().back();
    EXPECT_NE(identify.find("\"connection_type\": 2"), std::string::npos) << identify;
    EXPECT_NE(identify.find("\"user_id\": \"1000\""), std::string::npos) << identify;
    EXPECT_NE(identify.find(cloud.GetDeviceHash()), std::string::npos) << identify;

    struct Case {
        const char* message;
        bool sync;
    };
    const Case cases[] = {
        { "sync", true },
        { "syn", false },
        { "synchronise now", true },
        { "hello", false },
    };
    for (const Case& c : cases) {
        const unsigned before = socket.GetMessageCount();
        ASSERT_TRUE(standin.push(c.message));
        ASSERT_TRUE(waitUntil([&] { return socket.GetMessageCount() == before + 1; })) << c.message;
        EXPECT_EQ(socket.PopSyncMessage(), c.sync) << c.message;
        EXPECT_FALSE(socket.PopSyncMessage()) << "popped once: " << c.message;
    }
    // A long message is cut, and the next one is read normally.
    const unsigned before = socket.GetMessageCount();
    ASSERT_TRUE(standin.push(std::string(100, 'x')));
    ASSERT_TRUE(standin.push("sync"));
    ASSERT_TRUE(waitUntil([&] { return socket.GetMessageCount() == before + 2; }));
    EXPECT_TRUE(socket.PopSyncMessage());
}

TEST_F(CloudPushSocket, reconnectsAfterTheServerCloses)
{
    CloudSocket socket(*library);
    socket.SetReconnectDelay(std::chrono::milliseconds(200));
    socket.Open();
    ASSERT_TRUE(waitUntil([&] { return identified() == 1; }));
    ASSERT_TRUE(standin.dropPushClients());
    ASSERT_TRUE(waitUntil([&] { return identified() == 2; })) << "identified again on the new connection";
}

// A connection the server ends is a failure the library hears of at once, not only when the
// next connection, after the reconnect wait, cannot be made.
TEST_F(CloudPushSocket, aClosedConnectionRaisesTheFailureFlagAtOnce)
{
    CloudSocket socket(*library);
    socket.SetReconnectDelay(std::chrono::hours(1));
    socket.Open();
    ASSERT_TRUE(waitUntil([&] { return identified() == 1 && socket.IsConnected(); }));
    EXPECT_FALSE(socket.PopConnectionFailure());
    ASSERT_TRUE(standin.dropPushClients());
    ASSERT_TRUE(waitUntil([&] { return socket.PopConnectionFailure(); }));
    EXPECT_FALSE(socket.IsConnected());
    // Closing it here is no failure.
    socket.Close();
    EXPECT_FALSE(socket.PopConnectionFailure());
}

TEST_F(CloudPushSocket, twoLibrariesShareOneLookUp)
{
    auto second = cloud.AddLibrary("bob@example.org", 1);
    second->SetUserId("1001");
    CloudSocket first(*library);
    CloudSocket other(*second);
    first.Open();
    other.Open();
    ASSERT_TRUE(waitUntil([&] { return identified() == 2; }));
    size_t lookUps = 0;
    for (const std::string& line : standin.requests())
        lookUps += line.find("\"method\": \"get_api_settings\"") != std::string::npos;
    EXPECT_EQ(lookUps, 1u);
}

TEST_F(CloudPushSocket, closingDuringTheWaitStopsReconnecting)
{
    CloudSocket socket(*library);
    socket.SetReconnectDelay(std::chrono::hours(1));
    socket.Open();
    ASSERT_TRUE(waitUntil([&] { return identified() == 1; }));
    ASSERT_TRUE(standin.dropPushClients());
    ASSERT_TRUE(waitUntil([&] { return !socket.IsConnected(); }));
    // The thread waits an hour to reconnect; Close ends the wait, and destruction returns at once.
    socket.Close();
    EXPECT_EQ(identified(), 1u);
}

}  // namespace
