// Designs saved into the library against the loopback stand-in: stored locally, uploaded in one
// call or in chunks, retried from the local copy, dropped when that copy is lost or damaged, and
// replaced again before the first upload finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudTask.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "core/futils.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloud/TaskHelpers.h"
#include "tests/support/TempDir.h"

namespace {

using cloudtest::Standin;
using UploadsClock = std::chrono::steady_clock;

// Stands in for the application: it hands out image thumbnails and notes how each task ended.
// Tests read the notes to count results or to look for the error of one kind of job, so they can
// tell a data upload's failure from the thumbnail's.
class UploadCloudMan : public ICloudMan {
public:
    Thumbnail* CreateThumbnail() override { return new cloudtest::ImageThumbnail; }
    // Only the job type and the error are copied out, so nothing here depends on how long the
    // result object lives.
    void OnTaskCompleted(CloudTaskResult* result) override { codes.push_back({ result->jobType, result->error }); }

    // In order of completion and growing over the whole test. A test that counts results either
    // clears the list first or remembers its size.
    std::vector<std::pair<CloudJobType, int>> codes;
};

// Bytes that differ from one offset to the next, so a misplaced chunk changes the hash.
std::string design(size_t size, unsigned seed = 1)
{
    // The same size and seed give the same bytes again, and another seed gives another design with
    // another hash.
    std::string bytes(size, '\0');
    unsigned value = seed;
    for (auto& byte : bytes) {
        // A linear congruential step. Unsigned arithmetic wraps, so overflow is well defined here.
        value = value * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23, because the lowest bits of such a generator repeat
        // after short periods. With seed 1 the first value is 1103527590; shifted right by 16 that
        // is 16838, whose low byte is 0xC6.
        byte = static_cast<char>(value >> 16);
    }
    return bytes;
}

class CloudUploads : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        standin = std::make_unique<Standin>();
        ASSERT_TRUE(standin->ready());
        cloud = std::make_unique<Cloud>(filesystem::path(shared.path()), cloudMan);
        standin->serve(*cloud);
        library = cloud->AddLibrary("uploads@example.com", 0);
        // The look-up takes an entry as its key, so an empty one carrying just the id is made for
        // it. The designs of these tests are saved under the folder found here.
        parent = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
        ASSERT_TRUE(parent);
        thumbnail = cloudtest::pngBytes(16, 12);
    }

    void TearDown() override
    {
        // The library is let go before the root it came from. Google Test also calls this when the
        // set-up ended early; the pointers may then be empty, and resetting them does nothing.
        library.reset();
        cloud.reset();
    }

    // Runs the root's events on the test's own thread until the condition holds. Gives false after
    // 120 seconds, so a stuck upload fails the test instead of hanging it.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto limit = UploadsClock::now() + std::chrono::seconds(120);
        // The condition is tested before the clock, so one that already holds succeeds without
        // processing a single event.
        while (!done()) {
            if (UploadsClock::now() > limit)
                return false;
            cloud->ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Saves from memory, with no source file and no old entry named. Gives null when the library
    // refuses the save. It does not pump events, so a caller can look at the entry before waiting
    // for its upload.
    std::shared_ptr<CloudEntry> save(const std::string& bytes, const char* name = "part.y3d", bool overwrite = true)
    {
        std::shared_ptr<CloudEntry> entry;
        if (!library->SaveUserFile(parent, name, bytes.data(), static_cast<int>(bytes.size()), {}, thumbnail.data(),
                                   static_cast<int>(thumbnail.size()), {}, entry, overwrite))
            return nullptr;
        return entry;
    }

    // Both parts' uploads have ended, whatever their outcome.
    bool uploadsEnded(const std::shared_ptr<CloudEntry>& entry)
    {
        // A failed upload clears these flags too but leaves "_loc" behind. Use this to wait where
        // a failure is expected, and uploaded() where success is.
        return pumpUntil([&] { return !entry->HasFlag(DataUploading) && !entry->HasFlag(ThumbnailUploading); });
    }

    // "_loc" tells which parts are still held only locally: "3" right after a save, "1" when the
    // thumbnail has gone and the data has not. The variable disappears once nothing is left to
    // send.
    bool uploaded(const std::shared_ptr<CloudEntry>& entry)
    {
        return pumpUntil([&] { return !entry->HasVariable("_loc"); });
    }

    // Looks the entry up again by its id, since a pointer held by a test stays valid after the
    // index has dropped the entry. Null means that the index no longer has it.
    std::shared_ptr<CloudEntry> find(const std::shared_ptr<CloudEntry>& entry)
    {
        return library->index.FindEntryById(CloudEntry::CreateEmptyEntry(entry->GetId().c_str()));
    }

    std::string served(const std::string& bytes) const
    {
        return t3dtest::TempDir::read(standin->stateFolder() + "/files/" + CloudUtils::GetHexSha1(bytes));
    }

    // The batches of the chunk calls, as the stand-in received them.
    std::vector<std::vector<int>> batches() const
    {
        // The log holds one JSON object per line, and its "batch" array lists the chunk numbers of
        // one call. It covers the whole test, so callers note the count beforehand and drop that
        // many calls from the front.
        std::vector<std::vector<int>> out;
        const std::string text = t3dtest::TempDir::read(standin->stateFolder() + "/uploads.log");
        size_t start = 0;
        // Only lines ended by a newline are parsed, so a last line still being written is left
        // out.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            rapidjson::Document line;
            line.Parse(text.c_str() + start, end - start);
            std::vector<int> batch;
            for (const auto& index : line["batch"].GetArray())
                batch.push_back(index.GetInt());
            out.push_back(batch);
        }
        return out;
    }

    // The root is made with this folder and with cloudMan. Both are declared before it and are
    // therefore destroyed after it.
    t3dtest::TempDir shared;
    UploadCloudMan cloudMan;
    std::unique_ptr<Standin> standin;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<CloudLibrary> library;
    std::shared_ptr<CloudEntry> parent;
    std::string thumbnail;
};

