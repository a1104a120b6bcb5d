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
#include "tests/support/XDisplay.h"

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

// Xvfb for the object's lifetime, with DISPLAY pointing at it. The server takes the first free
// display number itself and reports it through a pipe (-displayfd): tests that picked a number by
// looking for lock files raced when run side by side, and the loser talked to the winner's server.
class Xvfb {
public:
    Xvfb() { start(); }
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // The server runs and answers on its display. One that has stopped answering (on a busy
    // machine a server starting side by side can take its socket) is replaced by a fresh one, on
    // a display of its own: tests ask before they start anything on the display.
    bool ready()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (answers())
                return true;
            stop();
            start();
        }
        return false;
    }

    // Ends the server now: the last resort of a test whose client never returns on its own.
    void end() { stop(); }
    // A fresh server on a display of its own, for a client that could not reach this one.
    bool restart()
    {
        stop();
        start();
        return ready();
    }

    // The display's name (":N"); empty while no server runs.
    const std::string& display() const { return name; }

private:
    // Whether the server still runs and answers, asked until it does for up to five seconds.
    bool answers()
    {
        for (int i = 0; i < 100; ++i) {
            if (pid <= 0 || name.empty())
                return false;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            if (runProgram({ "xdotool", "getmouselocation" }) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        name.clear();
    }

    void start()
    {
        int fds[2] = { -1, -1 };
        if (pipe(fds) != 0)
            return;
        // -noreset: by default the server resets whenever its last client leaves, and a client
        // still connecting at that moment (a window manager starting just after an xdotool call
        // ended) is dropped and fails to open the display.
        pid = spawnProgram({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
            "-nolisten", "tcp", "-noreset" });
        // The server writes its number and a newline once it listens; an end of file means it could
        // not start.
        close(fds[1]);
        std::string number;
        char c = 0;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        if (number.empty())
            return;
        name = ":" + number;
        env.set("DISPLAY", name);
    }

    pid_t pid { -1 };
    std::string name;
    ScopedEnv env;
};

// A window manager (openbox) on the display the environment names, ended with the object: the
// roads a person walks are walked both with one and without, as both kinds of desktop exist.
class WindowManager {
public:
    WindowManager() { pid = spawnProgram({ "openbox" }); }
    ~WindowManager()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once the window manager manages the windows mapped from now on (see
    // xdisplay::waitForWindowManager); otherwise problem() tells what did not happen.
    bool waitUntilRunning()
    {
        if (pid <= 0) {
            why = "openbox could not be started";
            return false;
        }
        return xdisplay::waitForWindowManager(30000, why);
    }
    const std::string& problem() const { return why; }

private:
    pid_t pid { -1 };
    std::string why;
};

}  // namespace t3dtest
