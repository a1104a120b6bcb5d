/*
 * Replaces a file by filling a locked temporary beside it and renaming that over the target. The
 * constructor resolves links and opens, write() adds bytes, and commit() syncs, closes and
 * renames. The first error stays in m_error and makes later writes and the commit fail; discard()
 * then clears up. The lock held through the descriptor lets the sweeps tell a live writer's
 * temporary from an abandoned one.
 */
#include "core/SafeFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL_log.h>

namespace {

std::string randomSuffix()
{
    unsigned char bytes[6] {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Fallback without kernel randomness: the process id and a counter vary the name.
        // Uniqueness does not rest on this, since O_EXCL refuses a name already taken.
        static unsigned counter = 0;
        unsigned value = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(value);
            value = value * 1103515245u + 12345u;
        }
    }
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (unsigned char b : bytes)
        out += digits[b % 36];
    return out;
}

constexpr const char* kTemporaryMark = ".tmp-";
constexpr std::size_t kSuffixLength = 6;
// A writer locks its temporary right after creating it; an empty one younger than this may be
// caught in between and is left for a later sweep.
constexpr std::time_t kFreshSeconds = 10;

std::string folderOf(const std::string& path)
{
    // The slash stays, so folder + name gives the path back: "a/b.txt" gives "a/", and a bare
    // "b.txt" gives an empty folder.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes path when it is a temporary that no live writer holds: nobody holds its lock, which
// the kernel drops when a writer dies however it dies.
bool removeWhenStale(const std::string& path)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a pipe
    // that happens to have such a name.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    // The age counts only for an empty file: one changed 3 seconds ago stays, one changed 10
    // seconds ago goes. A file with content needs only a free lock.
    bool stale = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0
        && !(info.st_size == 0 && std::time(nullptr) - info.st_mtime < kFreshSeconds);
    // Unlinked before the close, while this process still holds the lock.
    bool removed = stale && ::unlink(path.c_str()) == 0;
    ::close(fd);
    if (removed)
        SDL_Log("Removed %s, left by a save that did not finish", path.c_str());
    return removed;
}

template <typename Visit>
void eachEntry(const std::string& folder, Visit visit)
{
    struct DirCloser {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    // An empty folder is the working directory, which matches folderOf() for a bare name. A folder
    // that cannot be opened counts as having no entries.
    std::unique_ptr<DIR, DirCloser> dir { ::opendir(folder.empty() ? "." : folder.c_str()) };
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            visit(name, entry->d_type);
    }
}

}  // namespace

