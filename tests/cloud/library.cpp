// One account's library: its saved files, the queue rule of its state requests, and sign-in and
// two-way sync against the stand-in, with the faults that lead to the failed and disconnected
// states. The main loop is played by pumping Cloud::ProcessEvents until a condition holds.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloud/TaskHelpers.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using cloudtest::Standin;
using t3dtest::TempDir;
namespace states = CloudLibraryStates;

constexpr const char* kLibraryEmail = "Ada@Example.org";
constexpr const char* kLibraryPassword = "right-password";
// User files have 32-digit ids.
constexpr const char* kUnsentId = "42424242424242424242424242424242";

// The changes reported to the application, as "from>to", with the result code each carried.
class RecordingCloudMan : public ICloudMan {
public:
    void OnLibraryStateChanged(CloudLibrary& library, const StateMachine<CloudLibrary>::State* previous) override
    {
        changes.push_back(std::string(previous ? previous->GetName() : "Nothing") + ">"
                          + library.GetCurrentState()->GetName());
        results.push_back(library.lastResult);
    }
    bool saw(const std::string& change) const
    {
        for (const std::string& c : changes) {
            if (c == change)
                return true;
        }
        return false;
    }

    std::vector<std::string> changes;
    std::vector<int> results;
};

std::vector<std::string> readLines(const std::string& file)
{
    std::vector<std::string> lines;
    const std::string text = TempDir::read(file);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

int modeOf(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}

std::shared_ptr<CloudEntry> cloudLibraryFolder(CloudIndex& index)
{
    return index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
}

// A user folder in the library folder, and optionally a file in it not yet uploaded.
std::shared_ptr<CloudEntry> addFolder(CloudIndex& index, const char* name)
{
    auto folder = static_cast<CloudFolderEntry*>(cloudLibraryFolder(index).get())->CreateFolderChildEntry(name);
    index.Add(folder);
    return folder;
}

std::shared_ptr<CloudEntry> addLocalFile(CloudIndex& index, const std::shared_ptr<CloudEntry>& folder, const char* id,
                                         const char* name)
{
    std::shared_ptr<CloudEntry> file(CloudEntry::CreateEntry(folder.get(), id, name));
    file->SetVariable("_loc", 3);
    index.Add(file);
    return file;
}

// ---- files, queue rule and e-mails: no peer needed ----

class CloudLibraryFiles : public ::testing::Test {
protected:
    std::string folder() const { return shared.path() + "/cloud/ada@example.org"; }
    std::string stateFile() const { return folder() + "/state"; }
    // A file of the set the pointer names (read here, not through a library).
    std::string savedFile(const char* name) const
    {
        std::string generation = TempDir::read(folder() + "/current");
        while (!generation.empty() && generation.back() == '\n')
            generation.pop_back();
        return folder() + "/" + generation + "/" + name;
    }
    std::string savedStateFile() const { return savedFile("state"); }

    TempDir shared;
    RecordingCloudMan man;
    Cloud cloud { filesystem::path(shared.path()), man };
};

TEST_F(CloudLibraryFiles, savesAndReloadsItsFilesPrivately)
{
    std::string atSyncHash;
    {
        auto library = cloud.AddLibrary(kLibraryEmail, 1);
        ASSERT_TRUE(library);
        EXPECT_FALSE(library->IsSignedInOnce()) << "a new account has no saved files";
        addFolder(library->index, "Boxes");
        library->SetPassword(kLibraryPassword);
        library->firstSyncDone = true;
        library->totalSpaceAllowedBytes = 1u << 30;
        library->lastSyncTime = 1765000000;
        ASSERT_TRUE(library->Save(false));
        atSyncHash = library->indexAtSyncHash;
    }
    EXPECT_EQ(modeOf(folder()), 0700);
    EXPECT_EQ(modeOf(savedStateFile()), 0600);
    EXPECT_EQ(modeOf(savedFile("index")), 0600);
    EXPECT_EQ(modeOf(savedFile("index_at_sync")), 0600);
    EXPECT_EQ(modeOf(folder() + "/current"), 0600);
    const std::vector<std::string> lines = readLines(savedStateFile());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "") << "the password lives in the desktop keyring, never in the library's files";
    EXPECT_EQ(lines[3], "1");
    EXPECT_EQ(lines[4], "1073741824");

    Cloud again(filesystem::path(shared.path()), man);
    auto restored = again.AddLibrary(kLibraryEmail, 1);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->IsSignedInOnce());
    // The tests have no keyring: the password was kept for that run only, and the form says why.
    EXPECT_EQ(restored->password, "");
    EXPECT_TRUE(restored->IsKeyringUnavailable());
    EXPECT_TRUE(restored->firstSyncDone);
    EXPECT_EQ(restored->lastSyncTime, 1765000000u);
    EXPECT_EQ(restored->index.size(), 8u) << "the special folders and Boxes";
    EXPECT_EQ(restored->indexAtSyncHash, atSyncHash);
}

// The state file's lines after the password and the two hashes decide what is restored.
TEST_F(CloudLibraryFiles, theStateFileIsReadLineByLine)
{
    CloudIndex index;
    index.AddSpecialFolders();
    // A folder of the user's, which a set that does not agree must not leave behind.
    auto* top = static_cast<CloudFolderEntry*>(index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY)).get());
    index.Add(top->CreateFolderChildEntry("Brackets"));
    CloudIndex atSync;
    const std::string indexHash = CloudUtils::GetHexSha1(index.ToString(false));
    const std::string atSyncHash = CloudUtils::GetHexSha1(atSync.ToString());
    // The password line of an earlier version, written under the key it kept beside it.
    const std::string password = "@password@\n";
    struct Case {
        const char* what;
        std::string state;
        bool loads;
        bool firstSyncDone;
        uint64_t allowed;
    };
    const Case cases[] = {
        { "four lines", password + indexHash + "\n" + atSyncHash + "\n0\n", true, false, 0 },
        { "an empty fourth line", password + indexHash + "\n" + atSyncHash + "\n\n", true, true, 0 },
        { "seven lines", password + indexHash + "\n" + atSyncHash + "\n1\n2048\n5\n7\n", true, true, 2048 },
        { "three lines", password + indexHash + "\n" + atSyncHash + "\n", false, false, 0 },
        { "an index hash that does not match", password + atSyncHash + "\n" + atSyncHash + "\n1\n2048\n", false, false, 0 },
        { "an index-at-sync hash that does not match", password + indexHash + "\n" + indexHash + "\n1\n", false, false, 0 },
    };
    for (const Case& c : cases) {
        TempDir run;
        run.write("cloud/ada@example.org/index", index.ToString(false));
        run.write("cloud/ada@example.org/index_at_sync", atSync.ToString());
        const std::string key = "an-earlier-versions-key";
        run.write("cloud/password-key", key);
        Cloud root(filesystem::path(run.path()), man);
        // Another root of the process, with no key: the first still reads with its own.
        TempDir elsewhere;
        Cloud keyless(filesystem::path(elsewhere.path()), man);
        std::string state = c.state;
        state.replace(0, std::string("@password@").size(), CloudUtils::Encrypt(kLibraryPassword, key));
        run.write("cloud/ada@example.org/state", state);
        auto library = root.AddLibrary(kLibraryEmail, 0);
        ASSERT_TRUE(library) << c.what;
        EXPECT_EQ(library->IsSignedInOnce(), c.loads) << c.what;
        EXPECT_EQ(library->firstSyncDone, c.firstSyncDone) << c.what;
        EXPECT_EQ(library->totalSpaceAllowedBytes, c.allowed) << c.what;
        EXPECT_EQ(library->totalSpaceUsedBytes, c.loads && c.allowed ? 5u : 0u) << c.what;
        // Nothing of a state that does not match its indexes is applied, the password neither.
        EXPECT_EQ(library->password, c.loads ? kLibraryPassword : "") << c.what;
        EXPECT_EQ(library->indexAtSyncHash, atSyncHash) << c.what;
        EXPECT_EQ(library->index.size(), c.loads ? 8u : 7u) << c.what;
    }
}

