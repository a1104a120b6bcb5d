// The background transfers against the loopback stand-in: the standard reply of a task's call,
// thumbnails (address lists, image downloads, the cache), design downloads (the web API and the
// design store's form) and nothing cached from a failed one.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudDownloadTasks.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudRequest.h"
#include "cloud/CloudTask.h"
#include "cloud/CloudThumbnailTasks.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloud/TaskHelpers.h"
#include "tests/support/TempDir.h"

namespace {

using cloudtest::Standin;
using TasksClock = std::chrono::steady_clock;
using cloudtest::ImageThumbnail;
using cloudtest::exists;
using cloudtest::pngBytes;
using cloudtest::writeFile;

// The width stays 0 when the result brought no image, and the size stays 0 for anything but a
// design download.
struct TasksDelivered {
    int error;
    CloudJobType jobType;
    std::string entryId;
    int thumbnailWidth;
    uint32_t size;
};

class TaskCloudMan : public ICloudMan {
public:
    // Thumbnail tasks get their image object from here. Handing out this type is what lets
    // OnTaskCompleted cast it back and read the decoded width.
    Thumbnail* CreateThumbnail() override { return new ImageThumbnail; }
    bool IsFileTypeSupported(CloudEntry*, const char* extension) override
    {
        // Only these two types are accepted, so a store design of type "exe" is the refused case
        // in the tests below.
        return std::string(extension) == "y3d" || std::string(extension) == "stl";
    }
    void OnTaskCompleted(CloudTaskResult* result) override
    {
        TasksDelivered seen { result->error, result->jobType, result->entry ? result->entry->GetId() : "", 0, 0 };
        if (auto* image = dynamic_cast<CloudDownloadThumbnailTaskResult*>(result)) {
            // The released image belongs to the caller, and the unique pointer deletes it at the
            // end of the block. If there is no image the cast below gives null and the width stays
            // 0.
            std::unique_ptr<Thumbnail> taken(image->ReleaseThumbnail());
            if (auto* decoded = dynamic_cast<ImageThumbnail*>(taken.get()))
                seen.thumbnailWidth = decoded->surface->w;
        }
        if (auto* download = dynamic_cast<CloudDownloadDesignTaskResult*>(result))
            seen.size = download->size;
        delivered.push_back(seen);
    }

    std::vector<TasksDelivered> delivered;
};

// A task that only makes the standard call of a method and returns its code.
class ProbeTask : public CloudTask {
public:
    explicit ProbeTask(CloudLibrary& library) : CloudTask(library, CloudJobFonts) {}
    int Execute() override
    {
        // Raised just before the call, so a test can wait until a worker has picked up the task
        // and then abort it. The request may not have gone out yet at that point.
        running = true;
        CloudRequest request("get_design_image_list");
        return ParseStandardReponse(request);
    }
    std::atomic<bool> running { false };
};

class CloudTasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT leaves SetUp early with the library and cloud still null.
        // TearDown runs all the same, and resetting null pointers is harmless.
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        standin = std::make_unique<Standin>();
        ASSERT_TRUE(standin->ready());
        cloud = std::make_unique<Cloud>(filesystem::path(shared.path()), cloudMan);
        standin->serve(*cloud);
        // Read after serve() and changed in one field only, so whatever serve() configured is kept
        // when the settings are written back.
        CloudConfig config = cloud->GetConfig();
        config.designStoreUrl = standin->url() + "/store/download";
        cloud->Configure(config);
        standin->addAccount(kEmail, "pass word&=");
        library = cloud->AddLibrary(kEmail, 0);
        library->SetPassword("pass word&=");
        mkdir((standin->stateFolder() + "/images").c_str(), 0700);
        mkdir((standin->stateFolder() + "/store").c_str(), 0700);
        mkdir((standin->stateFolder() + "/files").c_str(), 0700);
    }

    void TearDown() override
    {
        library.reset();
        cloud.reset();
    }

    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto limit = TasksClock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (TasksClock::now() > limit)
                return false;
            cloud->ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Runs a task to its single result.
    TasksDelivered run(CloudTask* task)
    {
        // The number of results so far marks the start, and the last result after that is
        // returned. Nothing else may be under way, or its result could be taken for this task's.
        const size_t before = cloudMan.delivered.size();
        cloud->AddTask(task);
        EXPECT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() > before; }));
        // On a timeout the EXPECT above has already failed the test. The made-up error result only
        // keeps back() from being called on an empty list.
        return cloudMan.delivered.empty() ? TasksDelivered { 1, CloudJobFonts, "", 0, 0 } : cloudMan.delivered.back();
    }

    std::shared_ptr<CloudEntry> storeDesign(const char* id, const char* name = "design.y3d")
    {
        return std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(library->index.GetRoot().get(), id, name));
    }

    std::string state(const std::string& relative) const { return standin->stateFolder() + "/" + relative; }

    size_t requestsNamed(const std::string& method) const
    {
        size_t count = 0;
        for (const auto& line : standin->requests())
            count += line.find("\"method\": \"" + method + "\"") != std::string::npos ? 1 : 0;
        return count;
    }

    // The "+" and "&" are there on purpose: in form data a bare "+" reads as a space and a bare
    // "&" starts a new field, so an unencoded address would arrive changed.
    static constexpr const char* kEmail = "tasks+me&co@example.com";
    t3dtest::TempDir shared;
    TaskCloudMan cloudMan;
    std::unique_ptr<Standin> standin;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<CloudLibrary> library;
};

