#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace t3dtest {

// Makes this process's writes past `bytes` fail for the lifetime of the object, as a full disk
// does: a write that would pass the limit fails (EFBIG) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved {};
    void (*handler)(int) = nullptr;
};

// Starts a program (an absolute path) limited to files of `bytes`, as a shell's "ulimit -f" leaves
// what it starts: the limit is set in the child before it runs the program, and the child
// reacts to a write past it as the system's default does (it ends), whatever this process does
// with the signal itself. Its process id, or -1.
inline pid_t spawnWithFileSizeLimit(std::vector<std::string> args, rlim_t bytes)
{
    // Everything the child uses is made before the fork: between fork and exec a child of a
    // process with threads may only make plain system calls.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    char** environment = environ;
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGXFSZ, &byDefault, nullptr);
    if (setrlimit(RLIMIT_FSIZE, &limit) == 0)
        execve(argv[0], argv.data(), environment);
    _exit(127);
}

// Lifts the file-size limit of a running process, as room made on a full disk.
inline bool liftFileSizeLimit(pid_t pid)
{
    rlimit limit {};
    if (prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

}  // namespace t3dtest
