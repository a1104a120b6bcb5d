#include "scene/AutosaveOwner.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "core/SafeFileWriter.h"
#include "core/TemporaryFileRemover.h"
#include "core/futils.h"

namespace {

constexpr const char* kLockPrefix = ".owner-";
constexpr const char* kLockSuffix = ".lock";

// The most of a lock file that is read. An instance claims one name per autosave it writes, a
// few dozen bytes each: a megabyte is tens of thousands of claims. Another process's file can be
// anything, and reading a huge one whole would stall the start-up and exhaust memory.
constexpr off_t kMaxLockFileBytes = 1 << 20;

// The names a lock file lists, one a line; a last line without its newline may be a write still
// under way and is left out, as is anything past the first kMaxLockFileBytes.
std::vector<std::string> claimedNames(int fd)
{
    std::string bytes;
    char buffer[4096];
    off_t offset = 0;
    while (offset < kMaxLockFileBytes) {
        const size_t wanted = std::min<size_t>(sizeof buffer, size_t(kMaxLockFileBytes - offset));
        const ssize_t got = pread(fd, buffer, wanted, offset);
        if (got <= 0)
            break;
        bytes.append(buffer, size_t(got));
        offset += got;
    }
    if (offset >= kMaxLockFileBytes)
        SDL_Log("An autosave lock file is larger than %ld bytes; only its start was read", long(kMaxLockFileBytes));
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        if (end > start)
            names.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// This process's owners, one per autosave folder, alive until the process ends.
std::mutex& processOwnersMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::unique_ptr<AutosaveOwner>>& processOwners()
{
    static std::map<std::string, std::unique_ptr<AutosaveOwner>> owners;
    return owners;
}

}  // namespace

AutosaveOwner::AutosaveOwner(const std::string& folder)
{
    // Unique among instances (the process id) and among owners of one process (a counter).
    static std::atomic<unsigned> counter { 0 };
    // Between the creation and the lock another instance may take the file for a dead owner's
    // and remove it: a lock on a file no longer in the folder marks nothing, so that try is
    // given up for a new file.
    for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
        const std::string path = folder + "/" + kLockPrefix + std::to_string(getpid()) + "-"
            + std::to_string(std::time(nullptr)) + "-" + std::to_string(counter++) + kLockSuffix;
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            SDL_Log("Cannot lock the owner file %s (%s)", path.c_str(), std::strerror(errno));
            close(fd);
            unlink(path.c_str());
            return;
        }
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev) {
            close(fd);
            continue;
        }
        m_fd = fd;
        m_lockPath = path;
    }
}

AutosaveOwner::~AutosaveOwner()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool AutosaveOwner::claim(const std::string& fileName)
{
    if (m_fd < 0 || fileName.empty() || fileName.find('\n') != std::string::npos)
        return false;
    if (m_claimed.count(fileName) != 0)
        return true;
    // One append of the whole line: a reader never sees a name cut short as a whole line.
    const std::string line = fileName + "\n";
    if (write(m_fd, line.data(), line.size()) != ssize_t(line.size()))
        return false;
    m_claimed.insert(fileName);
    return true;
}

namespace {

// A lock file's line that tells why its run kept its files at its end. A file name never holds
// a '/', so no claimed name can be taken for it.
constexpr const char* kKeptLine = "/kept-at-exit ";

}  // namespace

bool AutosaveOwner::keepAtExit(const std::string& why)
{
    if (m_fd < 0 || why.find('\n') != std::string::npos)
        return false;
    const std::string line = kKeptLine + why + "\n";
    if (write(m_fd, line.data(), line.size()) != ssize_t(line.size()))
        return false;
    TemporaryFileRemover::getInstance()->forgetTemporaryFile(m_lockPath);
    m_kept = true;
    return true;
}