TEST_F(CloudLibraryFiles, aTornIndexIsKeptAsABackup)
{
    shared.write("cloud/ada@example.org/index", "1000000000006||.\nthis is not an index line\n");
    shared.write("cloud/ada@example.org/index_at_sync", "");
    shared.write("cloud/ada@example.org/state", "\n\n\n1\n");
    auto library = cloud.AddLibrary(kLibraryEmail, 1);
    ASSERT_TRUE(library);
    EXPECT_FALSE(library->IsSignedInOnce());
    EXPECT_EQ(library->index.size(), 7u) << "a fresh index with the special folders";
    EXPECT_FALSE(library->firstSyncDone);
    EXPECT_EQ(TempDir::read(folder() + "/index.bad"), "1000000000006||.\nthis is not an index line\n");
}

TEST_F(CloudLibraryFiles, signingOutForgetsTheSavedPassword)
{
    auto library = cloud.AddLibrary(kLibraryEmail, 1);
    ASSERT_TRUE(library);
    library->SetPassword(kLibraryPassword);
    library->SetSignedInOnce();
    ASSERT_TRUE(library->Save(false));
    ASSERT_EQ(library->password, kLibraryPassword);
    library->LogOut(false);
    EXPECT_TRUE(library->password.empty());
    EXPECT_TRUE(readLines(savedStateFile()).at(0).empty());
    EXPECT_FALSE(library->GetAutoLogin());
}

TEST_F(CloudLibraryFiles, theQueueRule)
{
    auto library = cloud.AddLibrary(kLibraryEmail, 1);
    ASSERT_TRUE(library);
    auto& machine = library->stateMachine;

    // An account never signed in here does not sync, nor save.
    library->Sync(true);
    EXPECT_EQ(machine.queuedState.load(), nullptr);
    EXPECT_EQ(modeOf(stateFile()), -1);

    library->SetSignedInOnce();
    library->Sync(false);
    EXPECT_EQ(machine.queuedState.load(), &states::loginState) << "signed out: a sync signs in";
    // The same state queued again cancels a drain and keeps the queue.
    machine.drainStatus = StateMachine<CloudLibrary>::Draining;
    machine.abort = true;
    library->Sync(false);
    EXPECT_EQ(machine.queuedState.load(), &states::loginState);
    EXPECT_EQ(machine.drainStatus.load(), StateMachine<CloudLibrary>::Idle);
    EXPECT_FALSE(machine.abort.load());

    // A sign-out with deactivation replaces a non-preemptive state, and stays.
    library->LogOut(true);
    EXPECT_EQ(machine.queuedState.load(), &states::deactivatingDevice);
    library->LogOut(false);
    EXPECT_EQ(machine.queuedState.load(), &states::disconnected);
    library->LogOut(true);
    EXPECT_EQ(machine.queuedState.load(), &states::disconnected) << "a preemptive state is not replaced";
    // While Disconnected is current, a sync replaces whatever was queued by Login.
    library->Sync(false);
    EXPECT_EQ(machine.queuedState.load(), &states::loginState);
    EXPECT_FALSE(library->IsUserLoggedIn());
}

TEST_F(CloudLibraryFiles, eMailsThatCouldNameAnotherFolderAreRefused)
{
    const std::string refused[] = { "../evil", "..", ".", "a/b@example.org", "a\\b@example.org",
                                    std::string("nul\0@example.org", 16), "" };
    for (const std::string& email : refused)
        EXPECT_FALSE(cloud.AddLibrary(email, 1)) << email;
    // The same when they come from "ident": the safe account alone joins.
    shared.write("cloud/ident", "hash\n1\t..\n1\t../../outside\n1\tbob@example.org\n");
    Cloud again(filesystem::path(shared.path()), man);
    ASSERT_TRUE(again.Load());
    EXPECT_TRUE(again.FindLibrary("bob@example.org"));
    EXPECT_FALSE(again.FindLibrary(".."));
    EXPECT_EQ(modeOf(shared.path() + "/outside"), -1);
}

// A folder deleted on another device takes with it only what the server knew: this device's
// unsent files move to the library folder.
TEST(CloudLibraryIndex, aRemoteFolderDeletionKeepsUnsentFiles)
{
    CloudIndex index;
    index.AddSpecialFolders();
    auto folder = addFolder(index, "Boxes");
    auto inner = static_cast<CloudFolderEntry*>(folder.get())->CreateFolderChildEntry("Lids");
    index.Add(inner);
    auto unsent = addLocalFile(index, inner, kUnsentId, "lid.y3d");
    std::shared_ptr<CloudEntry> sent(CloudEntry::CreateEntry(folder.get(), "43434343434343434343434343434343", "box.y3d"));
    index.Add(sent);

    CloudDiff remote;
    remote.deletions.push_back(CloudEntry::Deserialize(folder->GetData()));
    index.ApplyDiff(remote);

    EXPECT_FALSE(index.FindEntryById(folder));
    EXPECT_FALSE(index.FindEntryById(inner));
    EXPECT_FALSE(index.FindEntryById(sent));
    auto kept = index.FindEntryById(unsent);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->IsChildOf(static_cast<CloudFolderEntry*>(cloudLibraryFolder(index).get())));
    EXPECT_TRUE(kept->HasVariable("_loc"));
}

// ---- against the stand-in ----

class CloudLibrarySync : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        ASSERT_TRUE(standin.ready());
        standin.serve(cloud);
        library = cloud.AddLibrary(kLibraryEmail, 1);
        ASSERT_TRUE(library);
    }
    // Main-loop turns until the condition holds.
    template <typename Condition>
    bool pumpUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(90))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            cloud.ProcessEvents();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    bool pumpUntilState(const CloudLibraryState* state)
    {
        return pumpUntil([&] { return library->GetCurrentState() == state && !library->stateMachine.queuedState.load(); });
    }
    bool signIn()
    {
        library->SetPassword(kLibraryPassword);
        library->Login();
        return pumpUntilState(&states::synced);
    }
    // The request lines of one method, in order.
    std::vector<std::string> requestsOf(const std::string& method) const
    {
        std::vector<std::string> found;
        for (const std::string& line : standin.requests()) {
            if (line.find("\"method\": \"" + method + "\"") != std::string::npos)
                found.push_back(line);
        }
        return found;
    }
    bool pushIdentified() const { return !requestsOf("push_identify").empty(); }

    Standin standin { { "--account", std::string(kLibraryEmail) + ":" + kLibraryPassword } };
    TempDir shared;
    RecordingCloudMan man;
    Cloud cloud { filesystem::path(shared.path()), man };
    std::shared_ptr<CloudLibrary> library;
};

