#pragma once

// A window manager (openbox) on an end-to-end test's private X server, ended with the test: the
// roads a person walks are walked both with one and without, as both kinds of desktop exist.
#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "tests/support/AppSession.h"

namespace t3dtest {

// A window manager on the session's display, ended with the test.
class WindowManager {
public:
    explicit WindowManager(AppSession& app)
    {
        app.makeCurrent();
        pid = spawnProgram({ "openbox" });
    }
    ~WindowManager()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once the window manager has announced itself on the root window.
    bool waitUntilRunning() const
    {
        return pid > 0 && waitUntil(
            [] {
                return runTool({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).find("window id") != std::string::npos;
            },
            20000, 100);
    }

private:
    pid_t pid = -1;
};

// Starts a window manager when `wanted`; false when it was wanted and did not come up.
inline bool startWindowManager(AppSession& app, bool wanted, std::unique_ptr<WindowManager>& manager)
{
    if (!wanted)
        return true;
    manager = std::make_unique<WindowManager>(app);
    return manager->waitUntilRunning();
}

}  // namespace t3dtest