AutosaveOwner* AutosaveOwner::forProcess(const std::string& folder)
{
    std::lock_guard lock(processOwnersMutex());
    std::unique_ptr<AutosaveOwner>& owner = processOwners()[folder];
    // A lock file removed under the owner (the folder emptied by hand) marks nothing any more:
    // a new owner takes over, and the next autosaves claim their files again.
    if (!owner || !owner->isHeld() || access(owner->lockPath().c_str(), F_OK) != 0) {
        owner = std::make_unique<AutosaveOwner>(folder);
        if (!owner->isHeld())
            return nullptr;
        // A normal exit leaves no owner behind; an abnormal one leaves an unlocked file, which
        // marks nothing as live.
        TemporaryFileRemover::getInstance()->addTemporaryFile(owner->lockPath());
    }
    return owner.get();
}

void AutosaveOwner::release(const std::string& folder)
{
    std::lock_guard lock(processOwnersMutex());
    auto found = processOwners().find(folder);
    if (found == processOwners().end() || !found->second)
        return;
    const std::string path = found->second->lockPath();
    TemporaryFileRemover::getInstance()->forgetTemporaryFile(path);
    unlink(path.c_str());
    processOwners().erase(found);
}

bool AutosaveOwner::isLockFileName(const std::string& name)
{
    const std::string prefix = kLockPrefix;
    const std::string suffix = kLockSuffix;
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0
        && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace {

// Calls `visit` with the path, an open descriptor and the owner's liveness of every lock file in
// `folder`. A lock that can be taken has no live owner: its process has ended. An ended owner's
// lock is held shared while `visit` reads it, so a new owner cannot take the name meanwhile.
void forEachLock(const std::string& folder,
                 const std::function<void(const std::filesystem::path&, int, bool)>& visit)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!AutosaveOwner::isLockFileName(entry.path().filename().string()))
            continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool alive = flock(fd, LOCK_SH | LOCK_NB) != 0;
        visit(entry.path(), fd, alive);
        if (!alive)
            flock(fd, LOCK_UN);
        close(fd);
    }
}

// Calls `live` with the name and an open descriptor of every lock file in `folder` whose owner
// is alive, this process's own included.
void forEachLiveLock(const std::string& folder, const std::function<void(const std::string&, int)>& live)
{
    forEachLock(folder, [&](const std::filesystem::path& path, int fd, bool alive) {
        if (alive)
            live(path.filename().string(), fd);
    });
}

// An ended owner as its lock file tells: when it last wrote there (its end, for one that kept its
// files at exit), why it kept them (empty for a run that ended abnormally) and the names it claimed.
struct EndedOwner {
    std::filesystem::path path;
    std::filesystem::file_time_type written;
    std::string why;
    std::vector<std::string> names;
};

// The ended owners of `folder`, the latest written first. A file claimed by more than one (a
// recovered design whose copy a later run took as its own) is the latest one's alone, and none
// of them holds what a live owner holds.
std::vector<EndedOwner> endedOwners(const std::string& folder)
{
    const std::string marker = kKeptLine;
    std::vector<EndedOwner> owners;
    std::set<std::string> live;
    forEachLock(folder, [&](const std::filesystem::path& path, int fd, bool alive) {
        std::vector<std::string> lines = claimedNames(fd);
        if (alive) {
            live.insert(lines.begin(), lines.end());
            return;
        }
        EndedOwner owner;
        owner.path = path;
        std::error_code error;
        owner.written = std::filesystem::last_write_time(path, error);
        for (std::string& line : lines) {
            if (line.compare(0, marker.size(), marker) == 0)
                owner.why = line.substr(marker.size());
            else if (line.find('/') == std::string::npos)
                owner.names.push_back(std::move(line));
        }
        owners.push_back(std::move(owner));
    });
    std::stable_sort(owners.begin(), owners.end(),
                     [](const EndedOwner& a, const EndedOwner& b) { return a.written > b.written; });
    std::set<std::string> taken = live;
    for (EndedOwner& owner : owners) {
        std::erase_if(owner.names, [&](const std::string& name) { return taken.count(name) != 0; });
        taken.insert(owner.names.begin(), owner.names.end());
    }
    return owners;
}

// The file that tells the next start that the run written last ended in order, keeping nothing.
constexpr const char* kCleanEndName = ".clean-end";

}  // namespace