// Two computers of one account against the stand-in: this one (`library`) and another
// (`device`, in a cloud root of its own), both signed in, synchronised and listening for pushes.
class CloudLibraryTwoComputers : public CloudLibrarySync {
protected:
    void SetUp() override
    {
        CloudLibrarySync::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        standin.serve(other);
        // Retries after a failure come soon, so that a test waits little for them.
        library->firstRetryWait = std::chrono::milliseconds(300);
        ASSERT_TRUE(signIn());
        device = other.AddLibrary(kLibraryEmail, 1);
        ASSERT_TRUE(device);
        device->firstRetryWait = std::chrono::milliseconds(300);
        device->SetPassword(kLibraryPassword);
        ASSERT_TRUE(device->Login());
        ASSERT_TRUE(pumpBoth([&] { return settled(*library) && settled(*device) && pushIdentified(); }));
    }
    // Main-loop turns of both computers until the condition holds.
    bool pumpBoth(const std::function<bool()>& condition)
    {
        return pumpUntil([&] {
            other.ProcessEvents();
            return condition();
        });
    }
    // Synchronised, with nothing queued or waiting to be tried again.
    static bool settled(CloudLibrary& on)
    {
        return on.GetCurrentState() == &states::synced && !on.stateMachine.queuedState.load() && !on.retryArmed;
    }

    TempDir otherShared;
    RecordingCloudMan otherMan;
    Cloud other { filesystem::path(otherShared.path()), otherMan };
    std::shared_ptr<CloudLibrary> device;
};

TEST_F(CloudLibrarySync, signsInAndSynchronisesBothWays)
{
    cloud.AddLibrary("other@example.org", 1);
    auto folder = addFolder(library->index, "Boxes");
    ASSERT_TRUE(signIn());
    EXPECT_EQ(man.changes, (std::vector<std::string> { "Disconnected>Login", "Login>FirstSyncing",
                                                       "FirstSyncing>Syncing", "Syncing>Synced" }));
    EXPECT_EQ(man.results.back(), 0);
    EXPECT_EQ(library->GetUserId(), "1000");
    EXPECT_FALSE(library->token.empty());
    EXPECT_TRUE(library->IsUserLoggedIn());
    EXPECT_TRUE(library->IsSignedInOnce());
    EXPECT_TRUE(library->firstSyncDone);
    EXPECT_EQ(library->totalSpaceAllowedBytes, 1u << 30);
    EXPECT_NE(library->lastSyncTime, 0u);
    EXPECT_EQ(cloud.GetDefaultLibrary(), library) << "the account signed in last comes first";
    // The first sync sent this device's folder; both sides now agree.
    EXPECT_EQ(standin.libraryLines(kLibraryEmail).count(folder->GetId()), 1u);
    EXPECT_EQ(library->indexAtSync.ToString(), CloudIndex(library->index).ToString(true));
    EXPECT_EQ(library->indexAtSyncHash, CloudUtils::GetHexSha1(library->indexAtSync.ToString()));
    const std::vector<std::string> state = readLines(library->SavedFilePath("state").str('/'));
    ASSERT_EQ(state.size(), 7u);
    EXPECT_EQ(state[2], library->indexAtSyncHash);

    // An edit here travels as a diff.
    const size_t before = man.changes.size();
    auto second = addFolder(library->index, "Lids");
    library->Sync(true);
    ASSERT_TRUE(pumpUntil([&] { return man.changes.size() >= before + 2 && library->GetCurrentState() == &states::synced; }));
    EXPECT_EQ(standin.libraryLines(kLibraryEmail).count(second->GetId()), 1u);
    EXPECT_TRUE(library->indexAtSync.FindEntryById(second));
}

// A second window started while this one still runs reads "ident" to find the account to open:
// a sign-in names it there at once, not only when this window closes.
TEST_F(CloudLibrarySync, aSignInNamesTheAccountForAnotherWindowAtOnce)
{
    const std::string ident = shared.path() + "/cloud/ident";
    const auto names = [&] {
        const std::vector<std::string> lines = readLines(ident);
        return lines.size() > 1 && lines[1] == std::string("1\t") + kLibraryEmail;
    };
    cloud.Save(false);
    ASSERT_FALSE(names()) << "named before it ever signed in";
    ASSERT_TRUE(signIn());
    EXPECT_TRUE(names()) << "the account signed in but \"ident\" does not name it yet";

    // What another window makes of it: the account, to sign in by itself.
    RecordingCloudMan otherMan;
    Cloud other { filesystem::path(shared.path()), otherMan };
    ASSERT_TRUE(other.Load());
    auto found = other.GetDefaultLibrary();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->typedEmail, kLibraryEmail);
    EXPECT_TRUE(found->GetAutoLogin());
}

TEST_F(CloudLibrarySync, aChangeMadeElsewhereArrivesAfterAPushedSync)
{
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(pumpUntil([&] { return pushIdentified(); }));
    // Another device adds a folder; the stand-in tells this one to sync.
    CloudIndex elsewhere(library->index);
    auto folder = addFolder(elsewhere, "Made elsewhere");
    ASSERT_TRUE(standin.changeLibrary(kLibraryEmail, { folder->GetData() }));
    ASSERT_TRUE(pumpUntil([&] { return library->index.FindEntryById(folder) && library->GetCurrentState() == &states::synced; }));
    EXPECT_EQ(requestsOf("push_sent").size(), 1u);
    EXPECT_EQ(library->index.FindEntryById(folder)->GetName(), "Made elsewhere");
    EXPECT_TRUE(library->indexAtSync.FindEntryById(folder));
    EXPECT_TRUE(library->hasRemoteChanges);

    // Deleted elsewhere with this device's unsent file inside: the file stays, in the library.
    auto unsent = addLocalFile(library->index, library->index.FindEntryById(folder), kUnsentId, "lid.y3d");
    ASSERT_TRUE(standin.changeLibrary(kLibraryEmail, {}, { folder->GetData() }));
    ASSERT_TRUE(pumpUntil([&] { return !library->index.FindEntryById(folder) && library->GetCurrentState() == &states::synced; }));
    auto kept = library->index.FindEntryById(unsent);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->IsChildOf(static_cast<CloudFolderEntry*>(cloudLibraryFolder(library->index).get())));
}

