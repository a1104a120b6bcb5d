/*
 * Checks which addresses platform::openUrl accepts, how it hands them to xdg-open and how it
 * reports the way the opener ended. FakeXdgOpen puts a script of that name first on PATH; openUrl
 * starts it as a child, and the script leaves its arguments in a record file that the test polls
 * for. The outcome comes separately, through a callback that may run on another thread, so tests
 * guard it with a mutex and wait on a condition variable. The fake must exist before openUrl is
 * called, since PATH decides which opener is found.
 */
#include "platform/Launcher.h"

#include "tests/support/TestEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

// A stand-in xdg-open first on PATH that records its argument count and arguments.
class FakeXdgOpen {
public:
    // `ending` is the script's last line: how the opener ends once it has recorded.
    explicit FakeXdgOpen(const std::string& ending = "exit 0")
    {
        // The record holds the argument count, then one argument per line. It is written under a
        // temporary name and then renamed, so a reader that waits for the file to exist never
        // finds it half written.
        std::string script = m_bin.write("xdg-open",
            "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.tmp\"\n"
            "mv \"$0.tmp\" \"" + m_bin.file("record") + "\"\n" + ending + "\n");
        chmod(script.c_str(), 0755);
        // The old PATH stays behind the fake's folder because the script itself needs mv.
        const char* path = std::getenv("PATH");
        m_env.set("PATH", m_bin.path() + ":" + (path ? path : "/usr/bin:/bin"));
    }

    // What the last start recorded, waiting a little for the child to run.
    std::string record(std::chrono::milliseconds wait = std::chrono::seconds(10)) const
    {
        auto until = std::chrono::steady_clock::now() + wait;
        while (!std::filesystem::exists(m_bin.file("record")) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // When the wait runs out there is no record, and the result is the empty string that
        // refusedUrlsStartNothing expects.
        return t3dtest::TempDir::read(m_bin.file("record"));
    }

private:
    t3dtest::TempDir m_bin;
    t3dtest::ScopedEnv m_env;
};

}  // namespace

TEST(platform_open_url, onlyWebFileAndMailLinksAreOpenable)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://example.com/", true }, { "HTTP://example.com", true }, { "file:///tmp/a%20b.pdf", true },
        { "mailto:help@example.com", true }, { "javascript:alert(1)", false }, { "ftp://example.com", false },
        { "-h", false }, { "", false }, { "https://", false }, { "https://a\nb", false },
        { "/etc/passwd", false }, { "smb://host/share", false },
    };
    for (auto [url, openable] : cases)
        EXPECT_EQ(platform::isOpenableUrl(url), openable) << url;
}

TEST(platform_open_url, passesTheUrlAsOneArgumentWithoutAShell)
{
    FakeXdgOpen fake;
    // A space, a command substitution, quotes and backticks: a shell would split or run parts of
    // this, which would change the count of 1 or the recorded text.
    const std::string url = "https://example.com/a b?x=1&y=$(touch pwned);'\"`id`";
    ASSERT_TRUE(platform::openUrl(url));
    EXPECT_EQ(fake.record(), "1\n" + url + "\n");
}

TEST(platform_open_url, theOpenersEndTellsWhetherThePageOpened)
{
    using platform::OpenFailure;
    struct Case {
        const char* ending;
        std::optional<OpenFailure> outcome;
    };
    // A script killed by a signal has no exit code of its own and counts as HandlerFailed, like
    // exit 4.
    const Case cases[] = {
        { "exit 0", std::nullopt },
        { "exit 3", OpenFailure::NoHandler },  // xdg-open with no browser installed
        { "exit 4", OpenFailure::HandlerFailed },
        { "kill -9 $$", OpenFailure::HandlerFailed },
    };
    for (const Case& c : cases) {
        FakeXdgOpen fake(c.ending);
        std::mutex mutex;
        std::condition_variable told;
        // The outer optional says whether the callback ran, the inner one what it was told. After
        // "exit 0" the outer holds a value that is itself empty, so success is not mistaken for
        // still waiting.
        std::optional<std::optional<OpenFailure>> outcome;
        ASSERT_TRUE(platform::openUrl("https://example.com/", [&](std::optional<OpenFailure> o) {
            std::lock_guard lock(mutex);
            outcome = o;
            told.notify_all();
        }));
        std::unique_lock lock(mutex);
        ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(60), [&] { return outcome.has_value(); })) << c.ending;
        EXPECT_EQ(*outcome, c.outcome) << c.ending;
    }
}

// An opener that fails prints the address it was given; the address may carry a sign-in token,
// so nothing the opener prints reaches the application's own output or error stream.
TEST(platform_open_url, whatTheOpenerPrintsNeverReachesOurOutput)
{
    FakeXdgOpen fake("printf 'no method for %s\\n' \"$1\"; printf 'error: %s\\n' \"$1\" >&2; exit 3");
    t3dtest::TempDir captured;
    // Text still buffered from earlier output would otherwise be flushed into the capture file
    // once the descriptors are switched.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    // The capture works on descriptors 1 and 2 because a child process inherits those, not this
    // process's stream buffers.
    const int sink = ::open(captured.file("streams").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(sink, 0);
    ::dup2(sink, STDOUT_FILENO);
    ::dup2(sink, STDERR_FILENO);
    std::mutex mutex;
    std::condition_variable told;
    bool ended = false;
    // From here until the descriptors are restored, results are only stored: a failed check would
    // print into the capture file, and a fatal one would leave the streams redirected.
    const bool started = platform::openUrl("https://store.example/sign-in?token=secret-token-42", [&](auto) {
        std::lock_guard lock(mutex);
        ended = true;
        told.notify_all();
    });
    bool waited = false;
    if (started) {
        std::unique_lock lock(mutex);
        // The opener must have ended before the streams are restored, or late output would miss
        // the capture.
        waited = told.wait_for(lock, std::chrono::seconds(60), [&] { return ended; });
    }
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    ::close(sink);
    ASSERT_TRUE(started);
    ASSERT_TRUE(waited);
    // Shows that the script really ran with the address, so the empty capture below means
    // something.
    EXPECT_NE(fake.record().find("secret-token-42"), std::string::npos) << "the opener was given the address";
    EXPECT_EQ(t3dtest::TempDir::read(captured.file("streams")), "");
}

TEST(platform_open_url, aMissingOpenerIsReportedAtOnce)
{
    t3dtest::TempDir empty;
    t3dtest::ScopedEnv path;
    // PATH names just an empty folder, so no xdg-open can be found, not even an installed one.
    path.set("PATH", empty.path());
    bool told = false;
    EXPECT_FALSE(platform::openUrl("https://example.com/", [&](std::optional<platform::OpenFailure>) { told = true; }));
    EXPECT_FALSE(told) << "nothing was started, so nothing ends";
}

TEST(platform_open_url, refusedUrlsStartNothing)
{
    FakeXdgOpen fake;
    EXPECT_FALSE(platform::openUrl("javascript:alert(1)"));
    EXPECT_FALSE(platform::openUrl("--help"));
    // That nothing starts can only be seen by waiting a while; 300 ms keeps the test short, since
    // this wait runs its full length when it passes.
    EXPECT_EQ(fake.record(std::chrono::milliseconds(300)), "");
}
