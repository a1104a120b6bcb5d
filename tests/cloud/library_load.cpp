// A library whose saved set is read on a worker: the main loop goes on meanwhile, nothing of the
// library runs before the set is taken, and whatever reads or writes the library's files first
// takes the set, so nothing saved is lost to the empty library of the meantime.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "tests/support/TempDir.h"

namespace {

using t3dtest::TempDir;
namespace states = CloudLibraryStates;

constexpr const char* kReaderEmail = "reader@example.org";

class ReaderLoadRecorder : public ICloudMan {
public:
    void OnLibraryLoaded(CloudLibrary& library) override { loaded.push_back(library.IsSignedInOnce()); }
    void OnLibraryStateChanged(CloudLibrary& library, const StateMachine<CloudLibrary>::State*) override
    {
        changes.push_back(library.GetCurrentState()->GetName());
    }
    std::vector<bool> loaded;
    std::vector<std::string> changes;
};

// Saves a library of `folders` folders with three designs each under the home, as a run before did.
std::string saveReaderLibrary(const std::string& home, int folders)
{
    ICloudMan quiet;
    Cloud cloud { filesystem::path(home), quiet };
    auto library = cloud.AddLibrary(kReaderEmail, 0);
    auto* top = static_cast<CloudFolderEntry*>(library->index.GetRoot().get());
    for (int f = 0; f < folders; ++f) {
        auto folder = top->CreateFolderChildEntry(("Set " + std::to_string(f)).c_str());
        library->index.Add(folder);
        for (int i = 0; i < 3; ++i) {
            const std::string id = std::to_string(20000000 + f * 3 + i);
            library->index.Add(static_cast<CloudFolderEntry*>(folder.get())->CreateChildEntry(id.c_str(), "Lid.y3d"));
        }
    }
    library->indexAtSync = library->index;
    library->indexAtSyncHash = CloudUtils::GetHexSha1(library->indexAtSync.ToString());
    library->firstSyncDone = true;
    library->SetSignedInOnce();
    EXPECT_TRUE(library->Save(false));
    EXPECT_TRUE(cloud.Save(false));
    return library->index.ToString(false);
}

// Holds the saved set's generation folder as a writer would: a reader waits at its start.
class HeldReaderSet {
public:
    explicit HeldReaderSet(const std::string& libraryFolder)
    {
        std::string name = TempDir::read(libraryFolder + "/current");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        fd = ::open((libraryFolder + "/" + name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    }
    ~HeldReaderSet() { release(); }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool held { false };

private:
    int fd { -1 };
};

class CloudLibraryLoad : public ::testing::Test {
protected:
    void SetUp() override { savedText = saveReaderLibrary(home.path(), 40); }
    std::string libraryFolder() const { return home.path() + "/cloud/" + kReaderEmail; }
    // Main-loop turns until the library has taken its set.
    bool turnUntilLoaded(CloudLibrary& library)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (library.IsLoading()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            cloud.ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    TempDir home;
    std::string savedText;
    ReaderLoadRecorder man;
    Cloud cloud { filesystem::path(home.path()), man };
};

TEST_F(CloudLibraryLoad, theLoopGoesOnWhileTheSetIsReadAndNothingRunsBeforeIt)
{
    cloud.backgroundLoadBytes = 0;
    HeldReaderSet writer(libraryFolder());
    ASSERT_TRUE(writer.held);
    ASSERT_TRUE(cloud.Load(true));
    auto library = cloud.FindLibraryByEmail(kReaderEmail);
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->IsLoading());
    EXPECT_TRUE(cloud.GetDefaultLibrary()) << "the account is listed while it is read";
    // The worker waits on the held set; every turn returns, and a sign-in asked for waits too.
    library->SetPassword("secret-password");
    ASSERT_TRUE(library->Login());
    for (int turn = 0; turn < 20; ++turn)
        cloud.ProcessEvents();
    EXPECT_TRUE(library->IsLoading());
    EXPECT_FALSE(library->IsSignedInOnce());
    EXPECT_TRUE(man.changes.empty()) << "the sign-in started before the library was read";
    EXPECT_TRUE(man.loaded.empty());

    writer.release();
    ASSERT_TRUE(turnUntilLoaded(*library));
    EXPECT_EQ(man.loaded, std::vector<bool> { true });
    EXPECT_TRUE(library->IsSignedInOnce());
    EXPECT_TRUE(library->firstSyncDone);
    EXPECT_EQ(library->index.ToString(false), savedText);
    EXPECT_EQ(library->password, "secret-password") << "the typed password stays";
    // The sign-in goes on once the set is taken (no service is configured: it fails at once).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (man.changes.empty() && std::chrono::steady_clock::now() < end)
        cloud.ProcessEvents();
    ASSERT_FALSE(man.changes.empty());
    EXPECT_EQ(man.changes.front(), states::loginState.GetName());
}

// What reads or writes the library's files while its set is read first takes the set: a save
// then writes what was saved before and what changed since, never the empty library.
TEST_F(CloudLibraryLoad, aSaveWhileTheSetIsReadKeepsEverySavedEntry)
{
    cloud.backgroundLoadBytes = 0;
    auto library = cloud.AddLibrary(kReaderEmail, 0, true);
    ASSERT_TRUE(library);
    ASSERT_TRUE(library->IsLoading());
    ASSERT_TRUE(library->Save(true));
    EXPECT_FALSE(library->IsLoading());
    EXPECT_EQ(man.loaded, std::vector<bool> { true });

    Cloud again { filesystem::path(home.path()), man };
    auto reread = again.AddLibrary(kReaderEmail, 0);
    ASSERT_TRUE(reread && reread->IsSignedInOnce());
    EXPECT_EQ(reread->index.ToString(false), savedText);
}

// Removing one account's copy keeps the shared files another account lists, also while that
// account's set is still being read.
TEST_F(CloudLibraryLoad, removingACopyKeepsWhatAnAccountStillBeingReadLists)
{
    auto other = cloud.AddLibrary("ada@example.org", 0);
    ASSERT_TRUE(other);
    auto* root = static_cast<CloudFolderEntry*>(other->index.GetRoot().get());
    // A design both accounts list (the saved library's first one), with its shared cached copy.
    std::shared_ptr<CloudEntry> design = root->CreateChildEntry("20000000", "Lid.y3d");
    other->index.Add(design);
    const std::string cached = cloud.GetFilePath(design.get()).str('/');
    std::ofstream(cached, std::ios::binary) << "the design";
    cloud.backgroundLoadBytes = 0;
    auto reader = cloud.AddLibrary(kReaderEmail, 0, true);
    ASSERT_TRUE(reader && reader->IsLoading());
    EXPECT_EQ(other->RemoveLocalCopy(), CloudLibrary::LocalCopyRemoval::Removed);
    EXPECT_EQ(TempDir::read(cached), "the design") << "a design the account being read lists went";
    EXPECT_FALSE(reader->IsLoading());
}

TEST_F(CloudLibraryLoad, aSmallSetIsReadAtOnce)
{
    auto library = cloud.AddLibrary(kReaderEmail, 0, true);
    ASSERT_TRUE(library);
    EXPECT_FALSE(library->IsLoading()) << "a set below the size asked for needs no worker";
    EXPECT_TRUE(library->IsSignedInOnce());
    EXPECT_EQ(library->index.ToString(false), savedText);
    EXPECT_TRUE(man.loaded.empty());
}

// Closing while the set is read ends the read and keeps the account and its files as they were.
TEST_F(CloudLibraryLoad, closingWhileTheSetIsReadLosesNothing)
{
    const std::string ident = TempDir::read(home.path() + "/cloud/ident");
    ReaderLoadRecorder closing;
    HeldReaderSet writer(libraryFolder());
    ASSERT_TRUE(writer.held);
    std::thread release;
    {
        Cloud early { filesystem::path(home.path()), closing };
        early.backgroundLoadBytes = 0;
        ASSERT_TRUE(early.Load(true));
        auto library = early.GetDefaultLibrary();
        ASSERT_TRUE(library && library->IsLoading());
        // Closing rewrites "ident", then stops the read, which goes on from the held set once
        // it is let go, sees the stop and ends.
        early.SetIdentChanged();
        release = std::thread([&writer] { writer.release(); });
    }
    release.join();
    EXPECT_TRUE(closing.loaded.empty()) << "a read given up is not reported as taken";
    EXPECT_EQ(TempDir::read(home.path() + "/cloud/ident"), ident) << "the account is still listed";
    auto library = cloud.AddLibrary(kReaderEmail, 0);
    ASSERT_TRUE(library && library->IsSignedInOnce());
    EXPECT_EQ(library->index.ToString(false), savedText);
}

TEST(CloudIndexRead, aRaisedStopEndsTheReadWithNothingKept)
{
    CloudIndex index;
    index.AddSpecialFolders();
    std::istringstream in(index.ToString(false));
    std::atomic<bool> stop { true };
    CloudIndex read;
    EXPECT_FALSE(read.Deserialize(in, false, nullptr, &stop));
    EXPECT_EQ(read.size(), 0u);
    std::istringstream again(index.ToString(false));
    stop = false;
    EXPECT_TRUE(read.Deserialize(again, false, nullptr, &stop));
    EXPECT_EQ(read.ToString(false), index.ToString(false));
}

// The read's block grows from a small one: lines across every block boundary are joined.
TEST(CloudIndexRead, linesAcrossGrowingBlocksReadWhole)
{
    CloudIndex index;
    index.AddSpecialFolders();
    auto* top = static_cast<CloudFolderEntry*>(index.GetRoot().get());
    auto folder = top->CreateFolderChildEntry("Long names");
    index.Add(folder);
    for (int i = 0; i < 4000; ++i) {
        const std::string id = std::to_string(30000000 + i);
        const std::string name = std::string(static_cast<size_t>(i % 97), 'x') + std::to_string(i) + ".y3d";
        index.Add(static_cast<CloudFolderEntry*>(folder.get())->CreateChildEntry(id.c_str(), name.c_str()));
    }
    const std::string text = index.ToString(false);
    ASSERT_GT(text.size(), 200000u);
    std::istringstream in(text);
    CloudIndex read;
    ASSERT_TRUE(read.Deserialize(in, false));
    EXPECT_EQ(read.ToString(false), text);
    EXPECT_EQ(read.size(), index.size());
}

}  // namespace