std::map<std::string, std::string> AutosaveOwner::keptAtExit(const std::string& folder)
{
    std::map<std::string, std::string> kept;
    for (const EndedOwner& owner : endedOwners(folder))
        if (!owner.why.empty())
            for (const std::string& name : owner.names)
                kept[name] = owner.why;
    return kept;
}

void AutosaveOwner::removeSpentLockFiles(const std::string& folder)
{
    for (const EndedOwner& owner : endedOwners(folder)) {
        std::error_code error;
        const bool anyLeft = std::any_of(owner.names.begin(), owner.names.end(), [&](const std::string& name) {
            return std::filesystem::exists(std::filesystem::path(folder) / name, error);
        });
        if (!anyLeft)
            std::filesystem::remove(owner.path, error);
    }
}

std::string AutosaveOwner::lastEnd(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path clean = std::filesystem::path(folder) / kCleanEndName;
    const bool cleanSeen = std::filesystem::exists(clean, error);
    const auto cleanTime = cleanSeen ? std::filesystem::last_write_time(clean, error) : std::filesystem::file_time_type::min();
    const std::vector<EndedOwner> owners = endedOwners(folder);
    if (!owners.empty() && (!cleanSeen || owners.front().written > cleanTime))
        return owners.front().why.empty() ? "unexpected" : owners.front().why;
    return cleanSeen ? "normal" : std::string();
}

void AutosaveOwner::noteCleanEnd(const std::string& folder)
{
    // Written afresh, so that its time is this end's.
    const std::string path = folder + "/" + kCleanEndName;
    std::remove(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SDL_Log("Cannot note the clean end of the run in %s (%s)", folder.c_str(), std::strerror(errno));
        return;
    }
    close(fd);
}

bool AutosaveOwner::keptByProcess(const std::string& folder)
{
    std::lock_guard lock(processOwnersMutex());
    const auto found = processOwners().find(folder);
    return found != processOwners().end() && found->second && found->second->m_kept;
}

std::set<std::string> AutosaveOwner::liveNames(const std::string& folder)
{
    std::set<std::string> live;
    forEachLiveLock(folder, [&](const std::string& name, int fd) {
        live.insert(name);
        for (std::string& claimed : claimedNames(fd))
            live.insert(std::move(claimed));
    });
    return live;
}

bool AutosaveOwner::otherOwnerAlive(const std::string& folder)
{
    std::string own;
    {
        std::lock_guard lock(processOwnersMutex());
        const auto found = processOwners().find(folder);
        if (found != processOwners().end() && found->second)
            own = std::filesystem::path(found->second->lockPath()).filename().string();
    }
    bool alive = false;
    forEachLiveLock(folder, [&](const std::string& name, int) { alive = alive || name != own; });
    return alive;
}

std::vector<std::string> AutosaveOwner::recoverable(const std::string& folder)
{
    const std::set<std::string> live = liveNames(folder);
    std::vector<std::string> names;
    futils::getDirectoryList(folder, names, "", true);
    // A writer's temporary is never a design: either a save under way (in this instance or
    // another) or the unreadable remains of one that was killed, which the start-up sweep takes.
    std::erase_if(names, [&](const std::string& name) {
        return isLockFileName(name) || name == kCleanEndName || live.count(name) != 0 || safefile::isTemporaryName(name);
    });
    std::sort(names.begin(), names.end());
    return names;
}

bool AutosaveOwner::discardRecoverable(const std::string& folder)
{
    const std::set<std::string> live = liveNames(folder);
    bool removedAll = true;
    std::error_code error;
    std::vector<std::filesystem::path> doomed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // A temporary goes only when no writer holds it: another instance may be writing it now.
        if (live.count(name) == 0 && !safefile::isTemporaryName(name))
            doomed.push_back(entry.path());
    }
    if (error)
        return false;
    safefile::removeStaleTemporariesUnder(folder);
    for (const auto& path : doomed) {
        std::error_code removeError;
        std::filesystem::remove_all(path, removeError);
        if (removeError)
            removedAll = false;
    }
    return removedAll;
}
