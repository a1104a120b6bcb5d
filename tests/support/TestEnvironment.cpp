/*
 * Changes the process environment for a test and puts it back, and answers where sources, builds
 * and outside programs are. Each change first records the value it replaces, and the destructor
 * replays those records backwards.
 */
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace t3dtest {

ScopedEnv::~ScopedEnv()
{
    // Newest first matters when a name was set twice: the last value written back is then the one
    // from before the first change.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void ScopedEnv::remember(const std::string& name)
{
    const char* old = std::getenv(name.c_str());
    // The value is copied now because the setenv that follows may invalidate the pointer. An unset
    // variable is kept apart from an empty one.
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnv::set(const std::string& name, const std::string& value)
{
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::unset(const std::string& name)
{
    remember(name);
    unsetenv(name.c_str());
}

IsolatedHome::IsolatedHome()
{
    m_env.set("HOME", m_dir.path());
    m_env.unset("XDG_CONFIG_HOME");
    m_env.unset("XDG_DATA_HOME");
    m_env.unset("XDG_CACHE_HOME");
    m_env.unset("XDG_DOCUMENTS_DIR");
}

std::string sourceDir()
{
    const char* s = std::getenv("T3D_SOURCE_DIR");
    return s ? s : T3D_BUILT_SOURCE_DIR;
}

std::string binaryDir()
{
    const char* s = std::getenv("T3D_BINARY_DIR");
    return s ? s : T3D_BUILT_BINARY_DIR;
}

std::string fixture(const std::string& relative)
{
    return sourceDir() + "/tests/fixtures/" + relative;
}

bool haveProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string all = path;
    size_t start = 0;
    // With "/bin:/usr/bin" (13 characters) `start` goes 0, 5, 14, and 14 ends the loop.
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool toolsRequired()
{
    const char* value = std::getenv("T3D_REQUIRE_TOOLS");
    return value && std::string(value) == "1";
}

}  // namespace t3dtest
