// The sync exchange with the stand-in: one device's diff reaches the account's library, another
// device receives it as the reply's diff, also from a second run of the stand-in over the same
// state.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

    // A reply with a "data" object, or nothing; and the exchange in words for a failure's
    // message: the transport's error, or the HTTP status and the body (which holds the
    // stand-in's refusal text, a missing or bad signature for one).
    struct Answer {
        std::optional<rapidjson::Document> document;
        std::string account;
        bool has_value() const { return document.has_value(); }
        rapidjson::Document& operator*() { return *document; }
    };

    // Adds a folder "Boxes" holding "lid.y3d" to the device's library: the change, as a diff.
    static CloudDiff addBoxes(Device& device)
    {
        CloudIndex atSync(device.index);
        auto library = device.index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
        auto folder = static_cast<CloudFolderEntry*>(library.get())->CreateFolderChildEntry("Boxes");
        EXPECT_TRUE(device.index.Add(folder));
        EXPECT_TRUE(device.index.Add(std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(folder.get(), "4242", "lid.y3d"))));
        return CloudIndex::ComputeDiff(atSync, device.index);
    }

    // Posts a library method with the account's parameters.
    Answer post(Standin& standin, const char* method, const Device& device, CloudDiff* diff = nullptr)
    {
        return postFrom(shared.path(), standin, method, device, diff);
    }
    // The same from a cloud root in `folder`: devices that post at once each have their own.
    Answer postFrom(const std::string& folder, Standin& standin, const char* method, const Device& device,
                    CloudDiff* diff = nullptr)
    {
        Cloud cloud(filesystem::path(folder), man);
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
        const platform::HttpReply reply = cloud.PostRequest(request.ToString(cloud.GetSigningSecret()), nullptr);
        Answer answer;
        if (reply.transportError()) {
            answer.account = "transport error: " + reply.message;
            return answer;
        }
        answer.account = "HTTP " + std::to_string(reply.status) + ": " + reply.body.substr(0, 600);
        rapidjson::Document document;
        if (outsidejson::parse(document, reply.body) && document.IsObject() && document.HasMember("data")
            && document["data"].IsObject())
            answer.document = std::move(document);
        return answer;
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
        CloudDiff sent = addBoxes(first);
        ASSERT_EQ(sent.additions.size(), 2u);
        auto merged = post(standin, "library_compare_index_and_merge", first, &sent);
        ASSERT_TRUE(merged.has_value()) << merged.account;
        EXPECT_TRUE((*merged)["data"]["success"].IsTrue()) << merged.account;
    }
    // A second run over the same state: the other device is told about both changes.
    Standin standin({}, cloudtest::certificates(), state.path());
    ASSERT_TRUE(standin.ready());
    auto compared = post(standin, "library_compare_index", second);
    ASSERT_TRUE(compared.has_value()) << compared.account;
    EXPECT_NE((*compared)["data"]["merge_type"].GetInt(), 0);

    CloudDiff none;
    auto merged = post(standin, "library_compare_index_and_merge", second, &none);
    ASSERT_TRUE(merged.has_value()) << merged.account;
    CloudDiff received;
    ASSERT_TRUE(received.Populate((*merged)["data"]["diff"]));
    EXPECT_EQ(received.additions.size(), 2u);
    second.index.ApplyDiff(received);
    EXPECT_EQ(second.index.ToString(true), first.index.ToString(true));

    // Now both agree: nothing left to merge.
    auto again = post(standin, "library_compare_index", second);
    ASSERT_TRUE(again.has_value()) << again.account;
    EXPECT_EQ((*again)["data"]["merge_type"].GetInt(), 0);

    for (const std::string& line : standin.requests())
        EXPECT_NE(line.find("\"signature_ok\": true"), std::string::npos) << line;
}

