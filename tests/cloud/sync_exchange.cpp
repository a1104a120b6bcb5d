// The sync exchange with the stand-in: one device's diff reaches the account's library, another
// device receives it as the reply's diff, also from a second run of the stand-in over the same
// state.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cloud/Cloud.h"
#include "cloud/CloudDiff.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudRequest.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "core/OutsideJson.h"
#include "tests/cloud/CloudStandin.h"

namespace {

using cloudtest::Standin;

constexpr const char* kSyncExchangeEmail = "ada@example.org";
constexpr const char* kSyncExchangePassword = "right-password";

// One device of the account: its own index and device hash.
struct Device {
    std::string hash = CloudUtils::GenerateUuid(20);
    CloudIndex index;
    Device() { index.AddSpecialFolders(); }
};

class CloudSyncExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    }

    // Posts a library method with the account's parameters; the reply's "data", or nothing.
    std::optional<rapidjson::Document> post(Standin& standin, const char* method, const Device& device,
                                            CloudDiff* diff = nullptr)
    {
        Cloud cloud(filesystem::path(shared.path()), man);
        standin.serve(cloud);
        CloudRequest request(method);
        request.AddParam("email", std::string(kSyncExchangeEmail));
        request.AddParam("password", std::string(kSyncExchangePassword));
        request.AddParam("device_hash", device.hash);
        request.AddParam("device_name", std::string("test"));
        CloudIndex copy(device.index);
        request.AddParam("index_hash", CloudUtils::GetHexSha1(copy.ToString(true)));
        if (diff)
            request.AddParam("diff", diff);
        const platform::HttpReply reply = cloud.PostRequest(request.ToString(), nullptr);
        rapidjson::Document document;
        if (reply.transportError() || !outsidejson::parse(document, reply.body) || !document.IsObject()
            || !document.HasMember("data") || !document["data"].IsObject())
            return std::nullopt;
        return document;
    }

    t3dtest::TempDir shared;
    t3dtest::TempDir state;
    ICloudMan man;
};

TEST_F(CloudSyncExchange, oneDevicesChangesReachTheOther)
{
    Device first;
    Device second;
    {
        Standin standin({ "--account", std::string(kSyncExchangeEmail).append(":").append(kSyncExchangePassword) }, cloudtest::certificates(), state.path());
        ASSERT_TRUE(standin.ready());

        // The first device adds a folder with a file and sends the change.
        CloudIndex atSync(first.index);
        auto library = first.index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
        auto folder = static_cast<CloudFolderEntry*>(library.get())->CreateFolderChildEntry("Boxes");
        ASSERT_TRUE(first.index.Add(folder));
        ASSERT_TRUE(first.index.Add(std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(folder.get(), "4242", "lid.y3d"))));
        CloudDiff sent = CloudIndex::ComputeDiff(atSync, first.index);
        ASSERT_EQ(sent.additions.size(), 2u);
        const auto merged = post(standin, "library_compare_index_and_merge", first, &sent);
        ASSERT_TRUE(merged.has_value());
        EXPECT_TRUE((*merged)["data"]["success"].IsTrue());
    }
    // A second run over the same state: the other device is told about both changes.
    Standin standin({}, cloudtest::certificates(), state.path());
    ASSERT_TRUE(standin.ready());
    const auto compared = post(standin, "library_compare_index", second);
    ASSERT_TRUE(compared.has_value());
    EXPECT_NE((*compared)["data"]["merge_type"].GetInt(), 0);

    CloudDiff none;
    const auto merged = post(standin, "library_compare_index_and_merge", second, &none);
    ASSERT_TRUE(merged.has_value());
    CloudDiff received;
    ASSERT_TRUE(received.Populate((*merged)["data"]["diff"]));
    EXPECT_EQ(received.additions.size(), 2u);
    second.index.ApplyDiff(received);
    EXPECT_EQ(second.index.ToString(true), first.index.ToString(true));

    // Now both agree: nothing left to merge.
    const auto again = post(standin, "library_compare_index", second);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ((*again)["data"]["merge_type"].GetInt(), 0);

    for (const std::string& line : standin.requests())
        EXPECT_NE(line.find("\"signature_ok\": true"), std::string::npos) << line;
}

}  // namespace