TEST_F(CloudUploads, anExistingNameNeedsOverwriteAndAFolderIsNeverReplaced)
{
    auto first = save(design(1000), "part.y3d");
    ASSERT_TRUE(first);
    // Both the data and the thumbnail still wait for their upload; no event has been processed
    // since the save.
    EXPECT_EQ(first->GetVariable("_loc"), "3");
    EXPECT_TRUE(static_cast<CloudFileEntry*>(first.get())->GetThumbnail());
    // Taken after the first save, so that the only growth allowed by the end is the one folder
    // added below.
    const size_t entries = library->index.size();
    EXPECT_FALSE(save(design(1000, 2), "part.y3d", false));
    auto folder = static_cast<CloudFolderEntry*>(parent.get())->CreateFolderChildEntry("Parts");
    ASSERT_TRUE(library->index.Add(folder));
    // Overwriting is allowed in this call, and still a design does not take the place of a folder
    // of the same name.
    EXPECT_FALSE(save(design(1000, 3), "Parts", true));
    EXPECT_EQ(library->index.size(), entries + 1);
    // The same object, not merely the same id: the refused saves did not swap the entry in the
    // index.
    EXPECT_EQ(find(first), first);
    ASSERT_TRUE(uploaded(first));
}

TEST_F(CloudUploads, aNewVersionThatCannotBeStoredLeavesTheOldOneUntouched)
{
    const std::string oldBytes = design(5000, 4);
    auto old = save(oldBytes);
    ASSERT_TRUE(old && uploaded(old));
    // Once uploaded, the old version's data lies in the root's cache, no longer in the library's
    // own folder. This copy must survive the failed save.
    const std::string oldCopy = cloud->GetFilePath(old.get()).str('/');
    ASSERT_EQ(t3dtest::TempDir::read(oldCopy), oldBytes);

    // The new data is to be moved from a file that is not there: nothing can be stored.
    const std::string bytes = design(5000, 5);
    std::shared_ptr<CloudEntry> entry;
    // Both the bytes and a path are passed. The path decides: the save fails although the bytes in
    // memory would have been enough.
    EXPECT_FALSE(library->SaveUserFile(parent, "part.y3d", bytes.data(), static_cast<int>(bytes.size()),
                                       filesystem::path(shared.file("missing.y3d")), thumbnail.data(),
                                       static_cast<int>(thumbnail.size()), {}, entry, true));
    EXPECT_FALSE(entry);
    ASSERT_TRUE(find(old));
    // The flag hides an old version while a newer one waits for its upload. Left set after a
    // failed save, it would make the design vanish from the library.
    EXPECT_FALSE(find(old)->HasFlag(LocallyRemoved));
    EXPECT_EQ(t3dtest::TempDir::read(oldCopy), oldBytes);
    EXPECT_EQ(t3dtest::TempDir::read(cloud->GetThumbPath(old.get()).str('/')), thumbnail);
    // No half-made copy is left beside the library's files.
    for (const auto& folder : { library->cacheFolder, library->thumbsFolder }) {
        std::vector<std::string> names;
        futils::getDirectoryList(folder.str('/'), names, "", false);
        EXPECT_TRUE(names.empty()) << folder.str('/') << ": " << (names.empty() ? "" : names[0]);
    }
}