// A failing service never makes the library reset or flush anything: it says the service is
// unavailable, keeps every entry and tries again by itself, waiting longer after each failure.
TEST_F(CloudLibrarySync, serverErrorsKeepTheLibraryAndRetryByThemselves)
{
    auto folder = addFolder(library->index, "Boxes");
    auto unsent = addLocalFile(library->index, folder, kUnsentId, "lid.y3d");
    library->firstRetryWait = std::chrono::milliseconds(200);
    ASSERT_TRUE(standin.setFault("status:503", "library_compare_index"));
    library->SetPassword(kLibraryPassword);
    library->Login();
    ASSERT_TRUE(pumpUntilState(&states::syncFailed));
    EXPECT_EQ(man.changes, (std::vector<std::string> { "Disconnected>Login", "Login>FirstSyncing",
                                                       "FirstSyncing>SyncFailed" }));
    EXPECT_EQ(man.results.back(), CloudLibrary::kResultServiceUnavailable);
    EXPECT_EQ(library->serverErrorCount, 1);
    EXPECT_TRUE(library->retryArmed);
    const auto firstWait = library->retryDue - std::chrono::steady_clock::now();
    // The retry comes by itself, and fails again: the next wait is longer.
    ASSERT_TRUE(pumpUntil([&] { return library->serverErrorCount == 2 && library->GetCurrentState() == &states::syncFailed; }));
    EXPECT_GT(library->retryDue - std::chrono::steady_clock::now(), firstWait);
    EXPECT_TRUE(requestsOf("flush_user_library_data").empty());
    EXPECT_TRUE(library->index.FindEntryById(folder));
    EXPECT_TRUE(library->index.FindEntryById(unsent));

    // Once the server recovers, the next retry synchronises and resets the count.
    ASSERT_TRUE(standin.setFault("", "library_compare_index"));
    ASSERT_TRUE(pumpUntilState(&states::synced));
    EXPECT_EQ(library->serverErrorCount, 0);
    EXPECT_FALSE(library->retryArmed);
    EXPECT_EQ(standin.libraryLines(kLibraryEmail).count(folder->GetId()), 1u);
    EXPECT_EQ(standin.libraryLines(kLibraryEmail).count(kUnsentId), 0u) << "an unsent file is not in the index sent";
    EXPECT_TRUE(requestsOf("flush_user_library_data").empty());
}

// A device that never downloaded the library's files meets server errors in its first sync, whose
// merge the server took while its reply failed, and the other device saves meanwhile: nothing is
// deleted for good, and afterwards every file of the account still downloads on that device.
TEST_F(CloudLibrarySync, serverErrorsOnANewDeviceLoseNoFileOfTheAccount)
{
    const std::string png = cloudtest::pngBytes(4, 4);
    TempDir otherShared;
    RecordingCloudMan otherMan;
    Cloud other { filesystem::path(otherShared.path()), otherMan };
    standin.serve(other);
    const auto pumpBoth = [&](const std::function<bool()>& condition) {
        return pumpUntil([&] {
            other.ProcessEvents();
            return condition();
        });
    };
    const auto settled = [](CloudLibrary& on) {
        return on.GetCurrentState() == &states::synced && !on.stateMachine.queuedState.load() && !on.retryArmed;
    };
    std::vector<std::pair<std::string, std::string>> stored;  // id, bytes
    const auto store = [&](const char* name) {
        const std::string bytes = std::string("the design called ") + name;
        auto parent = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
        std::shared_ptr<CloudEntry> entry;
        if (!parent || !library->SaveUserFile(parent, name, bytes.data(), static_cast<int>(bytes.size()), {}, png.data(),
                                              static_cast<int>(png.size()), {}, entry, true))
            return false;
        stored.emplace_back(entry->GetId(), bytes);
        return pumpBoth([&] { return !entry->HasVariable("_loc"); });
    };

    library->firstRetryWait = std::chrono::milliseconds(200);
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(store("one.y3d"));
    ASSERT_TRUE(store("two.y3d"));
    ASSERT_TRUE(pumpUntil([&] { return settled(*library); }));

    ASSERT_TRUE(standin.setFault("http:503", "library_compare_index_and_merge"));
    auto device = other.AddLibrary(kLibraryEmail, 1);
    ASSERT_TRUE(device);
    device->firstRetryWait = std::chrono::milliseconds(200);
    device->SetPassword(kLibraryPassword);
    ASSERT_TRUE(device->Login());
    ASSERT_TRUE(pumpBoth([&] { return device->serverErrorCount >= 1; }));
    EXPECT_EQ(device->lastResult, CloudLibrary::kResultServiceUnavailable);
    EXPECT_TRUE(device->resyncNeeded);
    {
        // A restart now would check first as well.
        RecordingCloudMan quiet;
        Cloud restarted { filesystem::path(otherShared.path()), quiet };
        standin.serve(restarted);  // the signing secret is the process's: it stays the stand-in's
        auto reloaded = restarted.AddLibrary(kLibraryEmail, 1);
        ASSERT_TRUE(reloaded);
        EXPECT_TRUE(reloaded->resyncNeeded);
    }
    ASSERT_TRUE(store("three.y3d"));
    ASSERT_TRUE(pumpBoth([&] { return library->serverErrorCount >= 1 && device->serverErrorCount >= 2; }));

    ASSERT_TRUE(standin.setFault("", "library_compare_index_and_merge"));
    ASSERT_TRUE(pumpBoth([&] {
        return settled(*library) && settled(*device) && device->index.FindEntryById(CloudEntry::CreateEmptyEntry(stored[2].first.c_str()));
    }));
    for (const std::string& flush : requestsOf("flush_user_library_data"))
        EXPECT_EQ(flush.find("permanent_delete"), std::string::npos) << flush;
    const auto lines = standin.libraryLines(kLibraryEmail);
    for (const auto& [id, bytes] : stored) {
        EXPECT_EQ(lines.count(id), 1u) << id;
        auto entry = device->index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
        ASSERT_TRUE(entry) << id;
        device->FetchData(entry, true);
        ASSERT_TRUE(pumpBoth([&] { return !device->FetchData(entry, false).empty(); })) << id;
        EXPECT_EQ(TempDir::read(device->FetchData(entry, false).str('/')), bytes) << id;
    }
}