// ---- the standard reply ---------------------------------------------------------------------

TEST_F(CloudTasks, theStandardReplyGivesEachCode)
{
    // Two kinds of failure are kept apart: kRefused for a reply that can be read but reports no
    // success, and kUnusableReply for one that can't be used at all, such as a page or a body
    // missing its members.
    const struct {
        const char* fault;
        int code;
    } cases[] = {
        { "", CloudTask::kDone },
        { "status:500", CloudTask::kRefused },
        { "success_text", CloudTask::kRefused },
        { "missing_members", CloudTask::kUnusableReply },
        { "html_500", CloudTask::kUnusableReply },
        { "non_json", CloudTask::kUnusableReply },
    };
    for (const auto& c : cases) {
        standin->setFault(c.fault);
        // The queue takes each task over, so every case needs a new one. The fault name is printed
        // because all the cases share this line.
        EXPECT_EQ(run(new ProbeTask(*library)).error, c.code) << c.fault;
    }
}

TEST_F(CloudTasks, anAbortedCallEndsAsAbortedAndAnUnreachableServiceAsUnusable)
{
    standin->setFault("trickle");
    auto* probe = new ProbeTask(*library);
    cloud->AddTask(probe);
    // No events are processed while waiting; the loop only needs the worker to reach Execute.
    while (!probe->running)
        std::this_thread::yield();
    // Sets the flag directly on a running task, as a shutdown would. The code has to be kAborted
    // and not the one for a broken reply, although the call was cut short.
    probe->abort = true;
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 1; }));
    EXPECT_EQ(cloudMan.delivered[0].error, CloudTask::kAborted);

    // From here on nobody listens at the configured address. With no abort flag set, the failed
    // connection has to count as an unusable reply.
    standin.reset();
    EXPECT_EQ(run(new ProbeTask(*library)).error, CloudTask::kUnusableReply);
}

// ---- thumbnails -----------------------------------------------------------------------------