// A save whose saved set cannot be replaced (made read-only here; a full disk or a failing folder
// does the same) stores nothing: the index, the saved files, the old version's copies and a moved
// source file stay as they were, no upload starts, and the caller hears that it failed. Once the
// set can be written the same save goes through.
TEST_F(CloudUploads, aSaveWhoseSetCannotBeWrittenLeavesEverythingAsItWas)
{
    // One situation in which a save can fail. The rows differ in what the save would have had to
    // undo: nothing, an uploaded version or one never sent, and whether a source file was to be
    // moved.
    struct Case {
        const char* name;
        bool oldVersion;   // a version of that name exists
        bool oldUploaded;  // ... and was uploaded
        bool given;        // the old entry is named by the caller (the open design's entry)
        bool byPath;       // the new data comes as a file to move in
    };
    const Case cases[] = {
        { "uploaded.y3d", true, true, false, false },
        { "new.y3d", false, false, false, false },
        { "given.y3d", true, true, true, false },
        { "local.y3d", true, false, false, false },
        { "localgiven.y3d", true, false, true, true },
    };
    // Sorted, because two listings are compared and a directory's order is not fixed.
    const auto namesIn = [](const filesystem::path& folder) {
        std::vector<std::string> names;
        futils::getDirectoryList(folder.str('/'), names, "", false);
        std::sort(names.begin(), names.end());
        return names;
    };
    // Raised before each use, so no two designs of the loop are alike: the first row saves seed 11
    // as the old version and 12 as the new one, and the second row, with no old version, uses 13.
    unsigned seed = 10;
    for (const Case& c : cases) {
        std::shared_ptr<CloudEntry> old;
        std::string oldBytes;
        if (c.oldVersion) {
            if (!c.oldUploaded) {
                // With its upload call failing, the old version stays local and keeps its "_loc".
                ASSERT_TRUE(standin->setFault("html_500", "upload_cloud_user_created_file"));
            }
            oldBytes = design(3000, ++seed);
            old = save(oldBytes, c.name);
            ASSERT_TRUE(old) << c.name;
            ASSERT_TRUE(c.oldUploaded ? uploaded(old) : uploadsEnded(old)) << c.name;
            // Cleared for every row, so that the upload at the end of the row can succeed.
            ASSERT_TRUE(standin->setFault("", "upload_cloud_user_created_file"));
            ASSERT_EQ(old->HasVariable("_loc"), !c.oldUploaded) << c.name;
        }
        // The place of the data depends on whether the old version was uploaded, so the path is
        // asked for now, before the failing save.
        const std::string oldData = old ? library->GetCacheEntryPath(old.get(), false).str('/') : std::string();
        // Everything a save may touch is recorded here: the index in memory and on disk, the names
        // in both folders, and the number of requests. Each is compared again after the failure.
        const std::string indexText = library->index.ToString(false);
        const std::string savedIndex = t3dtest::TempDir::read(library->SavedFilePath("index").str('/'));
        const std::vector<std::string> cached = namesIn(library->cacheFolder);
        const std::vector<std::string> thumbs = namesIn(library->thumbsFolder);
        const size_t requests = standin->requests().size();

        const std::string state = library->SavedFilePath("state").str('/');
        // One file of the saved set is enough to make the whole save fail, and the index file must
        // then not have been replaced either.
        ASSERT_EQ(::chmod(state.c_str(), 0444), 0) << c.name;
        const std::string bytes = design(3000, ++seed);
        const std::string source = shared.file("source.y3d");
        if (c.byPath)
            cloudtest::writeFile(source, bytes);
        // The entry goes in as the version to replace and comes out as the new version. After a
        // failure it must still be what went in, be that the old entry or null.
        std::shared_ptr<CloudEntry> entry = c.given ? old : nullptr;
        EXPECT_FALSE(library->SaveUserFile(parent, c.name, c.byPath ? nullptr : bytes.data(),
                                           c.byPath ? 0 : static_cast<int>(bytes.size()),
                                           c.byPath ? filesystem::path(source) : filesystem::path(), thumbnail.data(),
                                           static_cast<int>(thumbnail.size()), {}, entry, true))
            << c.name;
        EXPECT_EQ(entry, c.given ? old : nullptr) << c.name;
        EXPECT_EQ(library->index.ToString(false), indexText) << c.name;
        EXPECT_EQ(t3dtest::TempDir::read(library->SavedFilePath("index").str('/')), savedIndex) << c.name;
        // The path is asked for afresh: the library must still be using the saved set it had
        // before.
        EXPECT_EQ(library->SavedFilePath("state").str('/'), state) << c.name;
        EXPECT_EQ(namesIn(library->cacheFolder), cached) << c.name;
        EXPECT_EQ(namesIn(library->thumbsFolder), thumbs) << c.name;
        if (old) {
            auto kept = find(old);
            ASSERT_TRUE(kept) << c.name;
            EXPECT_FALSE(kept->HasFlag(LocallyRemoved)) << c.name;
            EXPECT_EQ(t3dtest::TempDir::read(oldData), oldBytes) << c.name;
        }
        if (c.byPath) {
            EXPECT_EQ(t3dtest::TempDir::read(source), bytes) << c.name << ": the source file is given back";
        }
        // An upload queued by mistake would get its chance to start in these rounds and show up as
        // a further request. The old local version does not disturb the count, as its own retry
        // waits about a minute.
        for (size_t i = 0; i < 50; ++i)
            cloud->ProcessEvents();
        EXPECT_EQ(standin->requests().size(), requests) << c.name << ": no upload of a version not stored";

        // Writable again: the same save is stored, once.
        ASSERT_EQ(::chmod(state.c_str(), 0600), 0) << c.name;
        entry = c.given ? old : nullptr;
        // The by-path row works here only because the failed save left the source file in its
        // place.
        ASSERT_TRUE(library->SaveUserFile(parent, c.name, c.byPath ? nullptr : bytes.data(),
                                          c.byPath ? 0 : static_cast<int>(bytes.size()),
                                          c.byPath ? filesystem::path(source) : filesystem::path(), thumbnail.data(),
                                          static_cast<int>(thumbnail.size()), {}, entry, true))
            << c.name;
        ASSERT_TRUE(entry) << c.name;
        ASSERT_TRUE(uploaded(entry)) << c.name;
        EXPECT_EQ(served(bytes), bytes) << c.name;
        if (old) {
            // This holds for both kinds of old version. The unsent one is dropped outright, while
            // an uploaded one stays in the index until its successor has been uploaded.
            EXPECT_FALSE(find(old)) << c.name << ": the old version goes once the new one is uploaded";
        }
    }
}