// The service applies a merge and its reply is lost (a 503 from a proxy in front of it): the
// merge is sent again after a growing wait, and answers as it would have the first time. A new
// version of a design saved meanwhile replaces the old one once, on both devices; no flush is
// sent; neither device asks the service more than once per failure while it fails.
TEST_F(CloudLibraryTwoComputers, aMergeAppliedButAnsweredWith503IsSentAgainSafelyAfterAWait)
{
    const std::string png = cloudtest::pngBytes(4, 4);
    // The versions of a design a device shows under that name.
    const auto shown = [](CloudLibrary& on, const char* name) {
        std::vector<std::shared_ptr<CloudEntry>> found;
        for (const auto& entry : on.index.ById())
            if (entry->GetName() == name && !entry->HasFlag(LocallyRemoved))
                found.push_back(entry);
        return found;
    };
    const auto syncRequests = [&] {
        return requestsOf("library_compare_index").size() + requestsOf("library_compare_index_and_merge").size()
            + requestsOf("flush_user_library_data").size();
    };


    // The design as saved first on the other device, known to both.
    const char* name = "Bracelet box.y3d";
    const std::string first = "the first bracelet box";
    auto parent = device->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
    ASSERT_TRUE(parent);
    std::shared_ptr<CloudEntry> old;
    ASSERT_TRUE(device->SaveUserFile(parent, name, first.data(), static_cast<int>(first.size()), {}, png.data(),
                                     static_cast<int>(png.size()), {}, old, true));
    ASSERT_TRUE(pumpBoth([&] {
        return !old->HasVariable("_loc") && settled(*device) && settled(*library) && shown(*library, name).size() == 1;
    }));

    // Saved again, as an open design is, while every merge is applied and answered with 503.
    ASSERT_TRUE(standin.setFault("applied:503", "library_compare_index_and_merge"));
    const size_t before = syncRequests();
    const std::string second = "the second bracelet box, with a lid";
    std::shared_ptr<CloudEntry> replacing = old;
    ASSERT_TRUE(device->SaveUserFile(parent, name, second.data(), static_cast<int>(second.size()), {}, png.data(),
                                     static_cast<int>(png.size()), {}, replacing, true));
    ASSERT_TRUE(replacing && replacing != old);
    ASSERT_TRUE(pumpBoth([&] { return device->serverErrorCount >= 3 && library->serverErrorCount >= 2; }));
    EXPECT_TRUE(requestsOf("flush_user_library_data").empty()) << "no flush after a transient failure";
    // Every request while the service fails is a failure that doubles the next wait; a request
    // may be under way on each device.
    EXPECT_LE(syncRequests() - before,
              static_cast<size_t>(device->serverErrorCount + library->serverErrorCount + 2));
    EXPECT_EQ(device->lastResult, CloudLibrary::kResultServiceUnavailable);
    EXPECT_TRUE(device->resyncNeeded);

    // The service recovers: both devices show the new version, once, and so does the service.
    ASSERT_TRUE(standin.setFault("", "library_compare_index_and_merge"));
    ASSERT_TRUE(pumpBoth([&] {
        return settled(*library) && settled(*device) && shown(*library, name).size() == 1
            && shown(*library, name)[0]->GetId() == replacing->GetId();
    }));
    EXPECT_TRUE(requestsOf("flush_user_library_data").empty());
    EXPECT_FALSE(device->resyncNeeded);
    ASSERT_EQ(shown(*device, name).size(), 1u);
    EXPECT_EQ(shown(*device, name)[0]->GetId(), replacing->GetId());
    const auto lines = standin.libraryLines(kLibraryEmail);
    EXPECT_EQ(lines.count(old->GetId()), 0u) << "the replaced version came back";
    EXPECT_EQ(lines.count(replacing->GetId()), 1u);
    // A later sync of either device changes nothing more.
    library->Sync(true);
    device->Sync(true);
    ASSERT_TRUE(pumpBoth([&] { return settled(*library) && settled(*device); }));
    EXPECT_EQ(shown(*library, name).size(), 1u);
    EXPECT_EQ(shown(*device, name).size(), 1u);
    EXPECT_EQ(standin.libraryLines(kLibraryEmail).count(old->GetId()), 0u);
}

// This computer saved over a version another computer had already replaced, and its upload went
// through before any sync told it so: the service must not get the save as a second design of
// that name. The save waits for a sync, which brings the other version, and is then held for
// the user's answer.
TEST_F(CloudLibraryTwoComputers, aSaveUploadedBeforeTheSyncThatBringsTheOtherVersionIsHeldNotAdded)
{
    const std::string png = cloudtest::pngBytes(4, 4);
    // Only the other computer's main loop turns: this one does not hear of its change yet.
    const auto pumpOther = [&](const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            other.ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    // The live designs of that name a computer lists in its designs folder (the recycle bin's
    // are not live; a save still local to it is not the service's).
    const auto shown = [](CloudLibrary& on, const char* name) {
        size_t n = 0;
        auto folder = on.index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
        for (const auto& entry : on.index.GetChildrenOf(folder, false))
            n += entry->GetName() == name && !entry->HasVariable("_loc") ? 1 : 0;
        return n;
    };


    const char* name = "Coaster 2.y3d";
    const std::string first = "the first coaster";
    auto parent = device->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
    ASSERT_TRUE(parent);
    std::shared_ptr<CloudEntry> base;
    ASSERT_TRUE(device->SaveUserFile(parent, name, first.data(), static_cast<int>(first.size()), {}, png.data(),
                                     static_cast<int>(png.size()), {}, base, true));
    ASSERT_TRUE(pumpBoth([&] {
        return !base->HasVariable("_loc") && settled(*device) && settled(*library) && shown(*library, name) == 1;
    }));
    std::shared_ptr<CloudEntry> opened = library->index.FindEntryById(base);
    ASSERT_TRUE(opened);

    // The other computer saves a new version, and the service takes it.
    const std::string theirs = "their coaster, with a rim";
    std::shared_ptr<CloudEntry> theirVersion = base;
    ASSERT_TRUE(device->SaveUserFile(parent, name, theirs.data(), static_cast<int>(theirs.size()), {}, png.data(),
                                     static_cast<int>(png.size()), {}, theirVersion, true));
    ASSERT_TRUE(pumpOther([&] {
        const auto lines = standin.libraryLines(kLibraryEmail);
        return settled(*device) && lines.count(theirVersion->GetId()) == 1 && lines.count(base->GetId()) == 0;
    }));

    // This computer cannot sync (the service answers 503), saves over the version it opened, and
    // its upload goes through before any sync does.
    ASSERT_TRUE(standin.setFault("status:503", "library_compare_index"));
    ASSERT_TRUE(standin.setFault("status:503", "library_compare_index_and_merge"));
    const std::string mine = "my coaster, with feet";
    std::shared_ptr<CloudEntry> myVersion = opened;
    auto myParent = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
    ASSERT_TRUE(library->SaveUserFile(myParent, name, mine.data(), static_cast<int>(mine.size()), {}, png.data(),
                                      static_cast<int>(png.size()), {}, myVersion, true));
    ASSERT_TRUE(myVersion && myVersion != opened);
    const std::string myId = myVersion->GetId();
    ASSERT_TRUE(pumpUntil([&] {
        auto now = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(myId.c_str()));
        return now && !now->IsLocal(false) && !now->IsLocal(true) && library->serverErrorCount >= 1;
    }));

    // The service answers again: the sync brings their version, and mine is held, not added.
    ASSERT_TRUE(standin.setFault("", "library_compare_index"));
    ASSERT_TRUE(standin.setFault("", "library_compare_index_and_merge"));
    ASSERT_TRUE(pumpBoth([&] { return settled(*library) && settled(*device) && !library->HeldSaves().empty(); }));
    auto held = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(myId.c_str()));
    ASSERT_TRUE(held);
    auto otherVersion = library->OtherVersionOfHeldSave(*held);
    ASSERT_TRUE(otherVersion);
    EXPECT_EQ(otherVersion->GetId(), theirVersion->GetId());
    EXPECT_EQ(standin.libraryLines(kLibraryEmail).count(myId), 0u) << "the save made here was added beside theirs";
    EXPECT_EQ(shown(*device, name), 1u);

    // Replace: this computer's version takes the name, theirs goes to the recycle bin; the
    // service and both computers hold one live design of that name.
    ASSERT_TRUE(library->ResolveHeldSave(held, CloudLibrary::HeldSaveAnswer::Replace));
    ASSERT_TRUE(pumpBoth([&] {
        const auto lines = standin.libraryLines(kLibraryEmail);
        return settled(*library) && settled(*device) && lines.count(myId) == 1 && shown(*device, name) == 1
            && device->index.FindEntryById(CloudEntry::CreateEmptyEntry(myId.c_str()));
    }));
    EXPECT_EQ(shown(*library, name), 1u);
    EXPECT_EQ(shown(*device, name), 1u);
    EXPECT_TRUE(library->HeldSaves().empty());
}

