#pragma once

// A private X server for end-to-end tests that drive real windows with xdotool.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace t3dtest {

// Starts a program found on the PATH; its process id, or -1.
inline pid_t spawnProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Runs a program to its end; its exit status, or -1.
inline int runProgram(std::vector<std::string> args)
{
    pid_t pid = spawnProgram(std::move(args));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A display number no other X server holds (its lock file is absent).
inline std::string freeDisplay()
{
    for (int n = 90 + getpid() % 50; n < 200; ++n)
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
    return ":199";
}

// Xvfb on a free display for the object's lifetime, with DISPLAY pointing at it.
class Xvfb {
public:
    explicit Xvfb(const std::string& display = freeDisplay())
        : pid(spawnProgram({ "Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp" }))
    {
        env.set("DISPLAY", display);
        for (int i = 0; i < 100 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ready() { return pid > 0 && runProgram({ "xdotool", "getmouselocation" }) == 0; }

private:
    pid_t pid { -1 };
    ScopedEnv env;
};

}  // namespace t3dtest