// A device that holds the whole library before the service knows it (a saved copy brought along)
// is told everything at its first merge; at the next, with nothing changed, it names the same
// index as the first time. That is not a merge sent again after a lost reply: it holds what the
// first reply made, and nothing comes back.
TEST_F(CloudSyncExchange, anUnchangedLibrarysNextMergeBringsNothing)
{
    Standin standin({ "--account", std::string(kSyncExchangeEmail).append(":").append(kSyncExchangePassword) },
                    cloudtest::certificates(), state.path());
    ASSERT_TRUE(standin.ready());
    Device first;
    CloudDiff sent = addBoxes(first);
    auto merged = post(standin, "library_compare_index_and_merge", first, &sent);
    ASSERT_TRUE(merged.has_value()) << merged.account;

    Device brought;
    brought.index.ApplyDiff(sent);
    ASSERT_EQ(brought.index.ToString(true), first.index.ToString(true));
    const auto received = [&](const char* when) {
        CloudDiff none;
        auto reply = post(standin, "library_compare_index_and_merge", brought, &none);
        CloudDiff diff;
        EXPECT_TRUE(reply.has_value() && diff.Populate((*reply)["data"]["diff"])) << when << ": " << reply.account;
        return diff.additions.size() + diff.deletions.size() + diff.moves.size();
    };
    EXPECT_EQ(received("the first merge"), 2u) << "a device the service does not know is told every line";
    EXPECT_EQ(received("the next merge"), 0u) << "the unchanged library was answered from before its first merge";
    EXPECT_EQ(received("the one after"), 0u);
}

// Devices that merge at the same moment each keep what they merged: every file one of them added
// is in the account's library afterwards, none written over by another's merge.
TEST_F(CloudSyncExchange, mergesArrivingTogetherAreAllKept)
{
    Standin standin({ "--account", std::string(kSyncExchangeEmail).append(":").append(kSyncExchangePassword) },
                    cloudtest::certificates(), state.path());
    ASSERT_TRUE(standin.ready());
    constexpr int kDevices = 8;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<t3dtest::TempDir>> folders;
    std::vector<CloudDiff> diffs(kDevices);
    std::vector<std::string> ids;
    for (int i = 0; i < kDevices; ++i) {
        devices.push_back(std::make_unique<Device>());
        folders.push_back(std::make_unique<t3dtest::TempDir>());
        Device& device = *devices.back();
        CloudIndex atSync(device.index);
        auto library = device.index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
        std::shared_ptr<CloudEntry> file(static_cast<CloudFolderEntry*>(library.get())
                                             ->CreateUserFileChildEntry(("box " + std::to_string(i) + ".y3d").c_str(),
                                                                        10, "test", "aaaa", nullptr));
        file->RemoveVariable("_loc");
        ids.push_back(file->GetId());
        ASSERT_TRUE(device.index.Add(file));
        diffs[static_cast<size_t>(i)] = CloudIndex::ComputeDiff(atSync, device.index);
    }
    // Each device's failed merge in words; empty for a successful one.
    std::vector<std::string> failures(kDevices);
    std::vector<std::thread> threads;
    for (int i = 0; i < kDevices; ++i)
        threads.emplace_back([&, i] {
            auto reply = postFrom(folders[static_cast<size_t>(i)]->path(), standin, "library_compare_index_and_merge",
                                  *devices[static_cast<size_t>(i)], &diffs[static_cast<size_t>(i)]);
            if (!reply.has_value() || !(*reply)["data"]["success"].IsTrue())
                failures[static_cast<size_t>(i)] = "the merge did not succeed: " + reply.account;
        });
    for (std::thread& thread : threads)
        thread.join();
    const auto lines = standin.libraryLines(kSyncExchangeEmail);
    for (int i = 0; i < kDevices; ++i) {
        EXPECT_EQ(failures[static_cast<size_t>(i)], "") << "device " << i;
        EXPECT_EQ(lines.count(ids[static_cast<size_t>(i)]), 1u) << "the file of device " << i << " was written over";
    }
}

}  // namespace