TEST_F(CloudTasks, aListMissingItsSecondDesignQueuesTheFirstAndStopsThere)
{
    const std::string png = pngBytes(8, 6);
    // Only 101 and 103 get an image. 102 is the gap in the middle, and 103 shows whether the list
    // goes on past it.
    writeFile(state("images/101.png"), png);
    writeFile(state("images/103.png"), png);
    auto first = storeDesign("101"), second = storeDesign("102"), third = storeDesign("103");
    auto* list = new DownloadThumbnailsTask(*library);
    for (const auto& entry : { first, second, third }) {
        entry->SetFlag(ThumbnailRequested, true);
        list->Add(entry);
    }
    cloud->AddTask(list);
    // Two results are expected: one from the list itself and one from the image task it queued for
    // 101.
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 2; }));
    // The list reports the missing design; the first design's image arrives on its own.
    std::vector<TasksDelivered> byType = cloudMan.delivered;
    // The two results may arrive in either order, so they are sorted by job type, where the single
    // thumbnail comes before the list.
    std::sort(byType.begin(), byType.end(), [](auto& a, auto& b) { return a.jobType < b.jobType; });
    EXPECT_EQ(byType[0].jobType, CloudJobThumbnail);
    EXPECT_EQ(byType[0].error, 0);
    EXPECT_EQ(byType[0].entryId, "101");
    EXPECT_EQ(byType[0].thumbnailWidth, 8);
    EXPECT_EQ(byType[1].jobType, CloudJobThumbnailList);
    EXPECT_EQ(byType[1].error, CloudTask::kNotDecodable);
    EXPECT_FALSE(first->HasFlag(ThumbnailRequested));
    // The missing design is remembered as missing instead; the third was never answered for.
    EXPECT_FALSE(second->HasFlag(ThumbnailRequested));
    EXPECT_TRUE(library->IsThumbnailKnownMissing(*second));
    // The list ended at 102, so nothing answered for 103. Its request stays open and it has no
    // address, although its image exists.
    EXPECT_TRUE(third->HasFlag(ThumbnailRequested));
    EXPECT_EQ(static_cast<CloudFileEntry*>(third.get())->GetThumbnailUrl(), nullptr);
    // Only the image of 101 was fetched; fetching 103 as well would make this 2.
    EXPECT_EQ(requestsNamed("image_get"), 1u);
    EXPECT_EQ(t3dtest::TempDir::read(cloud->GetThumbPath(first.get()).str('/')), png);
}

TEST_F(CloudTasks, anImageAddressAnsweringWithAnErrorPageIsNotDecodableAndNotCached)
{
    writeFile(state("images/104.url"), standin->url() + "/images/gone.png");
    auto entry = storeDesign("104");
    const TasksDelivered got = run(new DownloadDesignInfoCloudTask(*library, entry, true));
    EXPECT_EQ(got.error, CloudTask::kNotDecodable);
    // Shows that the address was really requested, so the error comes from the page that came back
    // and not from the lookup before it.
    EXPECT_EQ(requestsNamed("image_get"), 1u);
    EXPECT_FALSE(exists(cloud->GetThumbPath(entry.get()).str('/')));
}

TEST_F(CloudTasks, anImageAddressThatIsNotHttpsIsNeverFetched)
{
    // The image does exist, so a fetch that ignored the scheme could find something, and the
    // request count at the end would show it.
    writeFile(state("images/105.png"), pngBytes(4, 4));
    for (const std::string scheme : { "http://", "file://", "ftp://" }) {
        const std::string url = scheme + "localhost" + standin->url().substr(standin->url().rfind(':')) + "/images/105.png";
        writeFile(state("images/105.url"), url);
        auto entry = storeDesign("105");
        EXPECT_EQ(run(new DownloadDesignInfoCloudTask(*library, entry, true)).error, CloudTask::kNoThumbnailUrl) << url;
    }
    EXPECT_EQ(requestsNamed("image_get"), 0u);
}

TEST_F(CloudTasks, anImageLargerThanAnyThumbnailIsRefused)
{
    // A real PNG followed by as many filler bytes as the limit allows in total, so the body is too
    // long by exactly the size of the PNG. The picture at its start is valid; only the length is
    // wrong.
    writeFile(state("images/107.png"), pngBytes(4, 4) + std::string(DownloadDesignThumbnailCloudTask::kMaxImageBytes, 'x'));
    auto entry = storeDesign("107");
    // The code is the one for a failed transfer, not for an undecodable image: the limit applies
    // while receiving, before any decoding.
    EXPECT_EQ(run(new DownloadDesignInfoCloudTask(*library, entry, true)).error, CloudTask::kTransportFailed);
    EXPECT_FALSE(exists(cloud->GetThumbPath(entry.get()).str('/')));
}

