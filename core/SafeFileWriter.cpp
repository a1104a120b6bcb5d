#include "core/SafeFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string randomSuffix()
{
    unsigned char bytes[6] {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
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

}  // namespace

namespace safefile {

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
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string candidate = folder + "." + name + ".tmp-" + randomSuffix();
        // 0666 with the umask applied, as a plain new file would get.
        int fd = ::open(candidate.c_str(), openFlags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (exists)
            fchmod(fd, existing.st_mode & 07777);
        temporaryPath = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace safefile

SafeFileWriter::SafeFileWriter(const std::string& target) : m_target(safefile::resolvedTarget(target))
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
    }
}

bool SafeFileWriter::write(const void* data, size_t length)
{
    if (!ok())
        return false;
    const auto* p = static_cast<const char*>(data);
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
    if (!m_temporary.empty() && fsync(m_fd) != 0)
        m_error = errno;
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && m_error == 0)
        m_error = errno;
    if (m_error == 0 && !m_temporary.empty() && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        m_error = errno;
    if (m_error != 0) {
        discard();
        return false;
    }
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