TEST_F(CloudUploads, aDataFileGivenByPathIsMovedIntoTheLibrary)
{
    const std::string bytes = design(8000, 6);
    const std::string source = shared.file("saved.y3d");
    cloudtest::writeFile(source, bytes);
    std::shared_ptr<CloudEntry> entry;
    // No bytes in memory and a size of 0: the data comes from the file alone. The name is new, so
    // overwriting need not be allowed.
    ASSERT_TRUE(library->SaveUserFile(parent, "moved.y3d", nullptr, 0, filesystem::path(source), thumbnail.data(),
                                      static_cast<int>(thumbnail.size()), {}, entry, false));
    EXPECT_FALSE(cloudtest::exists(source));
    // Size and hash are those of the file's content, although the caller passed a size of 0.
    EXPECT_EQ(entry->GetVariable("file_size"), "8000");
    EXPECT_EQ(entry->GetVariable("file_hash"), CloudUtils::GetHexSha1(bytes));
    ASSERT_TRUE(uploaded(entry));
    EXPECT_EQ(served(bytes), bytes);
    // The design and its thumbnail are the user's alone, in folders of the user's alone,
    // whatever modes the file brought and the umask give.
    const auto mode = [](const filesystem::path& path) {
        // Just the permission bits are kept. A path that cannot be examined gives -1, which equals
        // no mode, so a missing file fails the check too.
        struct stat status {};
        return ::stat(path.str('/').c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(cloud->GetFilePath(entry.get())), 0600);
    EXPECT_EQ(mode(cloud->GetThumbPath(entry.get())), 0600);
    for (const filesystem::path& folder : { cloud->GetFilePath(entry.get()).parent_path(),
                                            cloud->GetThumbPath(entry.get()).parent_path(), cloud->GetKitsFolder(),
                                            cloud->GetFontsFolder(), library->cacheFolder, library->thumbsFolder })
        EXPECT_EQ(mode(folder), 0700) << folder.str('/');
}

// 4500000 bytes still go in a single call, which leaves no batch in the log. One byte more goes in
// 451 chunks, numbered 0 to 450, with at most 300 in a call: 300 and then 151.
TEST_F(CloudUploads, theSingleCallLimitAndOneByteMore)
{
    const struct {
        size_t size;
        std::vector<size_t> batchSizes;
    } cases[] = {
        { 4500000, {} },
        { 4500001, { 300, 151 } },
    };
    for (const auto& c : cases) {
        const std::string bytes = design(c.size, static_cast<unsigned>(c.size));
        const size_t callsBefore = batches().size();
        // The two sizes differ in parity and so get different names; the second save does not
        // replace the first.
        auto entry = save(bytes, c.size % 2 ? "odd.y3d" : "even.y3d");
        ASSERT_TRUE(entry);
        // Asked for before any event is processed, while the data still lies in the library's own
        // folder.
        const std::string local = library->GetUserFilePath(entry.get()).str('/');
        EXPECT_EQ(t3dtest::TempDir::read(local), bytes);
        ASSERT_TRUE(uploaded(entry)) << c.size;
        EXPECT_EQ(served(bytes), bytes) << c.size;
        std::vector<std::vector<int>> calls = batches();
        calls.erase(calls.begin(), calls.begin() + static_cast<long>(callsBefore));
        std::vector<size_t> sizes;
        for (const auto& call : calls)
            sizes.push_back(call.size());
        EXPECT_EQ(sizes, c.batchSizes) << c.size;
        // The single call leaves the list empty, and back() on an empty vector is undefined.
        if (!calls.empty()) {
            EXPECT_EQ(calls.back().back(), 450);
        }
        // The copies moved into the shared cache; nothing is left waiting.
        EXPECT_FALSE(cloudtest::exists(local));
        EXPECT_EQ(t3dtest::TempDir::read(cloud->GetFilePath(entry.get()).str('/')), bytes);
        EXPECT_EQ(t3dtest::TempDir::read(cloud->GetThumbPath(entry.get()).str('/')), thumbnail);
        EXPECT_EQ(library->pendingUploads, 0);
    }
}

TEST_F(CloudUploads, aFailedChunkCallIsRetriedFromTheLocalCopySendingOnlyWhatIsMissing)
{
    // Only the chunk call is made to fail, so the thumbnail can still be uploaded.
    standin->setFault("html_500", "upload_cloud_user_created_file_chunks");
    const std::string bytes = design(4500001);
    auto entry = save(bytes);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(uploadsEnded(entry));
    // The thumbnail went; the data waits for the retry a minute later.
    EXPECT_EQ(entry->GetVariable("_loc"), "1");
    // The retry is armed but not due for about a minute. The version goes on counting as pending
    // until its data has arrived.
    EXPECT_TRUE(library->uploadRetryArmed);
    EXPECT_GT(library->timerDue, UploadsClock::now() + std::chrono::seconds(50));
    EXPECT_EQ(library->pendingUploads, 1);

    standin->setFault("", "upload_cloud_user_created_file_chunks");
    const size_t callsBefore = batches().size();
    // Starts the retry directly instead of waiting for the timer.
    library->UploadLocalFilesInternal();
    ASSERT_TRUE(uploaded(entry)) << cloudMan.codes.size() << " results, the last " << cloudMan.codes.back().second;
    EXPECT_EQ(served(bytes), bytes);
    std::vector<std::vector<int>> calls = batches();
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(callsBefore));
    // The last chunk first; then only the chunks the failed call had not delivered.
    ASSERT_EQ(calls.size(), 2u);
    // Sending one chunk makes the service report which ones it holds. Chunks 0 to 299 arrived with
    // the call that was answered by an error, so after 450 only 300 to 449 are missing: 150
    // chunks.
    EXPECT_EQ(calls[0], std::vector<int> { 450 });
    ASSERT_EQ(calls[1].size(), 150u);
    EXPECT_EQ(calls[1].front(), 300);
    EXPECT_EQ(calls[1].back(), 449);
    EXPECT_EQ(library->pendingUploads, 0);
}