TEST_F(CloudTasks, aDamagedCacheFileIsReplacedByAFreshDownload)
{
    const std::string png = pngBytes(5, 3);
    writeFile(state("images/106.png"), png);
    auto entry = storeDesign("106");
    const std::string cached = cloud->GetThumbPath(entry.get()).str('/');
    writeFile(cached, "not an image at all");
    entry->SetFlag(ThumbnailRequested, true);
    // Starts with the file on disk. As that can't be decoded, the image has to be downloaded, and
    // the caller still sees just one successful result.
    const TasksDelivered got = run(new LoadThumbnailFromDiskCloudTask(*library, entry));
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(got.thumbnailWidth, 5);
    EXPECT_EQ(t3dtest::TempDir::read(cached), png);
    // Now the cache serves it without a request.
    const size_t requests = standin->requests().size();
    EXPECT_EQ(run(new LoadThumbnailFromDiskCloudTask(*library, entry)).thumbnailWidth, 5);
    // The log has not grown, so the second image came from the file the first run replaced.
    EXPECT_EQ(standin->requests().size(), requests);
}

// ---- design downloads -----------------------------------------------------------------------

TEST_F(CloudTasks, aStoreDesignIsLookedUpThenFetchedThroughTheForm)
{
    const std::string design(70001, 'd');
    writeFile(state("store/201"), design);
    // The type the lookup reports for this design. It decides whether the download goes ahead, and
    // it appears again as the requested file type in the form.
    writeFile(state("store/201.type"), "y3d");
    auto entry = storeDesign("201");
    entry->SetFlag(DownloadRequested, true);
    const TasksDelivered got = run(new DownloadDesignInfoCloudTask(*library, entry));
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(got.jobType, CloudJobDownload);
    EXPECT_EQ(got.size, design.size());
    // The lookup and the form download are two steps, but only the last one may deliver a result.
    EXPECT_EQ(cloudMan.delivered.size(), 1u);
    EXPECT_EQ(t3dtest::TempDir::read(cloud->GetFilePath(entry.get()).str('/')), design);
    EXPECT_TRUE(entry->HasFlag(Downloaded));
    EXPECT_FALSE(entry->HasFlag(DownloadRequested));
    // The form carried the account as typed ("+" and "&" encoded) and a valid override.
    const std::string logged = standin->requests().back();
    EXPECT_NE(logged.find("\"override_ok\": true"), std::string::npos) << logged;
    EXPECT_NE(logged.find(kEmail), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"file_requested\": \"y3d\""), std::string::npos) << logged;
}

TEST_F(CloudTasks, anUnsupportedFileTypeEndsWithoutAFormRequest)
{
    writeFile(state("store/202"), "bytes");
    writeFile(state("store/202.type"), "exe");
    auto entry = storeDesign("202");
    EXPECT_EQ(run(new DownloadDesignInfoCloudTask(*library, entry)).error, CloudTask::kUnsupportedType);
    // The refusal has to come from the type given by the lookup, before the store is asked for any
    // bytes.
    EXPECT_EQ(requestsNamed("store_download"), 0u);
    EXPECT_FALSE(exists(cloud->GetFilePath(entry.get()).str('/')));
}

TEST_F(CloudTasks, aFailedStoreDownloadNeverBecomesTheCachedDesign)
{
    writeFile(state("store/203.type"), "stl");
    auto entry = storeDesign("203");
    const std::string cached = cloud->GetFilePath(entry.get()).str('/');
    // An older copy at the final path. Both failures below must leave it untouched, so an error
    // page must not be written over it.
    writeFile(cached, "the design downloaded last week");
    // Unknown to the store (a 404 page), then a server error page.
    EXPECT_EQ(run(new DownloadDesignInfoCloudTask(*library, entry)).error, CloudTask::kTransportFailed);
    // The store now has the design, so the second failure can only come from the fault set for the
    // form request.
    writeFile(state("store/203"), "new design");
    standin->setFault("html_500", "store_download");
    EXPECT_EQ(run(new DownloadDesignInfoCloudTask(*library, entry)).error, CloudTask::kTransportFailed);
    EXPECT_EQ(t3dtest::TempDir::read(cached), "the design downloaded last week");
    // A failure is no download: the entry is not marked as having arrived.
    EXPECT_FALSE(entry->HasFlag(Downloaded));
    EXPECT_FALSE(entry->HasFlag(DownloadRequested));
}

