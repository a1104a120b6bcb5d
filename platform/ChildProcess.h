#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// A program started with posix_spawn from an argument vector (never through a shell), so
// paths with quotes, "$" or backquotes reach it unchanged. The printing service starts the
// printer agent and the slicing engine with it.
class ChildProcess {
public:
    struct ExitStatus {
        bool exited = false;   // ended through exit(); false when a signal ended it
        int code = -1;         // exit code when exited
        int signal = 0;        // terminating signal otherwise
        bool success() const { return exited && code == 0; }
    };

    ChildProcess() = default;
    // Never waits: a child still running (a long-lived agent) is left to run; one that has
    // ended is reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with argv = { program, args... }. With captureOutput the child's standard
    // output and error both go into one pipe that readAll() drains. False when the program
    // could not be started (missing, not executable); the reason is in error().
    bool start(const std::string& program, const std::vector<std::string>& args,
               bool captureOutput);

    // Everything the child wrote, until it closes its end.
    std::string readAll();
    // Appends what the child wrote within at most waitMs to output; false once the child has
    // closed its end (everything is read then).
    bool readSome(std::string& output, int waitMs);

    // Sends a signal to the child while it has not been reaped; false otherwise.
    bool signal(int number);
    // Ends the child: SIGTERM, then SIGKILL when it still runs after grace; reaps it.
    ExitStatus stop(std::chrono::milliseconds grace);

    // Reaps the child without blocking; true while it still runs.
    bool running();

    // Waits for the child to end and reaps it.
    ExitStatus wait();

    pid_t pid() const { return m_pid; }
    const std::string& error() const { return m_error; }

private:
    void closePipe();

    pid_t m_pid = -1;
    int m_outputFd = -1;
    bool m_reaped = false;
    ExitStatus m_status;
    std::string m_error;
};

}  // namespace platform
