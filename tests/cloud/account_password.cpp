// Where an account's password lives between runs: in the desktop keyring (a real keyring daemon
// on a private session bus), never in a file of the home; without a keyring, for one run only;
// and a password saved by an earlier version moves from the library's "state" into the keyring.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "platform/Keyring.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/support/PrivateKeyring.h"

namespace {

using t3dtest::TempDir;
namespace states = CloudLibraryStates;

constexpr const char* kEmail = "Ada@Example.org";
constexpr const char* kPassword = "right-password-7c1e";

// The files below `folder` whose bytes hold `text` anywhere.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& text)
{
    // The search runs over the plain bytes of whole files, so an encoded copy of the text does not
    // count as a match.
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file() && TempDir::read(item.path().string()).find(text) != std::string::npos)
            found.push_back(item.path().string());
    }
    return found;
}

std::string firstLine(const std::string& file)
{
    // Without a newline, find gives npos and the whole text comes back. A file that starts with a
    // newline gives "", which is how the tests recognise a state file with no password in it.
    const std::string text = TempDir::read(file);
    return text.substr(0, text.find('\n'));
}

class AccountPassword : public ::testing::Test {
protected:
    // The account's folder is in lower case although kEmail has capitals, and the keyring lookups
    // below use the same lower-case form.
    std::string stateFile() const { return home.path() + "/cloud/ada@example.org/state"; }

    // Signs the account in against the stand-in, as the sign-in form does, and saves.
    void signIn(Cloud& cloud, cloudtest::Standin& standin)
    {
        standin.serve(cloud);
        auto library = cloud.AddLibrary(kEmail, 0);
        ASSERT_TRUE(library);
        library->SetPassword(kPassword);
        library->Login();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        // Reaching synced is not enough, because a queued state would still move the library on;
        // both conditions must hold. ProcessEvents is called in the loop so that the sign-in can
        // advance on this thread.
        while (library->GetCurrentState() != &states::synced || library->stateMachine.queuedState.load()) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the sign-in did not end";
            cloud.ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(library->Save(false));
        ASSERT_TRUE(cloud.Save(true));
    }
    // What a new start finds for the account.
    std::string passwordAtNextStart(bool* keyringUnavailable = nullptr)
    {
        // This Cloud shares nothing in memory with the one that signed in: whatever it knows was
        // read by Load.
        Cloud again(filesystem::path(home.path()), man);
        again.Load();
        auto library = again.FindLibraryByEmail(kEmail);
        // A text that is no password keeps a lost account apart from an account whose password is
        // empty.
        if (!library)
            return "(no account)";
        // The flag is written after the account was found, so a missing account leaves the
        // caller's value as it was.
        if (keyringUnavailable)
            *keyringUnavailable = library->IsKeyringUnavailable();
        return library->GetPassword();
    }

    TempDir home;
    ICloudMan man;
};

TEST_F(AccountPassword, aSignedInPasswordLivesInTheKeyringAndASignOutRemovesIt)
{
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    t3dtest::PrivateKeyring keyring;
    if (!keyring.ready())
        T3D_SKIP_WITHOUT_TOOL("dbus-run-session or gnome-keyring-daemon missing");
    cloudtest::Standin standin({ "--account", std::string(kEmail) + ":" + kPassword });
    ASSERT_TRUE(standin.ready());
    {
        // The inner block destroys the signed-in Cloud before the files are read, so the checks
        // see what remains after a run.
        Cloud cloud(filesystem::path(home.path()), man);
        signIn(cloud, standin);
    }
    EXPECT_EQ(firstLine(stateFile()), "");
    // Together with the empty first line this covers both forms: no password line in the state
    // file, and no plain copy elsewhere in the home.
    EXPECT_EQ(filesHolding(home.path(), kPassword), std::vector<std::string>());
    std::string kept;
    EXPECT_EQ(platform::keyring::lookup("cloud-library-account", "ada@example.org", kept), platform::keyring::Outcome::Done);
    EXPECT_EQ(kept, kPassword);

    // The next start reads it from the keyring; a sign-out there takes it out again.
    {
        Cloud again(filesystem::path(home.path()), man);
        again.Load();
        auto library = again.FindLibraryByEmail(kEmail);
        ASSERT_TRUE(library);
        EXPECT_EQ(library->GetPassword(), kPassword);
        EXPECT_FALSE(library->IsKeyringUnavailable());
        library->LogOut(false);
    }
    EXPECT_EQ(passwordAtNextStart(), "");
    // An empty password at the next start could also mean an unreachable keyring; NotFound shows
    // that the keyring answered and the item is gone.
    EXPECT_EQ(platform::keyring::lookup("cloud-library-account", "ada@example.org", kept),
              platform::keyring::Outcome::NotFound);
}