TEST_F(CloudTasks, aCacheThatCannotBeWrittenReportsTheFailure)
{
    writeFile(state("store/204"), "design");
    writeFile(state("store/204.type"), "stl");
    auto entry = storeDesign("204");
    // A folder where the cached file should go: nothing can be written there.
    mkdir(cloud->GetFilePath(entry.get()).str('/').c_str(), 0700);
    // The transfer itself works here, so the code has to name the local file and not the
    // connection.
    EXPECT_EQ(run(new DownloadDesignInfoCloudTask(*library, entry)).error, CloudTask::kLocalFileUnreadable);
}

TEST_F(CloudTasks, aUserFileIsDownloadedOnlyWhenItMatchesItsHash)
{
    auto parent = std::dynamic_pointer_cast<CloudFolderEntry>(
        library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D)));
    ASSERT_TRUE(parent);
    const std::string content = "the user's design";
    const std::string hash = CloudUtils::GetHexSha1(content);
    auto good = parent->CreateUserFileChildEntry("mine.y3d", static_cast<int>(content.size()), "pc", hash.c_str(), nullptr);
    good->RemoveVariable("_loc");
    writeFile(state("files/" + hash), content);
    const std::string png = pngBytes(7, 7);
    writeFile(state("files/" + hash + ".thumb"), png);

    EXPECT_EQ(run(new DownloadDesignInfoCloudTask(*library, good)).error, 0);
    EXPECT_EQ(t3dtest::TempDir::read(cloud->GetFilePath(good.get()).str('/')), content);
    const TasksDelivered thumbnail = run(new DownloadDesignInfoCloudTask(*library, good, true));
    EXPECT_EQ(thumbnail.error, 0);
    EXPECT_EQ(thumbnail.thumbnailWidth, 7);
    EXPECT_EQ(t3dtest::TempDir::read(cloud->GetThumbPath(good.get()).str('/')), png);

    // The service hands back other bytes under the hash: they are not the user's file.
    const std::string otherHash = CloudUtils::GetHexSha1(std::string("another design"));
    auto bad = parent->CreateUserFileChildEntry("other.y3d", 14, "pc", otherHash.c_str(), nullptr);
    bad->RemoveVariable("_loc");
    // These bytes are 14 long, just like "another design", whose hash the entry carries. A check
    // of the size alone would let them through; only comparing the hash tells them apart.
    writeFile(state("files/" + otherHash), "tampered bytes");
    EXPECT_EQ(run(new DownloadDesignInfoCloudTask(*library, bad)).error, CloudTask::kUnusableReply);
    EXPECT_FALSE(exists(cloud->GetFilePath(bad.get()).str('/')));
}

}  // namespace