namespace safefile {

bool isTemporaryName(const std::string& name, const std::string& targetName)
{
    std::string mark = kTemporaryMark;
    // The shortest match has 13 characters: a dot, one of the target's name, 5 of the mark and 6
    // of the suffix, as in ".a.tmp-0a1b2c". The check also keeps the subtractions below from
    // wrapping around.
    if (name.size() < 1 + mark.size() + kSuffixLength + 1 || name[0] != '.')
        return false;
    std::size_t suffixAt = name.size() - kSuffixLength;
    if (name.compare(suffixAt - mark.size(), mark.size(), mark) != 0)
        return false;
    for (std::size_t i = suffixAt; i < name.size(); ++i) {
        char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    // The whole name is compared, so a sweep for "b" does not take the temporaries of "a.b".
    return targetName.empty() || name == "." + targetName + mark + name.substr(suffixAt);
}

int removeStaleTemporaries(const std::string& target)
{
    std::string folder = folderOf(target);
    std::string name = nameOf(target);
    int removed = 0;
    eachEntry(folder, [&](const std::string& entry, unsigned char) {
        if (isTemporaryName(entry, name) && removeWhenStale(folder + entry))
            ++removed;
    });
    return removed;
}

int removeStaleTemporariesUnder(const std::string& folder)
{
    // An empty name has no last character to look at, and adding the slash would make it the root
    // of the file system.
    if (folder.empty())
        return 0;
    std::string base = folder.back() == '/' ? folder : folder + "/";
    int removed = 0;
    eachEntry(base, [&](const std::string& entry, unsigned char type) {
        std::string path = base + entry;
        struct stat info {};
        // Some file systems report no entry type, so lstat decides there. Links to folders are not
        // entered either way, which keeps the sweep inside the tree and out of loops.
        bool isFolder = type == DT_DIR
            || (type == DT_UNKNOWN && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
        if (isFolder)
            removed += removeStaleTemporariesUnder(path);
        else if (isTemporaryName(entry) && removeWhenStale(path))
            ++removed;
    });
    return removed;
}

std::string resolvedTarget(const std::string& target)
{
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return target;
    std::unique_ptr<char, decltype(&std::free)> real { realpath(target.c_str(), nullptr), &std::free };
    return real ? std::string(real.get()) : target;
}

int createTemporaryBeside(const std::string& target, int openFlags, std::string& temporaryPath)
{
    struct stat existing {};
    bool exists = stat(target.c_str(), &existing) == 0;
    // A file its owner made read-only is not replaced, whoever saves: the permission bits are
    // looked at as well, since the superuser passes every access check.
    if (exists && S_ISREG(existing.st_mode)
        && ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        SDL_Log("%s is read-only: it is not replaced", target.c_str());
        errno = EACCES;
        return -1;
    }
    removeStaleTemporaries(target);
    std::string folder = folderOf(target);
    std::string name = nameOf(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string candidate = folder + "." + name + ".tmp-" + randomSuffix();
        // 0666 with the umask applied, as a plain new file would get.
        int fd = ::open(candidate.c_str(), openFlags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // A taken name only calls for another draw; another error ends the attempts with errno
            // as open left it.
            if (errno == EEXIST)
                continue;
            return -1;
        }
        flock(fd, LOCK_EX | LOCK_NB);
        // fchmod ignores the umask, which open applies to its mode: under umask 022, an old 0664
        // would otherwise come out as 0644.
        if (exists)
            fchmod(fd, existing.st_mode & 07777);
        temporaryPath = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace safefile

SafeFileWriter::SafeFileWriter(const std::string& target, Access access, Durability durability)
    : m_target(safefile::resolvedTarget(target)), m_access(access), m_durability(durability)
{
    open();
}

SafeFileWriter::~SafeFileWriter()
{
    discard();
}

void SafeFileWriter::open()
{
    struct stat existing {};
    bool exists = stat(m_target.c_str(), &existing) == 0;
    // A device or pipe is written in place, because a rename would put a plain file where it
    // stood. m_temporary then stays empty, which makes commit() skip the sync and the rename and
    // discard() unlink nothing.
    if (exists && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) {
            m_error = EISDIR;
            return;
        }
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        m_error = m_fd < 0 ? errno : 0;
        return;
    }
    m_fd = safefile::createTemporaryBeside(m_target, O_WRONLY, m_temporary);
    if (m_fd < 0) {
        m_error = errno;
        m_temporary.clear();
        return;
    }
    // Before a byte is written: nobody else ever reads a private file's content.
    if (m_access == Access::Private && ::fchmod(m_fd, 0600) != 0) {
        m_error = errno;
        discard();
    }
}

bool SafeFileWriter::write(const void* data, size_t length)
{
    if (!ok())
        return false;
    const auto* p = static_cast<const char*>(data);
    // A write may take fewer bytes than asked: if 60 of 100 go out, p moves on by 60 and 40
    // remain. An interrupted call is repeated, and a result of zero becomes EIO so that the loop
    // cannot spin.
    while (length > 0) {
        ssize_t written = ::write(m_fd, p, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_error = written < 0 ? errno : EIO;
            return false;
        }
        p += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (!ok()) {
        discard();
        return false;
    }
    // The sync must come before the rename, or a power cut could leave the target's name on
    // content that never reached the disk.
    if (!m_temporary.empty() && m_durability == Durability::Synced && fsync(m_fd) != 0)
        m_error = errno;
    // Cleared before the close, so discard() cannot close the same number again after another
    // thread has been given it.
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && m_error == 0)
        m_error = errno;
    // Within one folder the rename is atomic: a reader opens either the old file or the complete
    // new one.
    if (m_error == 0 && !m_temporary.empty() && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        m_error = errno;
    if (m_error != 0) {
        discard();
        return false;
    }
    // The temporary name no longer exists, so the destructor must find nothing to unlink.
    m_temporary.clear();
    return true;
}

void SafeFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}