TEST_F(CloudLibrarySync, deviceLimitsAndFullStorageEndTheSync)
{
    struct Case {
        const char* fault;
        const CloudLibraryState* end;
        int result;
        bool autoLogin;
    };
    const Case cases[] = {
        { "status:550", &states::disconnected, -6, false },
        { "status:551", &states::disconnected, -5, false },
        { "status:553", &states::syncFailed, -14, true },
    };
    for (const Case& c : cases) {
        man.changes.clear();
        man.results.clear();
        library->SetAutoLogin(true);
        ASSERT_TRUE(standin.setFault(c.fault, "library_compare_index"));
        library->SetPassword(kLibraryPassword);
        library->Login();
        ASSERT_TRUE(pumpUntil([&] { return man.changes.size() >= 3 && library->GetCurrentState() == c.end; })) << c.fault;
        EXPECT_EQ(man.changes.back(), std::string("FirstSyncing>") + c.end->GetName()) << c.fault;
        EXPECT_EQ(man.results.back(), c.result) << c.fault;
        EXPECT_EQ(library->GetAutoLogin(), c.autoLogin) << c.fault;
        if (c.end == &states::syncFailed) {
            library->LogOut(false);
            ASSERT_TRUE(pumpUntilState(&states::disconnected));
        }
        EXPECT_EQ(library->lastResult, 1) << "Disconnected sets 1 once entered";
    }
}

TEST_F(CloudLibrarySync, signingOutDuringASyncAbortsItAndAppliesNothing)
{
    ASSERT_TRUE(signIn());
    const std::string agreed = library->indexAtSync.ToString();
    const std::string agreedHash = library->indexAtSyncHash;
    ASSERT_TRUE(standin.setFault("hang", "library_compare_index_and_merge"));
    const size_t merges = requestsOf("library_compare_index_and_merge").size();
    addFolder(library->index, "Never agreed");
    library->Sync(true);
    ASSERT_TRUE(pumpUntil([&] { return requestsOf("library_compare_index_and_merge").size() > merges; }));
    ASSERT_EQ(library->GetCurrentState(), &states::syncing);

    library->LogOut(true);
    ASSERT_TRUE(pumpUntilState(&states::disconnected));
    EXPECT_TRUE(man.saw("Syncing>DeactivatingDevice"));
    EXPECT_EQ(man.changes.back(), "DeactivatingDevice>Disconnected");
    EXPECT_EQ(library->indexAtSync.ToString(), agreed);
    EXPECT_EQ(library->indexAtSyncHash, agreedHash);
    const std::vector<std::string> flushes = requestsOf("flush_user_library_data");
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].find("permanent_delete"), std::string::npos) << flushes[0];
    EXPECT_TRUE(library->GetUserId().empty());
    EXPECT_FALSE(library->IsUserLoggedIn());
    EXPECT_FALSE(library->GetAutoLogin());
    EXPECT_TRUE(library->password.empty());
    EXPECT_TRUE(readLines(library->SavedFilePath("state").str('/')).at(0).empty());
}

TEST_F(CloudLibrarySync, aRefusedOrUnusableSignInDisconnects)
{
    struct Case {
        const char* fault;
        const char* password;
        int result;
    };
    const Case cases[] = {
        { "", "wrong-password", -1 },
        { "user_id_text", kLibraryPassword, -3 },
        { "user_id_big", kLibraryPassword, -3 },
    };
    for (const Case& c : cases) {
        man.changes.clear();
        man.results.clear();
        ASSERT_TRUE(standin.setFault(c.fault, "authenticate_user"));
        library->SetPassword(c.password);
        library->Login();
        ASSERT_TRUE(pumpUntil([&] { return man.changes.size() == 2; })) << c.fault;
        EXPECT_EQ(man.changes[1], "Login>Disconnected") << c.fault;
        EXPECT_EQ(man.results[1], c.result) << c.fault;
        EXPECT_FALSE(library->IsSignedInOnce()) << c.fault;
        EXPECT_TRUE(library->GetUserId().empty()) << c.fault;
        EXPECT_EQ(cloud.GetDefaultLibrary(), library) << "the only library, never moved";
    }
}

}  // namespace

