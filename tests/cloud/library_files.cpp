// A library's saved files stay one whole set whatever happens to the process that writes them:
// kills at any moment of a save or a sync, a second window on the same home, files made
// read-only, leftovers of killed saves. The kills are real: a forked copy of this test program
// saves or synchronises in a loop and is killed with SIGKILL at a random moment, then the files
// are loaded as the next start would.
#include <gtest/gtest.h>

#include <fstream>

#include <SDL_log.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "tests/cloud/CloudStandin.h"

namespace {

using t3dtest::TempDir;
namespace states = CloudLibraryStates;

constexpr const char* kLibraryFilesEmail = "Ada@Example.org";
constexpr const char* kFolderName = "ada@example.org";
constexpr const char* kLibraryFilesPassword = "right-password";

class QuietCloudMan : public ICloudMan {};

std::shared_ptr<CloudEntry> libraryFilesLibraryFolder(CloudIndex& index)
{
    return index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
}

// The user folders of the library folder: each loop turn adds one.
uint32_t userFolders(CloudIndex& index)
{
    uint32_t count = 0;
    for (const auto& entry : index.ById()) {
        if (entry->GetName().rfind("Folder ", 0) == 0)
            ++count;
    }
    return count;
}

void libraryFilesAddFolder(CloudIndex& index, uint32_t number)
{
    auto folder = static_cast<CloudFolderEntry*>(libraryFilesLibraryFolder(index).get())
                      ->CreateFolderChildEntry(("Folder " + std::to_string(number)).c_str());
    index.Add(folder);
}

bool writeRecord(int fd, uint32_t value)
{
    return ::write(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// Reads one record; false at the end of the pipe.
bool readRecord(int fd, uint32_t& value)
{
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&value);
    while (got < sizeof value) {
        const ssize_t n = ::read(fd, bytes + got, sizeof value - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// What a child reports first: whether it holds the library, and what it found at its start.
constexpr uint32_t kWriter = 0x57000000u;
constexpr uint32_t kReader = 0x52000000u;
constexpr uint32_t kFoundSignedIn = 0x00010000u;

// The child side: silent, and never back into the test framework.
void quietChild()
{
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
}

// Opens the home as the application does at its start: the cloud root reads "ident".
std::shared_ptr<CloudLibrary> startLibrary(Cloud& cloud)
{
    cloud.Load();
    auto library = cloud.FindLibraryByEmail(kLibraryFilesEmail);
    return library ? library : cloud.AddLibrary(kLibraryFilesEmail, 1);
}

uint32_t firstReport(const CloudLibrary& library)
{
    return (library.IsOpenElsewhere() ? kReader : kWriter) | (library.IsSignedInOnce() ? kFoundSignedIn : 0u);
}

// Saves in a loop, one more folder each turn, and reports the number of folders after each
// save of the library and of "ident" returned. Every third save links the index at sync from the
// last set, and every third writes it as the index's second name (a sync left both the same).
[[noreturn]] void saveLoop(const std::string& home, int report)
{
    quietChild();
    QuietCloudMan man;
    Cloud cloud { filesystem::path(home), man };
    auto library = startLibrary(cloud);
    writeRecord(report, firstReport(*library));
    if (library->IsOpenElsewhere()) {
        // A reader: it must not write, whatever it is asked.
        libraryFilesAddFolder(library->index, 999999);
        writeRecord(report, library->Save(false) ? 1u : 0u);
        for (;;)
            ::pause();
    }
    library->SetPassword(kLibraryFilesPassword);
    library->SetSignedInOnce();
    library->SetAutoLogin(true);
    for (uint32_t turn = 0;; ++turn) {
        libraryFilesAddFolder(library->index, userFolders(library->index));
        library->firstSyncDone = true;
        library->lastSyncTime = turn + 1;
        if (turn % 3 == 2) {
            library->indexAtSync = library->index;
            library->indexAtSyncHash = CloudUtils::GetHexSha1(CloudIndex(library->index).ToString(false));
        }
        if (library->Save(turn % 3 == 0) && cloud.Save(false))
            writeRecord(report, userFolders(library->index));
    }
}

struct Child {
    pid_t pid { -1 };
    int report { -1 };
};

template <typename Body>
Child forkChild(Body body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    return { pid, fds[0] };
}

// Kills the child and reads what it reported up to then; the last count it reported, or 0.
uint32_t killAndDrain(Child& child, uint32_t last)
{
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    for (uint32_t value; readRecord(child.report, value);)
        last = value;
    ::close(child.report);
    return last;
}

// What the next start finds: the account signed in with a whole set, its password, and the
// folders of the last save reported or of the one after it (which may have become whole just
// before the kill). Only one generation remains once the start has swept.
// The password line of a library's current set: the password lives in the desktop keyring, written
// at sign-in and never by a library save, so no kill of a save can take it and no set holds it.
std::string savedPasswordLine(const CloudLibrary& library)
{
    std::ifstream in(library.SavedFilePath("state").str('/'));
    std::string line;
    std::getline(in, line);
    return line;
}

// The count found becomes `lastReported`: the next round's loop starts from it, so a save one
// past the report that became whole before this kill is not counted twice by the next round.
void expectWholeStart(const std::string& home, uint32_t& lastReported, const std::string& what)
{
    QuietCloudMan man;
    Cloud cloud { filesystem::path(home), man };
    auto library = startLibrary(cloud);
    ASSERT_TRUE(library) << what;
    if (lastReported == 0)
        return;
    EXPECT_TRUE(library->IsSignedInOnce()) << what;
    EXPECT_EQ(savedPasswordLine(*library), "") << what;
    EXPECT_TRUE(library->GetAutoLogin()) << what;
    const uint32_t found = userFolders(library->index);
    EXPECT_TRUE(found == lastReported || found == lastReported + 1)
        << what << ": " << found << " folders after a save of " << lastReported;
    lastReported = found;
    int generations = 0;
    const std::string folder = home + "/cloud/" + kFolderName;
    for (const std::string& name : { std::string("index"), std::string("state"), std::string("index_at_sync") })
        EXPECT_NE(access((library->SavedFilePath(name.c_str())).str('/').c_str(), F_OK), -1) << what << name;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            generations += std::string(entry->d_name).rfind("gen-", 0) == 0 ? 1 : 0;
        ::closedir(dir);
    }
    EXPECT_EQ(generations, 1) << what;
}

// A short busy wait of a random length: it moves the kill to a random moment of the work that
// follows a report. It orders nothing; the reports do.
void spin(int rounds)
{
    volatile unsigned sink = 0;
    for (int i = 0; i < rounds; ++i)
        sink = sink + 1;
}

// Under the sanitizers a round costs several times as much (a forked copy of a sanitized
// program starting its root, its threads and its library, then the parent's start after the
// kill), and the sanitizer pass looks for memory faults in the work, which every round does
// alike: it runs a third of the kill rounds. The other builds run them all.
constexpr int killRounds(int all)
{
#ifdef T3D_SANITIZED
    return all / 3;
#else
    return all;
#endif
}

std::mt19937 seededRandom(unsigned& seed)
{
    seed = std::random_device {}();
    return std::mt19937(seed);
}

TEST(CloudLibraryKills, aKilledSaveLoopAlwaysLeavesTheLastWholeSet)
{
    TempDir home;
    unsigned seed = 0;
    std::mt19937 random = seededRandom(seed);
    uint32_t reported = 0;
    for (int round = 0; round < killRounds(150) && !HasFailure(); ++round) {
        Child child = forkChild([&](int report) { saveLoop(home.path(), report); });
        ASSERT_GT(child.pid, 0);
        uint32_t first = 0;
        ASSERT_TRUE(readRecord(child.report, first));
        EXPECT_EQ(first & 0xff000000u, kWriter);
        if (reported != 0) {
            EXPECT_NE(first & kFoundSignedIn, 0u) << "round " << round;
        }
        // The kill comes after a random number of saves, and a little into the next one.
        const int saves = std::uniform_int_distribution<int>(0, 4)(random);
        for (int i = 0; i < saves; ++i) {
            uint32_t value = 0;
            if (readRecord(child.report, value))
                reported = value;
        }
        spin(std::uniform_int_distribution<int>(0, 100000)(random));
        reported = killAndDrain(child, reported);
        expectWholeStart(home.path(), reported, "round " + std::to_string(round) + ", seed " + std::to_string(seed));
    }
    EXPECT_GT(reported, 0u) << "the loop saved something";
}

// Two windows on one home: one writes, the other only reads the whole sets the first leaves.
TEST(CloudLibraryKills, twoCopiesAtOnceWriteOneAtATime)
{
    TempDir home;
    {
        // The home as a first start leaves it, so that both copies use the same password key.
        QuietCloudMan man;
        Cloud first { filesystem::path(home.path()), man };
    }
    unsigned seed = 0;
    std::mt19937 random = seededRandom(seed);
    uint32_t reported = 0;
    for (int round = 0; round < killRounds(30) && !HasFailure(); ++round) {
        Child one = forkChild([&](int report) { saveLoop(home.path(), report); });
        Child two = forkChild([&](int report) { saveLoop(home.path(), report); });
        ASSERT_GT(one.pid, 0);
        ASSERT_GT(two.pid, 0);
        uint32_t firstOne = 0, firstTwo = 0;
        ASSERT_TRUE(readRecord(one.report, firstOne));
        ASSERT_TRUE(readRecord(two.report, firstTwo));
        ASSERT_NE(firstOne & 0xff000000u, firstTwo & 0xff000000u) << "one writer and one reader";
        Child& writer = (firstOne & 0xff000000u) == kWriter ? one : two;
        Child& reader = &writer == &one ? two : one;
        const uint32_t readerFirst = &reader == &one ? firstOne : firstTwo;
        if (reported != 0) {
            EXPECT_NE(readerFirst & kFoundSignedIn, 0u) << "the reader found the account signed in, round " << round;
        }
        uint32_t readerSaved = 1;
        ASSERT_TRUE(readRecord(reader.report, readerSaved));
        EXPECT_EQ(readerSaved, 0u) << "the reader does not save";
        const int saves = std::uniform_int_distribution<int>(1, 4)(random);
        for (int i = 0; i < saves; ++i) {
            uint32_t value = 0;
            if (readRecord(writer.report, value))
                reported = value;
        }
        killAndDrain(reader, 0);
        reported = killAndDrain(writer, reported);
        expectWholeStart(home.path(), reported, "round " + std::to_string(round) + ", seed " + std::to_string(seed));
    }
}

// ---- sync loops against the stand-in ----

// Signs in (with the saved password once there is one) and synchronises in a loop, one more
// folder each turn; reports the number of folders after each sync reached Synced.
[[noreturn]] void syncLoop(const std::string& home, const std::string& url, const std::string& ca, int report)
{
    quietChild();
    QuietCloudMan man;
    Cloud cloud { filesystem::path(home), man };
    cloud.SetWebApi(url, cloudtest::kSecret);
    cloud.SetCAPath(ca);
    auto library = startLibrary(cloud);
    writeRecord(report, firstReport(*library));
    if (library->password.empty())
        library->SetPassword(kLibraryFilesPassword);
    const auto pumpUntilSynced = [&] {
        for (;;) {
            cloud.ProcessEvents();
            if (library->GetCurrentState() == &states::synced && !library->stateMachine.queuedState.load())
                return;
            if (library->GetCurrentState() == &states::disconnected && !library->stateMachine.queuedState.load())
                ::_exit(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    library->Login();
    pumpUntilSynced();
    for (;;) {
        cloud.Save(false);
        writeRecord(report, userFolders(library->index));
        libraryFilesAddFolder(library->index, userFolders(library->index));
        library->Sync(true);
        pumpUntilSynced();
    }
}

TEST(CloudLibraryKills, aKilledSyncLoopAlwaysLeavesTheAccountSignedIn)
{
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin { { "--account", std::string(kLibraryFilesEmail) + ":" + kLibraryFilesPassword } };
    ASSERT_TRUE(standin.ready());
    const std::string url = standin.url();
    const std::string ca = standin.caFile();
    TempDir home;
    unsigned seed = 0;
    std::mt19937 random = seededRandom(seed);
    uint32_t reported = 0;
    for (int round = 0; round < killRounds(60) && !HasFailure(); ++round) {
        Child child = forkChild([&](int report) { syncLoop(home.path(), url, ca, report); });
        ASSERT_GT(child.pid, 0);
        uint32_t first = 0;
        ASSERT_TRUE(readRecord(child.report, first));
        if (reported != 0) {
            EXPECT_NE(first & kFoundSignedIn, 0u) << "round " << round;
        }
        const int syncs = std::uniform_int_distribution<int>(0, 2)(random);
        for (int i = 0; i < syncs; ++i) {
            uint32_t value = 0;
            if (readRecord(child.report, value))
                reported = std::max(reported, value);
        }
        spin(std::uniform_int_distribution<int>(0, 200000)(random));
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the loop never stopped by itself (it exits 3 when signed out), round "
                                         << round;
        for (uint32_t value; readRecord(child.report, value);)
            reported = std::max(reported, value);
        ::close(child.report);
        // A sync may have saved the next folder before its report: one more is whole too.
        QuietCloudMan man;
        Cloud cloud { filesystem::path(home.path()), man };
        auto library = startLibrary(cloud);
        ASSERT_TRUE(library);
        if (reported == 0 && !library->IsSignedInOnce())
            continue;
        const std::string what = "round " + std::to_string(round) + ", seed " + std::to_string(seed);
        EXPECT_TRUE(library->IsSignedInOnce()) << what;
        EXPECT_EQ(savedPasswordLine(*library), "") << what;
        EXPECT_TRUE(library->GetAutoLogin()) << what;
        const uint32_t found = userFolders(library->index);
        EXPECT_TRUE(found == reported || found == reported + 1) << what << ": " << found << " after " << reported;
        reported = std::max(reported, found);
    }
    EXPECT_GT(reported, 0u) << "the loop synchronised something";
}

// ---- one process: layout, sweep, read-only sets, a second window ----

class CloudLibrarySet : public ::testing::Test {
protected:
    std::string folder() const { return home.path() + "/cloud/" + kFolderName; }
    std::shared_ptr<CloudLibrary> savedLibrary(Cloud& cloud)
    {
        auto library = cloud.AddLibrary(kLibraryFilesEmail, 1);
        library->SetPassword(kLibraryFilesPassword);
        library->SetSignedInOnce();
        libraryFilesAddFolder(library->index, 1);
        EXPECT_TRUE(library->Save(false));
        return library;
    }
    bool exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

    TempDir home;
    QuietCloudMan man;
};

// A library saved by earlier versions (three files in its folder) loads, and its first save
// replaces those files by a generation.
TEST_F(CloudLibrarySet, anOlderLayoutLoadsAndIsReplacedByItsFirstSave)
{
    CloudIndex index;
    index.AddSpecialFolders();
    libraryFilesAddFolder(index, 7);
    CloudIndex atSync;
    {
        Cloud keyed { filesystem::path(home.path()), man };  // the password key of this run
        home.write(std::string("cloud/") + kFolderName + "/index", index.ToString(false));
        home.write(std::string("cloud/") + kFolderName + "/index_at_sync", atSync.ToString());
        home.write(std::string("cloud/") + kFolderName + "/state",
                   "\n" + CloudUtils::GetHexSha1(index.ToString(false)) + "\n"
                       + CloudUtils::GetHexSha1(atSync.ToString()) + "\n1\n100\n50\n1765000000\n");
    }
    Cloud cloud { filesystem::path(home.path()), man };
    auto library = cloud.AddLibrary(kLibraryFilesEmail, 1);
    // (A password line of that layout moves into the keyring: the account password tests show it.)
    ASSERT_TRUE(library->IsSignedInOnce());
    EXPECT_EQ(userFolders(library->index), 1u);
    EXPECT_EQ(library->SavedFilePath("state").str('/'), folder() + "/state");

    libraryFilesAddFolder(library->index, 8);
    ASSERT_TRUE(library->Save(true));
    for (const char* name : { "index", "index_at_sync", "state" }) {
        EXPECT_FALSE(exists(folder() + "/" + name)) << name;
        EXPECT_TRUE(exists(library->SavedFilePath(name).str('/'))) << name;
    }
    Cloud again { filesystem::path(home.path()), man };
    auto reloaded = again.AddLibrary(kLibraryFilesEmail, 1);
    EXPECT_TRUE(reloaded->IsSignedInOnce());
    EXPECT_EQ(savedPasswordLine(*reloaded), "") << "the old password line moved out of the library's files";
    EXPECT_EQ(userFolders(reloaded->index), 2u);
    EXPECT_EQ(reloaded->totalSpaceAllowedBytes, 100u);
}

TEST_F(CloudLibrarySet, leftoversOfKilledSavesAreSweptAtTheStart)
{
    std::string current;
    {
        Cloud cloud { filesystem::path(home.path()), man };
        auto library = savedLibrary(cloud);
        current = library->SavedFilePath("state").str('/');
        cloud.Save(false);
    }
    // What kills leave: a generation that never became current, the fixed temporaries of
    // earlier versions, a pointer's temporary, a user file's copy never named by the index.
    const std::string base = std::string("cloud/") + kFolderName + "/";
    const std::vector<std::string> leftovers = {
        base + "gen-0123456789abcdef/index", base + "index.tmp", base + "state.tmp", base + "index_at_sync.tmp",
        base + ".current.tmp-abc123", base + "cache/.saving-0011223344556677",
        base + "thumbs/.saving-8899aabbccddeeff", "cloud/ident.tmp",
    };
    for (const std::string& leftover : leftovers)
        home.write(leftover, "left behind");
    // Temporaries younger than a few seconds may belong to a live writer; these are old.
    const std::string oldTemporary = home.path() + "/" + base + ".current.tmp-abc123";
    struct timespec times[2] = { { 1000, 0 }, { 1000, 0 } };
    ::utimensat(AT_FDCWD, oldTemporary.c_str(), times, 0);

    Cloud cloud { filesystem::path(home.path()), man };
    cloud.Load();
    auto library = cloud.FindLibraryByEmail(kLibraryFilesEmail);
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->IsSignedInOnce());
    EXPECT_EQ(library->SavedFilePath("state").str('/'), current);
    for (const std::string& leftover : leftovers)
        EXPECT_FALSE(exists(home.path() + "/" + leftover)) << leftover;
    EXPECT_FALSE(exists(folder() + "/gen-0123456789abcdef"));
}

// A pointer damaged from outside: the newest set whose hashes agree is read (a newer leftover
// that is not whole is passed over), and the next save puts a sound pointer in place.
TEST(CloudLibraryPointer, aDamagedPointerFallsBackToTheNewestWholeSet)
{
    for (const std::string pointer : { "gen-not-there\n", "../elsewhere\n", "gen-\n", "" }) {
        TempDir home;
        QuietCloudMan man;
        const std::string folder = home.path() + "/cloud/" + kFolderName;
        {
            Cloud cloud { filesystem::path(home.path()), man };
            auto library = cloud.AddLibrary(kLibraryFilesEmail, 1);
            library->SetPassword(kLibraryFilesPassword);
            library->SetSignedInOnce();
            libraryFilesAddFolder(library->index, 1);
            ASSERT_TRUE(library->Save(false));
        }
        home.write(std::string("cloud/") + kFolderName + "/gen-ffffffffffffffff/index", "1000000000006||.");
        struct timespec later[2] = { { 4000000000, 0 }, { 4000000000, 0 } };
        ::utimensat(AT_FDCWD, (folder + "/gen-ffffffffffffffff").c_str(), later, 0);
        home.write(std::string("cloud/") + kFolderName + "/current", pointer);

        Cloud cloud { filesystem::path(home.path()), man };
        auto library = cloud.AddLibrary(kLibraryFilesEmail, 1);
        EXPECT_TRUE(library->IsSignedInOnce()) << pointer;
        EXPECT_EQ(savedPasswordLine(*library), "") << pointer;
        EXPECT_EQ(userFolders(library->index), 1u) << pointer;
        libraryFilesAddFolder(library->index, 2);
        ASSERT_TRUE(library->Save(false)) << pointer;
        Cloud again { filesystem::path(home.path()), man };
        EXPECT_EQ(userFolders(again.AddLibrary(kLibraryFilesEmail, 1)->index), 2u) << pointer;
        EXPECT_NE(access((folder + "/gen-ffffffffffffffff").c_str(), F_OK), 0) << pointer << ": swept once sound";
    }
}

TEST_F(CloudLibrarySet, aSetMadeReadOnlyIsNotReplaced)
{
    Cloud cloud { filesystem::path(home.path()), man };
    auto library = savedLibrary(cloud);
    const std::string state = library->SavedFilePath("state").str('/');
    const std::string before = TempDir::read(state);
    ASSERT_EQ(::chmod(state.c_str(), 0444), 0);
    libraryFilesAddFolder(library->index, 2);
    EXPECT_FALSE(library->Save(true));
    EXPECT_EQ(library->SavedFilePath("state").str('/'), state) << "the pointer still names the same set";
    EXPECT_EQ(TempDir::read(state), before);
    ::chmod(state.c_str(), 0600);
    EXPECT_TRUE(library->Save(true));
}

// A set that another window is reading (it holds the set's folder locked for reading) outlives
// the save that replaces it: the reader's files stay whole. The next save after the read removes it.
TEST_F(CloudLibrarySet, aSetBeingReadIsNotRemovedUnderItsReader)
{
    Cloud cloud { filesystem::path(home.path()), man };
    auto library = savedLibrary(cloud);
    const std::string read = library->SavedFilePath("state").str('/');
    const std::string readFolder = read.substr(0, read.rfind('/'));
    const int reader = ::open(readFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);

    libraryFilesAddFolder(library->index, 2);
    ASSERT_TRUE(library->Save(false));
    EXPECT_NE(library->SavedFilePath("state").str('/'), read) << "the save made a new current set";
    for (const char* name : { "index", "index_at_sync", "state" })
        EXPECT_TRUE(exists(readFolder + "/" + name)) << name << " of the set being read";

    ::close(reader);
    libraryFilesAddFolder(library->index, 3);
    ASSERT_TRUE(library->Save(true));
    EXPECT_FALSE(exists(readFolder)) << "removed by the first save after the read";
    Cloud again { filesystem::path(home.path()), man };
    EXPECT_EQ(userFolders(again.AddLibrary(kLibraryFilesEmail, 1)->index), 3u);
}

// A second window on the same home reads the library, says so, and writes nothing; once the
// first window has gone it takes the library over at its sign-in.
TEST_F(CloudLibrarySet, aSecondWindowReadsButNeverWrites)
{
    {
        Cloud cloud { filesystem::path(home.path()), man };
        savedLibrary(cloud);
        cloud.Save(false);
    }
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    Child first = forkChild([&](int report) {
        ::close(release[1]);
        quietChild();
        QuietCloudMan quiet;
        Cloud cloud { filesystem::path(home.path()), quiet };
        auto library = startLibrary(cloud);
        writeRecord(report, firstReport(*library));
        char byte;
        while (::read(release[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    });
    ::close(release[0]);
    uint32_t firstSaw = 0;
    ASSERT_TRUE(readRecord(first.report, firstSaw));
    ASSERT_EQ(firstSaw & 0xff000000u, kWriter);

    {
        Cloud cloud { filesystem::path(home.path()), man };
        auto library = startLibrary(cloud);
        ASSERT_TRUE(library->IsOpenElsewhere());
        EXPECT_TRUE(library->IsSignedInOnce()) << "read as saved";
        EXPECT_EQ(userFolders(library->index), 1u);
        const std::string state = library->SavedFilePath("state").str('/');
        const std::string before = TempDir::read(state);
        libraryFilesAddFolder(library->index, 2);
        EXPECT_FALSE(library->Save(false));
        std::shared_ptr<CloudEntry> stored;
        EXPECT_FALSE(library->SaveUserFile(libraryFilesLibraryFolder(library->index), "part.y3d", "bytes", 5, {}, nullptr, 0, {},
                                           stored, true));
        EXPECT_FALSE(library->Login()) << "it does not sign in while the other window holds it";
        EXPECT_EQ(library->stateMachine.queuedState.load(), nullptr);
        library->LogOut(false);
        EXPECT_EQ(TempDir::read(state), before);
        EXPECT_EQ(library->SavedFilePath("state").str('/'), state);

        // The first window closes: the sign-in takes the library over, as it was saved.
        ::close(release[1]);
        int status = 0;
        ::waitpid(first.pid, &status, 0);
        ::close(first.report);
        library->SetPassword(kLibraryFilesPassword);
        EXPECT_TRUE(library->Login());
        EXPECT_FALSE(library->IsOpenElsewhere());
        EXPECT_EQ(userFolders(library->index), 1u) << "reloaded from the saved set";
        EXPECT_TRUE(library->Save(false));
    }
}

}  // namespace
