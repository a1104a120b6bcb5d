// The desktop keyring through the Secret Service: secrets stored, read back, replaced and removed
// through a real keyring daemon on a private session bus, and a clear "unavailable" when no
// keyring answers.
#include "platform/Keyring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PrivateKeyring.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace keyring = platform::keyring;
using keyring::Outcome;

constexpr const char* kKind = "test-account";

TEST(platform_keyring, secretsAreStoredReadBackReplacedAndRemoved)
{
    t3dtest::PrivateKeyring daemon;
    if (!daemon.ready())
        T3D_SKIP_WITHOUT_TOOL("dbus-run-session or gnome-keyring-daemon missing");

    std::string secret = "stale";
    EXPECT_EQ(keyring::lookup(kKind, "ada@example.org", secret), Outcome::NotFound);
    EXPECT_EQ(secret, "");

    ASSERT_EQ(keyring::store(kKind, "ada@example.org", "Ada's account", "first pässword \"quoted\""), Outcome::Done);
    ASSERT_EQ(keyring::store(kKind, "bob@example.org", "Bob's account", "bobs-secret"), Outcome::Done);
    EXPECT_EQ(keyring::lookup(kKind, "ada@example.org", secret), Outcome::Done);
    EXPECT_EQ(secret, "first pässword \"quoted\"");
    // Kinds keep their secrets apart, as accounts do.
    EXPECT_EQ(keyring::lookup("another-kind", "ada@example.org", secret), Outcome::NotFound);

    ASSERT_EQ(keyring::store(kKind, "ada@example.org", "Ada's account", "second"), Outcome::Done);
    EXPECT_EQ(keyring::lookup(kKind, "ada@example.org", secret), Outcome::Done);
    EXPECT_EQ(secret, "second");

    EXPECT_EQ(keyring::remove(kKind, "ada@example.org"), Outcome::Done);
    EXPECT_EQ(keyring::lookup(kKind, "ada@example.org", secret), Outcome::NotFound);
    EXPECT_EQ(keyring::remove(kKind, "ada@example.org"), Outcome::NotFound);
    EXPECT_EQ(keyring::lookup(kKind, "bob@example.org", secret), Outcome::Done);
    EXPECT_EQ(secret, "bobs-secret");

    // The daemon keeps its keyring encrypted: the secret is not in its files as it stands.
    for (const char* file : { "/login.keyring", "/user.keystore" })
        EXPECT_EQ(t3dtest::TempDir::read(daemon.keyringFolder() + file).find("bobs-secret"), std::string::npos) << file;
}

// The processes whose environment names the folder: a test keyring's bus, shell and daemon.
std::vector<int> processesOf(const std::string& folder)
{
    std::vector<int> found;
    const std::string mark = "XDG_RUNTIME_DIR=" + folder + "/run";
    for (const auto& entry : std::filesystem::directory_iterator("/proc", std::filesystem::directory_options::skip_permission_denied)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        std::string environ((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t start = 0; start < environ.size();) {
            const size_t end = std::min(environ.find('\0', start), environ.size());
            if (environ.compare(start, end - start, mark) == 0) {
                found.push_back(std::atoi(name.c_str()));
                break;
            }
            start = end + 1;
        }
    }
    return found;
}

// A test's keyring leaves nothing running once it is gone: not its bus, not its daemon.
TEST(platform_keyring, aTestKeyringLeavesNoProcessBehind)
{
    std::string folder;
    {
        t3dtest::PrivateKeyring daemon;
        if (!daemon.ready())
            T3D_SKIP_WITHOUT_TOOL("dbus-run-session or gnome-keyring-daemon missing");
        ASSERT_EQ(keyring::store(kKind, "ada@example.org", "Ada's account", "secret"), Outcome::Done);
        folder = std::filesystem::path(daemon.keyringFolder()).parent_path().parent_path().string();
        EXPECT_GE(processesOf(folder).size(), 2u) << "the session's shell and the keyring daemon at least";
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!processesOf(folder).empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int pid : processesOf(folder)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::replace(command.begin(), command.end(), '\0', ' ');
        ADD_FAILURE() << "left running: " << pid << " " << command;
    }
}

TEST(platform_keyring, withoutAKeyringEveryCallSaysUnavailable)
{
    // The tests' session bus leads nowhere unless a test starts one.
    std::string secret = "stale";
    EXPECT_EQ(keyring::store(kKind, "ada@example.org", "Ada's account", "secret"), Outcome::Unavailable);
    EXPECT_EQ(keyring::lookup(kKind, "ada@example.org", secret), Outcome::Unavailable);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(keyring::remove(kKind, "ada@example.org"), Outcome::Unavailable);
}

}  // namespace