namespace {

// ---- the library's entry points -------------------------------------------------------------

TEST_F(CloudTasks, fetchingAMissingDesignQueuesOneDownloadAndAWaitingUserRaisesIt)
{
    writeFile(state("store/301"), "the design");
    writeFile(state("store/301.type"), "y3d");
    auto entry = storeDesign("301");
    // An empty path means the design is not on this computer yet. The call has queued the download
    // and returns without waiting for it.
    EXPECT_TRUE(library->FetchData(entry, false).empty());
    // The second call finds the download already requested. It adds no other and only marks the
    // entry as wanted by a waiting user.
    EXPECT_TRUE(library->FetchData(entry, true).empty());
    EXPECT_TRUE(entry->HasFlag(DownloadRequested));
    EXPECT_TRUE(entry->HasFlag(DownloadWanted));
    ASSERT_TRUE(pumpUntil([&] { return !cloudMan.delivered.empty(); }));
    // Keeps turning after the first result, so that a second download, had one been queued, could
    // still deliver before the counts are compared.
    for (int turn = 0; turn < 20; ++turn)
        cloud->ProcessEvents();
    EXPECT_EQ(cloudMan.delivered.size(), 1u);
    EXPECT_EQ(requestsNamed("store_download"), 1u);
    EXPECT_FALSE(entry->HasFlag(DownloadWanted));
    // With the file in the cache the same call returns its path at once.
    EXPECT_EQ(library->FetchData(entry, true).str('/'), cloud->GetFilePath(entry.get()).str('/'));
}

TEST_F(CloudTasks, thumbnailsAreAskedForOnceEach)
{
    const std::string png = pngBytes(3, 3);
    writeFile(state("images/401.png"), png);
    writeFile(state("images/402.png"), png);
    // One design for each way to a thumbnail: 400 has its image on disk, 401 needs the address
    // list, and 402 already knows its address.
    auto cached = storeDesign("400"), listed = storeDesign("401"), known = storeDesign("402");
    writeFile(cloud->GetThumbPath(cached.get()).str('/'), png);
    static_cast<CloudFileEntry*>(known.get())->SetThumbnailUrl((standin->url() + "/images/402.png").c_str());
    const std::list<std::shared_ptr<CloudEntry>> entries { cached, listed, known };
    library->DownloadThumbnails(entries);
    // Repeated while the first requests are still open. Each entry is marked as requested by then,
    // so nothing may be queued twice.
    library->DownloadThumbnails(entries);
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 3; }));
    for (int turn = 0; turn < 20; ++turn)
        cloud->ProcessEvents();
    EXPECT_EQ(cloudMan.delivered.size(), 3u);
    for (const auto& seen : cloudMan.delivered) {
        EXPECT_EQ(seen.error, 0) << seen.entryId;
        EXPECT_EQ(seen.thumbnailWidth, 3) << seen.entryId;
    }
    EXPECT_EQ(requestsNamed("get_design_image_list"), 1u);
    // One image each for 401 and 402. The one for 400 comes from disk and makes no request.
    EXPECT_EQ(requestsNamed("image_get"), 2u);
}

// ---- thumbnails the service does not have ----------------------------------------------------

// One look of the library view at an entry: true when it asked for the thumbnail (then waited
// for the answer), false when it did not ask.
class ThumbnailMisses : public CloudTasks {
protected:
    bool look(const std::shared_ptr<CloudEntry>& entry)
    {
        const size_t before = cloudMan.delivered.size();
        library->DownloadThumbnails({ entry });
        // A library that remembers the image as missing leaves the flag clear. The flag must also
        // be clear before the call, or an older request would be taken for a new one.
        if (!entry->HasFlag(ThumbnailRequested))
            return false;
        // Both conditions are needed: a result of the address list can arrive while the entry
        // still waits for its image, and the flag falls only once the entry has its own answer.
        EXPECT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() > before && !entry->HasFlag(ThumbnailRequested); }));
        return true;
    }

    size_t userThumbnailRequests(const std::string& hash) const
    {
        size_t count = 0;
        // Matches the hash together with ".thumb", so downloads of the file itself, which use the
        // bare hash, are not counted.
        for (const auto& line : standin->requests())
            count += line.find("\"hash\": \"" + hash + ".thumb\"") != std::string::npos ? 1 : 0;
        return count;
    }

    std::shared_ptr<CloudEntry> userFile(const char* name, const std::string& content)
    {
        auto parent = std::dynamic_pointer_cast<CloudFolderEntry>(
            library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D)));
        // A fatal gtest assertion can't be used in a function that returns a value, so a missing
        // folder is passed on as null and the tests assert on that.
        if (!parent)
            return nullptr;
        const std::string hash = CloudUtils::GetHexSha1(content);
        auto entry = parent->CreateUserFileChildEntry(name, static_cast<int>(content.size()), "pc", hash.c_str(), nullptr);
        entry->RemoveVariable("_loc");
        return entry;
    }
};

