/*
 * Keeps temporary files in one folder per process and sweeps up those of processes that have died.
 * `startRunFolder` redirects TMPDIR, and because each TempDir reads that variable when it is
 * built, only those built afterwards land in the run folder. Clean-up passes an error code, so a
 * failed removal is not reported.
 */
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace t3dtest {

namespace {

constexpr const char* kRunPrefix = "t3dtest-r";

std::string baseTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// The run folder and the program that owns it; a forked child that exits leaves it alone.
// Never destroyed: the exit handler that removes it runs after the static objects have gone.
struct RunFolder {
    std::string path;
    pid_t owner = 0;
};
RunFolder& runFolder()
{
    static RunFolder* folder = new RunFolder;
    return *folder;
}

void removeRunFolder()
{
    // A fork inherits both the exit handler and the stored path, but its own pid differs from the
    // owner's.
    if (runFolder().owner != ::getpid())
        return;
    std::error_code ec;
    std::filesystem::remove_all(runFolder().path, ec);
}

// Removes the run folders, named t3dtest-r<pid>-XXXXXX, whose program no longer lives.
void removeAbandonedRunFolders(const std::string& base)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kRunPrefix, 0) != 0)
            continue;
        const size_t digits = std::char_traits<char>::length(kRunPrefix);
        const size_t dash = name.find('-', digits);
        // For t3dtest-r123-AbCdEf the digits start at 9, the dash is at 12 and the size must be
        // 19. A TempDir named t3dtest-rAbCdE shares the prefix but has no later dash, so it is
        // passed over.
        if (dash == std::string::npos || dash == digits || name.size() != dash + 7
            || name.find_first_not_of("0123456789", digits) != dash)
            continue;
        const long pid = std::strtol(name.c_str() + digits, nullptr, 10);
        // Signal 0 only asks whether the process exists. A failure other than ESRCH, such as EPERM
        // for another user's process, still means it lives, so its folder stays.
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(it->path(), ignored);
    }
}

}  // namespace

void startRunFolder()
{
    const std::string base = baseTemporaryFolder();
    removeAbandonedRunFolders(base);
    std::string pattern = base + "/" + kRunPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return;  // the tests' folders then go straight below $TMPDIR, each removed by its owner
    runFolder() = { pattern, ::getpid() };
    // From here on `baseTemporaryFolder` answers with the run folder, and child processes inherit
    // it too.
    setenv("TMPDIR", pattern.c_str(), 1);
    std::atexit(removeRunFolder);
}

TempDir::TempDir()
{
    std::string pattern = baseTemporaryFolder() + "/t3dtest-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    // mkdtemp has replaced the X's in place, so the pattern is now the real path.
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    // `name` must be relative: joining an absolute path would discard the folder.
    std::filesystem::path p = std::filesystem::path(m_path) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p.string();
}

std::string TempDir::read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string, the same as an empty file.
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> TempDir::names(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(it->path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace t3dtest