TEST_F(AccountPassword, withoutAKeyringThePasswordLastsOneRunAndNoFileHoldsIt)
{
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    // No PrivateKeyring is made in this test, which is its difference from the one above.
    cloudtest::Standin standin({ "--account", std::string(kEmail) + ":" + kPassword });
    ASSERT_TRUE(standin.ready());
    {
        Cloud cloud(filesystem::path(home.path()), man);
        signIn(cloud, standin);
        EXPECT_EQ(cloud.FindLibraryByEmail(kEmail)->GetPassword(), kPassword) << "kept for this run";
        EXPECT_TRUE(cloud.FindLibraryByEmail(kEmail)->IsKeyringUnavailable());
    }
    EXPECT_EQ(filesHolding(home.path(), kPassword), std::vector<std::string>());
    // Starting from false, a true afterwards also proves that the account itself was found at the
    // next start.
    bool unavailable = false;
    EXPECT_EQ(passwordAtNextStart(&unavailable), "");
    EXPECT_TRUE(unavailable) << "the sign-in form says why it asks again";
}

// An earlier version kept the password XOR-ed with a key in "cloud/password-key", beside it.
class AccountPasswordOfAnEarlierVersion : public AccountPassword {
protected:
    void writeEarlierVersionsFiles()
    {
        const std::string key = "0123456789abcdef0123456789abcdef";
        home.write("cloud/password-key", key);
        // The current index has the special folders and the one at sync is empty, so their hashes
        // in the state file differ and cannot be swapped unnoticed.
        CloudIndex index;
        index.AddSpecialFolders();
        CloudIndex atSync;
        home.write("cloud/ada@example.org/index", index.ToString(false));
        home.write("cloud/ada@example.org/index_at_sync", atSync.ToString());
        // Four lines: the encrypted password, the hash of the index, the hash of the index at
        // sync, and a 1. The hashes are taken over exactly the text written to the two index files
        // above, so the ToString arguments must stay the same in both places.
        home.write("cloud/ada@example.org/state", CloudUtils::Encrypt(kPassword, key) + "\n"
                                                     + CloudUtils::GetHexSha1(index.ToString(false)) + "\n"
                                                     + CloudUtils::GetHexSha1(atSync.ToString()) + "\n1\n");
        home.write("cloud/ident", std::string(40, 'a') + "\n1\t" + kEmail + "\n");
    }
};

TEST_F(AccountPasswordOfAnEarlierVersion, movesIntoTheKeyringAtItsFirstLoad)
{
    t3dtest::PrivateKeyring keyring;
    if (!keyring.ready())
        T3D_SKIP_WITHOUT_TOOL("dbus-run-session or gnome-keyring-daemon missing");
    writeEarlierVersionsFiles();
    // This first start does the moving, so the state file and the keyring are checked after it.
    EXPECT_EQ(passwordAtNextStart(), kPassword);
    EXPECT_EQ(firstLine(stateFile()), "") << "the password line is emptied";
    std::string kept;
    EXPECT_EQ(platform::keyring::lookup("cloud-library-account", "ada@example.org", kept), platform::keyring::Outcome::Done);
    EXPECT_EQ(kept, kPassword);

    // The key is no longer needed: the next start finds the password without it.
    ASSERT_EQ(std::remove((home.path() + "/cloud/password-key").c_str()), 0);
    EXPECT_EQ(passwordAtNextStart(), kPassword);
}

TEST_F(AccountPasswordOfAnEarlierVersion, leavesNoFileWithThePasswordWhenNoKeyringTakesIt)
{
    writeEarlierVersionsFiles();
    EXPECT_EQ(passwordAtNextStart(), kPassword) << "this run still signs in with it";
    EXPECT_EQ(firstLine(stateFile()), "");
    bool unavailable = false;
    // The start above used up the old password line, and with no keyring to hold the password a
    // second start finds nothing.
    EXPECT_EQ(passwordAtNextStart(&unavailable), "");
    EXPECT_TRUE(unavailable);
}

}  // namespace
