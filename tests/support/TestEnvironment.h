#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace t3dtest {

// Sets environment variables for the lifetime of the object and restores the old values after.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A private HOME with its own XDG folders, so a test never reads or writes the user's real data.
class IsolatedHome {
public:
    IsolatedHome();

    const std::string& home() const { return m_dir.path(); }
    std::string configHome() const { return m_dir.path() + "/.config"; }
    std::string dataHome() const { return m_dir.path() + "/.local/share"; }

private:
    TempDir m_dir;
    ScopedEnv m_env;
};

// Source and build folders, for fixtures and helper programs.
std::string sourceDir();
std::string binaryDir();
std::string fixture(const std::string& relative);  // tests/fixtures/<relative>

// True when the program is on PATH.
bool haveProgram(const std::string& name);

// True under T3D_REQUIRE_TOOLS=1 (CI sets it: the install script provides every outside tool).
bool toolsRequired();

}  // namespace t3dtest

// In a test body: a missing outside tool (admesh, assimp, rsvg-convert, Xvfb, xdotool) skips the
// test on a developer's machine and fails it where the tools are required.
#define T3D_SKIP_WITHOUT_TOOL(message)                           \
    do {                                                         \
        if (t3dtest::toolsRequired())                            \
            FAIL() << (message) << " (T3D_REQUIRE_TOOLS=1)";     \
        GTEST_SKIP() << (message);                               \
    } while (0)