namespace {

// A sign-in's sync of a library too large for one turn: the first-form exchange's set is written
// and the merge request made ready a part per main-loop turn, and an edit made while the request
// is being made ready goes out with it.
TEST_F(CloudLibrarySync, aSignInsSyncIsMadeReadyAndSavedAPartPerTurn)
{
    for (int i = 0; i < 30; ++i)
        addFolder(library->index, ("Set " + std::to_string(i)).c_str());
    library->syncApplyChunk = 1;
    library->syncTurnBudget = std::chrono::microseconds(0);
    library->SetPassword(kLibraryPassword);
    library->Login();
    int firstSetTurns = 0;
    int requestTurns = 0;
    std::shared_ptr<CloudEntry> editedMeanwhile;
    ASSERT_TRUE(pumpUntil([&] {
        const auto* state = library->GetCurrentState();
        if (state == &states::firstSyncing && library->IsApplyingSync())
            ++firstSetTurns;
        if (state == &states::syncing && library->IsPreparingSyncRequest()) {
            ++requestTurns;
            if (requestTurns == 5)
                editedMeanwhile = addFolder(library->index, "Made while the request was made ready");
        }
        return state == &states::synced && !library->stateMachine.queuedState.load();
    }));
    EXPECT_GT(firstSetTurns, 10) << "the first sync's set was written in one turn";
    EXPECT_GT(requestTurns, 10) << "the merge request was made ready in one turn";
    ASSERT_TRUE(editedMeanwhile);
    EXPECT_EQ(standin.libraryLines(kLibraryEmail).count(editedMeanwhile->GetId()), 1u)
        << "the edit made meanwhile did not go out with the request";
    // The request named the hash of the index it sent (nothing changed it since), whose files not
    // uploaded yet are none of the service's.
    const std::vector<std::string> merges = requestsOf("library_compare_index_and_merge");
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_NE(merges[0].find("\"new_index_hash\": \"" + CloudUtils::GetHexSha1(library->index.ToString(true)) + "\""),
              std::string::npos)
        << merges[0];
    EXPECT_TRUE(library->indexAtSync.FindEntryById(editedMeanwhile));
    EXPECT_EQ(library->indexAtSyncHash, CloudUtils::GetHexSha1(library->indexAtSync.ToString()));
    // The set saved is the library's: its files are the lines of the indexes, its hashes theirs.
    const std::vector<std::string> state = readLines(library->SavedFilePath("state").str('/'));
    ASSERT_EQ(state.size(), 7u);
    EXPECT_EQ(state[1], CloudUtils::GetHexSha1(library->index.ToString(false)));
    EXPECT_EQ(state[2], library->indexAtSyncHash);
    EXPECT_EQ(state[3], "1");
    EXPECT_EQ(TempDir::read(library->SavedFilePath("index").str('/')), library->index.ToString(false));
    EXPECT_EQ(TempDir::read(library->SavedFilePath("index_at_sync").str('/')), library->indexAtSync.ToString());
}

// A sync reply larger than memory keeps arrives into an unnamed file and is applied; one past the
// limit fails as the service failing does, with nothing applied and nothing left on disk.
TEST_F(CloudLibrarySync, aSyncReplyBeyondMemoryArrivesThroughAFileWithinItsLimit)
{
    struct Case {
        const char* what;
        size_t limit;
        bool arrives;
    };
    const Case cases[] = {
        { "a reply kept in a file", size_t(1) << 30, true },
        { "a reply past the limit", 6000, false },
    };
    // The account's library holds many folders made on another computer.
    CloudIndex elsewhere(library->index);
    std::vector<std::string> lines;
    std::vector<std::shared_ptr<CloudEntry>> made;
    for (int i = 0; i < 200; ++i) {
        made.push_back(addFolder(elsewhere, ("Elsewhere " + std::to_string(i)).c_str()));
        lines.push_back(made.back()->GetData());
    }
    ASSERT_TRUE(standin.changeLibrary(kLibraryEmail, lines));
    const auto fromElsewhere = [&] {
        size_t found = 0;
        for (const auto& e : made)
            found += library->index.FindEntryById(e) != nullptr;
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        RecordingCloudMan caseMan;
        Cloud caseCloud { filesystem::path(home.path()), caseMan };
        standin.serve(caseCloud);
        library = caseCloud.AddLibrary(kLibraryEmail, 1);
        ASSERT_TRUE(library);
        library->stateMachine.replySpillBytes = 1024;
        library->stateMachine.replyLimitBytes = c.limit;
        library->SetPassword(kLibraryPassword);
        library->Login();
        const CloudLibraryState* ending = c.arrives ? static_cast<CloudLibraryState*>(&states::synced) : &states::syncFailed;
        const auto settled = [&] { return library->GetCurrentState() == ending && !library->IsApplyingSync(); };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!settled() && std::chrono::steady_clock::now() < end) {
            caseCloud.ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(settled()) << library->GetCurrentState()->GetName();
        if (c.arrives) {
            EXPECT_EQ(fromElsewhere(), lines.size());
            EXPECT_EQ(library->lastResult, 0);
        } else {
            EXPECT_EQ(fromElsewhere(), 0u);
            EXPECT_EQ(library->lastResult, CloudLibrary::kResultServiceUnavailable);
        }
        // The reply's file had no name: nothing of it stays in the cloud folder.
        for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/cloud"))
            EXPECT_NE(entry.path().filename().string().rfind(".reply-", 0), 0u) << entry.path();
        library->StopThreads();
        library.reset();
    }
}

}  // namespace

namespace {

// A sign-out while the merge request is being made ready ends that work: no request is sent,
// nothing is applied, and the next sign-in's sync is the only merge the service sees.
TEST_F(CloudLibrarySync, signingOutWhileTheRequestIsMadeReadySendsNothing)
{
    ASSERT_TRUE(signIn());
    for (int i = 0; i < 30; ++i)
        addFolder(library->index, ("Set " + std::to_string(i)).c_str());
    const std::string agreed = library->indexAtSync.ToString();
    const size_t merges = requestsOf("library_compare_index_and_merge").size();
    library->syncApplyChunk = 1;
    library->syncTurnBudget = std::chrono::microseconds(0);
    library->Sync(false);
    ASSERT_TRUE(pumpUntil([&] { return library->IsPreparingSyncRequest(); }));
    library->LogOut(false);
    ASSERT_TRUE(pumpUntilState(&states::disconnected));
    EXPECT_FALSE(library->IsPreparingSyncRequest());
    EXPECT_EQ(library->indexAtSync.ToString(), agreed);

    // The worker takes requests in order: a merge posted behind the sign-out would be seen
    // before the next sign-in's.
    library->syncTurnBudget = CloudLibrary::kSyncApplySlice;
    ASSERT_TRUE(signIn());
    EXPECT_EQ(requestsOf("library_compare_index_and_merge").size(), merges + 1);
}

}  // namespace