// If the reply never tells which chunks have arrived, the upload cannot know that it is complete.
// It has to stop after a fixed number of calls rather than send for ever.
TEST_F(CloudUploads, aServiceThatNeverTellsWhichChunksItHoldsIsGivenUp)
{
    for (const char* fault : { "short_chunk_status", "no_chunk_status" }) {
        standin->setFault(fault, "upload_cloud_user_created_file_chunks");
        const size_t callsBefore = batches().size();
        cloudMan.codes.clear();
        // The fault's name also serves as the design's name, so the second round saves a new
        // design and replaces nothing.
        auto entry = save(design(4500001, 9), fault);
        ASSERT_TRUE(entry);
        ASSERT_TRUE(uploadsEnded(entry)) << fault;
        // Two calls are enough to carry all 451 chunks. One more is made, and then the upload
        // ends, with the data still marked as local.
        EXPECT_EQ(batches().size() - callsBefore, 3u) << fault;
        EXPECT_EQ(entry->GetVariable("_loc"), "1") << fault;
        bool dataFailed = false;
        // The thumbnail's result is in the list as well and may come before or after, so the data
        // job is searched for instead of taking the last entry.
        for (const auto& [job, code] : cloudMan.codes)
            dataFailed = dataFailed || (job == CloudJobUploadFile && code == CloudTask::kUnusableReply);
        EXPECT_TRUE(dataFailed) << fault;
    }
}

