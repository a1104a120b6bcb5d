/*
 * Works out the user's home, configuration, data, documents and fonts folders from the
 * environment, the password database and user-dirs.dirs. An empty string from one source means
 * that the next one is tried, and the last resort for the configuration, data and documents
 * folders is a fixed path below homeFolder(). documentsFolder() needs configFolder() to find its
 * file, and userFontsFolder() builds on dataFolder(). Results are not cached, so a changed
 * environment shows at the next call.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string withoutTrailingSlashes(std::string path)
{
    // The size check keeps the root folder "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The XDG rules ignore a variable that is unset, empty or relative.
std::string absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return withoutTrailingSlashes(value);
}

std::string belowHome(const char* relative)
{
    std::string home = homeFolder();
    if (home.empty())
        return {};
    // With "/" as home, the join gives "/.config" and not "//.config".
    if (home == "/")
        home.clear();
    return home + "/" + relative;
}

std::string passwordDatabaseHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit, and 16384 bytes are used then. The strings of entry
    // point into this buffer, so the result is copied out before it goes.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    if (!found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return withoutTrailingSlashes(found->pw_dir);
}

// One value of user-dirs.dirs: "$HOME/Documents" or "/absolute/path", in double quotes.
std::string expandUserDir(std::string value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
        std::string rest = value.substr(5);
        // "$HOME/Documents" passes, but "$HOMEwork" names another variable and is refused.
        if (!rest.empty() && rest[0] != '/')
            return {};
        std::string home = homeFolder();
        if (home.empty())
            return {};
        value = (home == "/" ? std::string() : home) + rest;
    }
    if (value.empty() || value[0] != '/')
        return {};
    return withoutTrailingSlashes(value);
}

std::string userDirsEntry(const std::string& key)
{
    std::string config = configFolder();
    if (config.empty())
        return {};
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string result;
    const std::string prefix = key + "=";
    while (std::getline(in, line)) {
        // The loop runs to the end of the file, so the last matching line wins, even when its
        // value expands to nothing.
        if (line.rfind(prefix, 0) == 0)
            result = expandUserDir(line.substr(prefix.size()));
    }
    return result;
}

}  // namespace

std::string homeFolder()
{
    std::string home = absoluteEnv("HOME");
    if (!home.empty())
        return home;
    return passwordDatabaseHome();
}

std::string configFolder()
{
    std::string path = absoluteEnv("XDG_CONFIG_HOME");
    return path.empty() ? belowHome(".config") : path;
}

std::string dataFolder()
{
    std::string path = absoluteEnv("XDG_DATA_HOME");
    return path.empty() ? belowHome(".local/share") : path;
}

std::string documentsFolder()
{
    // The same precedence as xdg-user-dir: the file wins, the environment comes next.
    std::string path = userDirsEntry("XDG_DOCUMENTS_DIR");
    if (path.empty())
        path = absoluteEnv("XDG_DOCUMENTS_DIR");
    return path.empty() ? belowHome("Documents") : path;
}

std::string userFontsFolder()
{
    std::string data = dataFolder();
    return data.empty() ? std::string() : data + "/fonts";
}

}  // namespace platform
