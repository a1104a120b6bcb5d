/*
 * Starts a program with posix_spawn, can collect its output through a pipe, and follows it until
 * the kernel hands over its exit status. start() sets the process id and the read end of the pipe;
 * readAll() and readSome() empty that pipe and close it at end of file. running() and wait() reap
 * the child and record it in m_reaped, which signal() checks before it uses the process id.
 * Captured output should be read to its end before wait(), because a child blocked on a full pipe
 * does not end.
 */
#include "platform/ChildProcess.h"

#include "platform/ProcessSignals.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

class SpawnActions {
public:
    SpawnActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions()
    {
        if (m_ok)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return m_ok ? &m_actions : nullptr; }

private:
    posix_spawn_file_actions_t m_actions {};
    bool m_ok = false;
};

// The child's signal reactions as a program started from a shell has them.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        m_ok = posix_spawnattr_init(&m_attributes) == 0;
        // When the signal defaults cannot be set, the attributes are destroyed here and m_ok is
        // cleared, so get() gives null and the destructor does not destroy them a second time.
        if (m_ok && !platform::restoreDefaultSignalsForChild(m_attributes)) {
            posix_spawnattr_destroy(&m_attributes);
            m_ok = false;
        }
    }
    ~SpawnAttributes()
    {
        if (m_ok)
            posix_spawnattr_destroy(&m_attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return m_ok ? &m_attributes : nullptr; }

private:
    posix_spawnattr_t m_attributes {};
    bool m_ok = false;
};

// A child that calls exit(3) gives exited true and code 3; one ended by SIGKILL gives exited false
// and signal 9, with code left at -1.
ChildProcess::ExitStatus decodeStatus(int status)
{
    ChildProcess::ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    closePipe();
    // One look without blocking reaps a child that has already ended, so it does not linger as a
    // zombie.
    if (m_pid > 0 && !m_reaped)
        running();
}

void ChildProcess::closePipe()
{
    if (m_outputFd >= 0)
        ::close(m_outputFd);
    m_outputFd = -1;
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                         bool captureOutput)
{
    std::vector<std::string> arguments { program };
    arguments.insert(arguments.end(), args.begin(), args.end());
    // These pointers lead into the strings of arguments, so that vector must stay unchanged until
    // posix_spawn has returned.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    if (!attributes.get()) {
        m_error = "the child's signal reactions cannot be set";
        return false;
    }
    SpawnActions actions;
    int pipeFds[2] = { -1, -1 };
    if (captureOutput) {
        if (!actions.get() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
            m_error = std::strerror(errno);
            return false;
        }
        // The copies made by dup2 do not carry the close-on-exec flag and stay open in the
        // program, while the original pipe ends close at exec.
        posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDERR_FILENO);
    }
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), captureOutput ? actions.get() : nullptr, attributes.get(),
                         argv.data(), environ);
    // The parent gives up its write end whether or not the spawn worked; as long as it stayed
    // open, readAll() would never see end of file.
    if (captureOutput)
        ::close(pipeFds[1]);
    if (rc != 0) {
        if (captureOutput)
            ::close(pipeFds[0]);
        m_error = std::strerror(rc);
        return false;
    }
    m_pid = pid;
    m_reaped = false;
    m_outputFd = captureOutput ? pipeFds[0] : -1;
    return true;
}

std::string ChildProcess::readAll()
{
    std::string output;
    if (m_outputFd < 0)
        return output;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    closePipe();
    return output;
}

bool ChildProcess::readSome(std::string& output, int waitMs)
{
    if (m_outputFd < 0)
        return false;
    pollfd waiting { m_outputFd, POLLIN, 0 };
    int ready = ::poll(&waiting, 1, waitMs);
    if (ready < 0)
        return errno == EINTR;
    // A timeout returns true with nothing appended, since the child may still write later.
    if (ready == 0)
        return true;
    char buffer[4096];
    ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
    if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    closePipe();
    return false;
}

bool ChildProcess::signal(int number)
{
    // Once the child is reaped, its process id may pass to an unrelated process, which a late
    // signal would hit.
    if (m_pid <= 0 || m_reaped)
        return false;
    return ::kill(m_pid, number) == 0;
}

ChildProcess::ExitStatus ChildProcess::stop(std::chrono::milliseconds grace)
{
    if (signal(SIGTERM)) {
        auto limit = std::chrono::steady_clock::now() + grace;
        // running() reaps the child once it has ended, and the SIGKILL below then does nothing. A
        // grace of 100 ms allows about five looks.
        while (running() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A stopped process only acts on SIGTERM once continued; SIGKILL ends it either way.
        signal(SIGKILL);
    }
    return wait();
}

bool ChildProcess::running()
{
    if (m_pid <= 0 || m_reaped)
        return false;
    int status = 0;
    pid_t rc = ::waitpid(m_pid, &status, WNOHANG);
    if (rc == 0)
        return true;
    // An error from waitpid also counts as reaped, so that wait() cannot loop on it; m_status is
    // then left as it was.
    m_reaped = true;
    if (rc == m_pid)
        m_status = decodeStatus(status);
    return false;
}

ChildProcess::ExitStatus ChildProcess::wait()
{
    if (m_pid <= 0)
        return m_status;
    while (!m_reaped) {
        int status = 0;
        pid_t rc = ::waitpid(m_pid, &status, 0);
        if (rc < 0 && errno == EINTR)
            continue;
        m_reaped = true;
        if (rc == m_pid)
            m_status = decodeStatus(status);
    }
    return m_status;
}

}  // namespace platform