TEST_F(CloudUploads, aLostOrDamagedLocalCopyDropsTheNewVersionAndShowsTheOldOne)
{
    const struct {
        const char* name;
        // Receives the path of the new version's local data and spoils the file there.
        std::function<void(const std::string&)> damage;
    } cases[] = {
        { "vanished.y3d", [](const std::string& path) { std::remove(path.c_str()); } },
        { "truncated.y3d", [](const std::string& path) { cloudtest::writeFile(path, "cut short"); } },
    };
    for (const auto& c : cases) {
        auto old = save(design(3000, 1), c.name);
        ASSERT_TRUE(old && uploaded(old));

        // No call is named this time, so the thumbnail's upload is not exempted by name as it was
        // in the chunk tests.
        standin->setFault("html_500");
        auto next = save(design(3000, 2), c.name);
        ASSERT_TRUE(next);
        ASSERT_TRUE(uploadsEnded(next));
        // "_rep" names the version being replaced. That link is what lets the old version come
        // back when the new one has to be given up.
        EXPECT_EQ(next->GetVariable("_rep"), old->GetId());
        ASSERT_TRUE(find(old));
        EXPECT_TRUE(find(old)->HasFlag(LocallyRemoved));

        c.damage(library->GetUserFilePath(next.get()).str('/'));
        standin->setFault("");
        const size_t before = cloudMan.codes.size();
        const size_t chunkCalls = batches().size();
        library->UploadLocalFilesInternal();
        // Two results are expected from the retry, one for the data and one for the thumbnail.
        // Waiting for both makes sure that the new version has been dealt with completely before
        // the index is examined.
        ASSERT_TRUE(pumpUntil([&] { return cloudMan.codes.size() == before + 2; })) << c.name;
        EXPECT_FALSE(find(next)) << c.name;
        ASSERT_TRUE(find(old)) << c.name;
        EXPECT_FALSE(find(old)->HasFlag(LocallyRemoved)) << c.name;
        // A look-up by name must lead to the restored version as well, not just a look-up by its
        // id.
        EXPECT_EQ(library->index.GetChildEntryByName(parent, c.name)->GetId(), old->GetId()) << c.name;
        EXPECT_EQ(library->pendingUploads, 0) << c.name;
        // The damaged copy was never sent.
        EXPECT_EQ(batches().size(), chunkCalls) << c.name;
    }
}