namespace {

using t3dtest::FileSizeLimit;

// A sync the service agreed to but whose new set this computer cannot save (the disk refuses a
// write, the saved set was made read-only, the pointer to the current set cannot be replaced) is
// not called synchronised: it ends in SyncFailed saying why. The last saved set stays whole and
// readable, nothing half-written is left beside it, the library in memory keeps what was agreed,
// and the next sync saves it.
TEST_F(CloudLibrarySync, aSyncWhoseSetCannotBeSavedSaysSoAndTheNextOneSavesIt)
{
    ASSERT_TRUE(signIn());
    const std::string folder = shared.path() + "/cloud/ada@example.org";
    // Each fault, made before the sync; what it gives back puts the disk right again.
    struct Fault {
        const char* what;
        std::function<std::function<void()>()> make;
    };
    const Fault faults[] = {
        { "a write the disk refuses",
          [&] {
              auto limit = std::make_shared<FileSizeLimit>(256);
              return std::function<void()>([limit]() mutable { limit.reset(); });
          } },
        { "a saved set made read-only",
          [&] {
              const std::string state = library->SavedFilePath("state").str('/');
              chmod(state.c_str(), 0400);
              return std::function<void()>([state] { chmod(state.c_str(), 0600); });
          } },
        { "a pointer to the current set that cannot be replaced",
          [&] {
              const std::string pointer = folder + "/current";
              chmod(pointer.c_str(), 0400);
              return std::function<void()>([pointer] { chmod(pointer.c_str(), 0600); });
          } },
    };
    const auto generations = [&] {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().filename().string().rfind("gen-", 0) == 0;
        return count;
    };
    // The saved set as a fresh start reads it. The root is pointed at the stand-in as well: the
    // secrets a root is given are the process's.
    const auto readAgain = [&](const std::function<void(CloudLibrary&)>& check) {
        RecordingCloudMan otherMan;
        Cloud again(filesystem::path(shared.path()), otherMan);
        standin.serve(again);
        auto reread = again.AddLibrary(kLibraryEmail, 0);
        ASSERT_TRUE(reread);
        check(*reread);
    };
    const auto syncedOrFailed = [&](size_t changesBefore) {
        return pumpUntil([&] {
            const auto* state = library->GetCurrentState();
            return man.changes.size() >= changesBefore + 2 && (state == &states::synced || state == &states::syncFailed)
                && !library->stateMachine.queuedState.load() && !library->IsApplyingSync();
        });
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        const std::string savedIndex = TempDir::read(library->SavedFilePath("index").str('/'));
        ASSERT_GT(savedIndex.size(), 256u);
        size_t before = man.changes.size();
        auto made = addFolder(library->index, f.what);
        std::function<void()> putRight = f.make();
        library->Sync(true);
        const bool settled = syncedOrFailed(before);
        putRight();
        ASSERT_TRUE(settled);
        EXPECT_EQ(man.changes.back(), "Syncing>SyncFailed");
        EXPECT_EQ(man.results.back(), CloudLibrary::kResultNotSaved);
        // The service and the library in memory agree on the new folder.
        EXPECT_EQ(standin.libraryLines(kLibraryEmail).count(made->GetId()), 1u);
        EXPECT_TRUE(library->indexAtSync.FindEntryById(made));
        EXPECT_EQ(library->indexAtSyncHash, CloudUtils::GetHexSha1(library->indexAtSync.ToString()));
        // The last saved set is whole and is what a fresh start reads.
        EXPECT_EQ(TempDir::read(library->SavedFilePath("index").str('/')), savedIndex);
        EXPECT_EQ(generations(), 1u) << "a set that never became current was left behind";
        readAgain([&](CloudLibrary& reread) {
            EXPECT_TRUE(reread.IsSignedInOnce());
            EXPECT_FALSE(reread.index.FindEntryById(made));
        });

        // The next sync saves what the failed one agreed.
        before = man.changes.size();
        library->Sync(true);
        ASSERT_TRUE(syncedOrFailed(before));
        EXPECT_EQ(man.changes.back(), "Syncing>Synced");
        EXPECT_EQ(library->lastResult, 0);
        readAgain([&](CloudLibrary& reread) {
            EXPECT_TRUE(reread.index.FindEntryById(made));
            EXPECT_EQ(reread.indexAtSync.ToString(), library->indexAtSync.ToString());
            EXPECT_EQ(reread.indexAtSyncHash, library->indexAtSyncHash);
        });
    }
}

// Nothing else may come to save a set that could not be saved (no edit here, no change elsewhere
// for hours): the library tries again by itself. Each try syncs and writes the whole set until
// the disk refuses it, so the tries come seldom and ever more seldom: after the first wait (half a
// minute, made short here), twice as long after each further failure, never longer than a quarter
// of an hour. A try sends a sync and nothing else (nothing is flushed or deleted at the service).
// Once the disk has room the next try saves what the service agreed and the waits start over; a
// sign-out ends the tries.
TEST_F(CloudLibrarySync, aSetThatCannotBeSavedIsTriedAgainByItselfLessAndLessOften)
{
    ASSERT_TRUE(signIn());
    const std::chrono::milliseconds first(400);
    library->firstSaveRetryWait = first;
    const auto failures = [&] {
        size_t count = 0;
        for (size_t i = 0; i < man.changes.size(); ++i)
            count += man.changes[i] == "Syncing>SyncFailed" && man.results[i] == CloudLibrary::kResultNotSaved;
        return count;
    };
    const auto settled = [&] { return !library->stateMachine.queuedState.load() && !library->IsApplyingSync(); };
    const auto failedAgain = [&](size_t count) {
        return pumpUntil([&] { return failures() == count && library->GetCurrentState() == &states::syncFailed && settled(); });
    };
    const size_t mergesBefore = requestsOf("library_compare_index_and_merge").size();

    // The disk is full: the user's sync and the two tries after it fail, each armed later than
    // the one before by at least the grown wait.
    auto limit = std::make_unique<t3dtest::FileSizeLimit>(256);
    auto made = addFolder(library->index, "Saved later");
    library->Sync(true);
    std::chrono::steady_clock::time_point due[4];
    for (size_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE("failure " + std::to_string(k));
        ASSERT_TRUE(failedAgain(k));
        ASSERT_TRUE(library->retryArmed) << "nothing tries again by itself";
        const auto wait = first * (1 << (k - 1));
        due[k] = library->retryDue;
        EXPECT_LE(due[k] - std::chrono::steady_clock::now(), wait);
        if (k > 1) {
            EXPECT_GE(due[k] - due[k - 1], wait) << "the tries do not come less often";
        }
        EXPECT_EQ(requestsOf("library_compare_index_and_merge").size(), mergesBefore + k) << "one sync a try";
    }

    // The disk has room again: the next try saves the set by itself.
    limit.reset();
    ASSERT_TRUE(pumpUntil([&] { return library->GetCurrentState() == &states::synced && settled(); }));
    EXPECT_EQ(failures(), 3u);
    EXPECT_EQ(library->lastResult, 0);
    EXPECT_FALSE(library->retryArmed);
    EXPECT_GE(std::chrono::steady_clock::now(), due[3]);
    {
        RecordingCloudMan otherMan;
        Cloud again(filesystem::path(shared.path()), otherMan);
        standin.serve(again);
        auto reread = again.AddLibrary(kLibraryEmail, 0);
        ASSERT_TRUE(reread);
        EXPECT_TRUE(reread->index.FindEntryById(made)) << "the try did not save what the service agreed";
        EXPECT_EQ(reread->indexAtSync.ToString(), library->indexAtSync.ToString());
    }

    // Full again: the waits start over from the first, and a sign-out ends the tries.
    limit = std::make_unique<t3dtest::FileSizeLimit>(256);
    addFolder(library->index, "Signed out before it was saved");
    library->Sync(true);
    ASSERT_TRUE(failedAgain(4));
    ASSERT_TRUE(library->retryArmed);
    EXPECT_LE(library->retryDue - std::chrono::steady_clock::now(), first) << "the waits did not start over";
    const auto lastDue = library->retryDue;
    library->LogOut(false);
    ASSERT_TRUE(pumpUntilState(&states::disconnected));
    const size_t merges = requestsOf("library_compare_index_and_merge").size();
    ASSERT_TRUE(pumpUntil([&] { return std::chrono::steady_clock::now() > lastDue + 2 * first; }));
    EXPECT_EQ(requestsOf("library_compare_index_and_merge").size(), merges) << "a try came after the sign-out";
    EXPECT_FALSE(library->retryArmed);
    EXPECT_EQ(library->GetCurrentState(), &states::disconnected);

    // However often it failed, a try waits no longer than a quarter of an hour.
    library->firstSaveRetryWait = std::chrono::hours(1);
    library->SetPassword(kLibraryPassword);
    library->Login();
    ASSERT_TRUE(failedAgain(5));
    ASSERT_TRUE(library->retryArmed);
    const auto longest = library->retryDue - std::chrono::steady_clock::now();
    EXPECT_LE(longest, std::chrono::minutes(15));
    EXPECT_GT(longest, std::chrono::minutes(14));
    limit.reset();

    EXPECT_TRUE(requestsOf("flush_user_library_data").empty()) << "a try asked the service to flush the library";
}

}  // namespace
