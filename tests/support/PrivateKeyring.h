#pragma once

// A desktop keyring of a test's own: a private D-Bus session (dbus-run-session) with
// gnome-keyring-daemon serving the Secret Service, its "login" keyring made fresh and unlocked
// with a known password, all its files in a temporary folder. While the object lives, the
// process's session bus is that private one; the user's own session is never reached.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <sys/stat.h>

#include "platform/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace t3dtest {

class PrivateKeyring {
public:
    static constexpr const char* kUnlockPassword = "keyring-test-unlock";

    PrivateKeyring()
    {
        if (!haveProgram("dbus-run-session") || !haveProgram("gnome-keyring-daemon") || !haveProgram("dbus-send"))
            return;
        m_folder.write("data/keyrings/default", "login");
        ::mkdir(m_folder.file("run").c_str(), 0700);
        {
            // The daemon's files go to the temporary folder; nothing needs a display.
            ScopedEnv daemonEnv;
            daemonEnv.set("HOME", m_folder.path());
            daemonEnv.set("XDG_DATA_HOME", m_folder.file("data"));
            daemonEnv.set("XDG_RUNTIME_DIR", m_folder.file("run"));
            daemonEnv.set("KEYRING_TEST_UNLOCK", kUnlockPassword);
            daemonEnv.unset("DISPLAY");
            daemonEnv.unset("WAYLAND_DISPLAY");
            daemonEnv.unset("DBUS_SESSION_BUS_ADDRESS");
            // The daemon stays in the foreground, a child of the session's shell: asked to end,
            // the shell ends it and its own wait before the bus goes, so nothing outlives the
            // object. It is ready once it serves the Secret Service on the bus.
            const std::string script =
                "echo \"address=$DBUS_SESSION_BUS_ADDRESS\"; "
                "printf %s \"$KEYRING_TEST_UNLOCK\" | gnome-keyring-daemon --foreground --unlock --components=secrets "
                ">/dev/null 2>&1 & daemon=$!; sleeper=; "
                "trap 'kill $daemon $sleeper 2>/dev/null; wait $daemon 2>/dev/null; exit 0' TERM INT HUP; "
                "until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do "
                "kill -0 $daemon 2>/dev/null || exit 1; sleep 0.05; done; "
                "echo \"ready=$$\"; sleep 3600 & sleeper=$!; wait $sleeper; "
                "kill $daemon 2>/dev/null; wait $daemon 2>/dev/null";
            if (!m_session.start("/usr/bin/dbus-run-session", { "--", "/bin/sh", "-c", script }, true))
                return;
        }
        // Ready once the keyring is unlocked; the shell's process id ends the session later.
        std::string output;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (output.find("ready=") == std::string::npos || output.find('\n', output.find("ready=")) == std::string::npos) {
            if (!m_session.readSome(output, 100) || std::chrono::steady_clock::now() > limit)
                return;
        }
        m_address = valueOf(output, "address=");
        m_holder = std::atoi(valueOf(output, "ready=").c_str());
        if (!m_address.empty())
            m_env.set("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    ~PrivateKeyring()
    {
        // The session's shell ends the keyring daemon and its wait; once the shell is gone the
        // session ends its bus and itself. It is asked to end only when it has not done so by
        // then: asked at once, it would leave its bus running.
        if (m_holder > 0)
            ::kill(m_holder, SIGTERM);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_holder > 0 && m_session.running() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_session.pid() > 0)
            m_session.stop(std::chrono::milliseconds(5000));
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    bool ready() const { return !m_address.empty() && m_holder > 0; }
    // The daemon's keyring files: they hold the secrets encrypted under the unlock password.
    std::string keyringFolder() const { return m_folder.file("data/keyrings"); }

private:
    static std::string valueOf(const std::string& output, const std::string& name)
    {
        const size_t at = output.find(name);
        if (at == std::string::npos)
            return {};
        const size_t start = at + name.size();
        const size_t end = output.find('\n', start);
        return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    TempDir m_folder;
    platform::ChildProcess m_session;
    ScopedEnv m_env;
    std::string m_address;
    int m_holder { 0 };
};

}  // namespace t3dtest
