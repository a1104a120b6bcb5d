// The desktop keyring through the Secret Service: secrets stored, read back, replaced and removed
// through a real keyring daemon on a private session bus, and a clear "unavailable" when no
// keyring answers.
#include "platform/Keyring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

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
