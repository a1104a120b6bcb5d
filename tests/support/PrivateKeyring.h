#pragma once

// A desktop keyring of a test's own: a private D-Bus session (dbus-run-session) with
// gnome-keyring-daemon serving the Secret Service, its "login" keyring made fresh and unlocked
// with a known password, all its files in a temporary folder. While the object lives, the
// process's session bus is that private one; the user's own session is never reached.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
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
        if (!haveProgram("dbus-run-session") || !haveProgram("gnome-keyring-daemon"))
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
            const std::string script =
                "echo \"address=$DBUS_SESSION_BUS_ADDRESS\"; "
                "printf %s \"$KEYRING_TEST_UNLOCK\" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "
                "echo \"ready=$$\"; exec sleep 3600";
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
        // Ending the session's command ends the bus, and the keyring daemon with it.
        if (m_holder > 0)
            ::kill(m_holder, SIGTERM);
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