TEST_F(ThumbnailMisses, eachKindOfMissIsAskedForOnceUntilTheEntryChangesOrTheBackOffPasses)
{
    // A user file whose thumbnail never reached the service, a store design the address list
    // leaves out, and one whose image address answers "not found".
    auto user = userFile("box.y3d", "a box");
    ASSERT_TRUE(user);
    auto unlisted = storeDesign("501");
    auto gone = storeDesign("502");
    // Knowing its address, this entry skips the list and goes straight to the image, which was
    // never stored.
    static_cast<CloudFileEntry*>(gone.get())->SetThumbnailUrl((standin->url() + "/images/502.png").c_str());
    // Each case counts a different method, so the cases can run one after another without
    // disturbing each other's totals.
    const struct {
        const char* what;
        std::shared_ptr<CloudEntry> entry;
        std::function<size_t()> requests;
    } cases[] = {
        { "user file", user, [&] { return requestsNamed("download_cloud_user_created_file"); } },
        { "unlisted design", unlisted, [&] { return requestsNamed("get_design_image_list"); } },
        { "image not found", gone, [&] { return requestsNamed("image_get"); } },
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(look(c.entry)) << c.what;
        // Five more looks must ask for nothing, which the request count of 1 confirms from the
        // server's side.
        for (int sync = 0; sync < 5; ++sync)
            EXPECT_FALSE(look(c.entry)) << c.what;
        EXPECT_EQ(c.requests(), 1u) << c.what;

        // A new version of the entry may have its image: asked for once more.
        c.entry->SetVariable("file_hash", (std::string(c.what) + " changed").c_str());
        EXPECT_TRUE(look(c.entry)) << c.what;
        EXPECT_FALSE(look(c.entry)) << c.what;
        EXPECT_EQ(c.requests(), 2u) << c.what;
    }

    // Once the back-off has passed the service is asked again, and an image it now has is shown
    // and no longer remembered as missing.
    writeFile(state("images/501.png"), pngBytes(6, 6));
    // With no back-off every remembered miss is already too old to count, so the next look goes to
    // the service without any real waiting.
    library->thumbnailMissBackOff = std::chrono::seconds(0);
    EXPECT_TRUE(look(unlisted));
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.back().entryId == "501"; }));
    EXPECT_EQ(cloudMan.delivered.back().error, 0);
    EXPECT_EQ(cloudMan.delivered.back().thumbnailWidth, 6);
    // Put back to a long time before the check. With a back-off of zero an old miss would be
    // ignored anyway; now a false answer means the miss was really forgotten.
    library->thumbnailMissBackOff = std::chrono::hours(12);
    EXPECT_FALSE(library->IsThumbnailKnownMissing(*unlisted));
}

TEST_F(ThumbnailMisses, aFailureOfTheServiceIsNoMissAndACachedImageIsAlwaysShown)
{
    auto user = userFile("lid.y3d", "a lid");
    ASSERT_TRUE(user);
    const std::string hash = user->GetVariable("file_hash");
    for (const char* fault : { "status:500", "html_500" }) {
        standin->setFault(fault, "download_cloud_user_created_file");
        EXPECT_TRUE(look(user)) << fault;
        // The second look asks again because the first error said nothing about whether the image
        // exists. Remembering it as a miss would hide the thumbnail for the whole back-off.
        EXPECT_TRUE(look(user)) << fault;
        EXPECT_FALSE(library->IsThumbnailKnownMissing(*user)) << fault;
    }
    // Two faults with two looks each make four requests.
    EXPECT_EQ(userThumbnailRequests(hash), 4u);
    standin->setFault("", "download_cloud_user_created_file");

    // Missing on the service, but this computer holds the image: it is loaded from here.
    EXPECT_TRUE(look(user));
    EXPECT_TRUE(library->IsThumbnailKnownMissing(*user));
    writeFile(cloud->GetThumbPath(user.get()).str('/'), pngBytes(4, 4));
    // The file on disk has to be looked for before the remembered miss is considered; the other
    // way round, this image would not be shown.
    EXPECT_TRUE(look(user));
    EXPECT_EQ(cloudMan.delivered.back().thumbnailWidth, 4);
    // Still four failed requests and one real miss: loading from disk added none.
    EXPECT_EQ(userThumbnailRequests(hash), 5u);
}

}  // namespace