// Three versions of one name: seed 1 is uploaded, seed 2 never leaves the machine, and seed 3 is
// saved over it. The service knows only the first, so that is the one the third has to replace.
TEST_F(CloudUploads, aResaveBeforeTheUploadFinishedReplacesTheUploadedVersion)
{
    auto uploadedVersion = save(design(2000, 1));
    ASSERT_TRUE(uploadedVersion && uploaded(uploadedVersion));

    standin->setFault("html_500");
    auto unsent = save(design(2000, 2));
    ASSERT_TRUE(unsent);
    ASSERT_TRUE(uploadsEnded(unsent));
    // The path is kept now, as the entry is about to leave the index.
    const std::string unsentCopy = library->GetUserFilePath(unsent.get()).str('/');
    EXPECT_TRUE(cloudtest::exists(unsentCopy));

    standin->setFault("");
    const std::string bytes = design(2000, 3);
    auto latest = save(bytes);
    ASSERT_TRUE(latest);
    // The unsent version is gone, files and all; the new one replaces the uploaded version.
    EXPECT_FALSE(find(unsent));
    EXPECT_FALSE(cloudtest::exists(unsentCopy));
    EXPECT_FALSE(cloudtest::exists(library->GetUserFileThumbPath(unsent.get()).str('/')));
    // The link skips the unsent version. Pointing at that one would leave the uploaded version
    // hidden and never removed.
    EXPECT_EQ(latest->GetVariable("_rep"), uploadedVersion->GetId());
    // The dropped version no longer counts; only the latest is waiting.
    EXPECT_EQ(library->pendingUploads, 1);

    ASSERT_TRUE(uploaded(latest));
    // With the upload done there is nothing left to fall back to: the link is removed and the old
    // version leaves the index.
    EXPECT_FALSE(latest->HasVariable("_rep"));
    EXPECT_FALSE(find(uploadedVersion));
    EXPECT_EQ(library->index.GetChildEntryByName(parent, "part.y3d")->GetId(), latest->GetId());
    EXPECT_EQ(served(bytes), bytes);
    EXPECT_EQ(library->pendingUploads, 0);
}

}  // namespace
