#include "platform/Launcher.h"

#include "platform/ProcessSignals.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {

namespace {

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// posix_spawn attributes and file actions own C resources; destroy them on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};
    bool ok = false;

    SpawnSetup()
    {
        if (posix_spawn_file_actions_init(&actions) != 0)
            return;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ok = true;
    }
    ~SpawnSetup()
    {
        if (!ok)
            return;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

bool isOpenableUrl(const std::string& url)
{
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    static constexpr std::array<const char*, 4> schemes { "http://", "https://", "file:", "mailto:" };
    for (const char* scheme : schemes) {
        if (startsWithNoCase(url, scheme) && url.size() > std::strlen(scheme))
            return true;
    }
    return false;
}

bool isWebUrl(const std::string& url)
{
    return isOpenableUrl(url) && (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"));
}

OpenFailure failureOfExitStatus(int status)
{
    return status == 3 ? OpenFailure::NoHandler : OpenFailure::HandlerFailed;
}

bool openUrl(const std::string& url, std::function<void(std::optional<OpenFailure>)> onOutcome)
{
    if (!isOpenableUrl(url))
        return false;
    SpawnSetup setup;
    if (!setup.ok)
        return false;
    // The handler must not inherit our sockets and files (agent link, cloud sockets, locks).
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (!restoreDefaultSignalsForChild(setup.attributes))
        return false;
    // Nor our standard streams: the address may carry an account's sign-in token, which an
    // opener's error line ("no program opens ...") would print on the application's output.
    if (posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0
        || posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0
        || posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0)
        return false;
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = { program.data(), argument.data(), nullptr };
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &setup.actions, &setup.attributes, argv, environ);
    if (rc != 0) {
        errno = rc;
        return false;
    }
    // Reap the child off the caller's thread so no zombie stays behind; a browser started
    // by xdg-open may keep running long after this. Its exit status tells whether the page
    // opened: xdg-open fails when no browser is installed.
    std::thread([pid, onOutcome = std::move(onOutcome)] {
        int status = 0;
        pid_t done = -1;
        while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (!onOutcome)
            return;
        if (done != pid)
            onOutcome(OpenFailure::HandlerFailed);
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            onOutcome(std::nullopt);
        else
            onOutcome(WIFEXITED(status) ? failureOfExitStatus(WEXITSTATUS(status)) : OpenFailure::HandlerFailed);
    }).detach();
    return true;
}

}  // namespace platform
