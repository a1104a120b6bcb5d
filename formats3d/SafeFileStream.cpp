#include "formats3d/SafeFileStream.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

namespace {

std::string randomSuffix()
{
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device source;
    std::string out;
    for (int i = 0; i < 8; ++i)
        out += digits[source() % 36];
    return out;
}

// A symbolic link is followed, so the file it names is replaced and the link stays a link.
std::string resolvedTarget(const std::string& target)
{
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return target;
    std::unique_ptr<char, decltype(&std::free)> real { realpath(target.c_str(), nullptr), &std::free };
    return real ? std::string(real.get()) : target;
}

}  // namespace

SafeFileStream::SafeFileStream(const std::string& target) : m_target(resolvedTarget(target))
{
    const size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    struct stat existing {};
    const bool replacing = stat(m_target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) {
        SDL_Log("Cannot save over the folder %s", m_target.c_str());
        return;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string candidate = folder + "." + name + ".tmp-" + randomSuffix();
        // Created exclusively, so no other file or link is ever opened in its place.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            SDL_Log("Cannot create a file beside %s: %s", m_target.c_str(), std::strerror(errno));
            return;
        }
        if (replacing)
            fchmod(fd, existing.st_mode & 07777);
        ::close(fd);
        m_temporary = candidate;
        break;
    }
    if (m_temporary.empty())
        return;
    m_stream.open(m_temporary, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!m_stream.is_open())
        discard();
}

SafeFileStream::~SafeFileStream()
{
    discard();
}

void SafeFileStream::discard()
{
    if (m_stream.is_open())
        m_stream.close();
    if (!m_temporary.empty())
        std::remove(m_temporary.c_str());
    m_temporary.clear();
}

bool SafeFileStream::commit()
{
    if (!m_stream.is_open())
        return false;
    m_stream.flush();
    bool ok = m_stream.good();
    m_stream.close();
    ok = ok && !m_stream.fail();
    if (ok) {
        const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (ok && std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        SDL_Log("Cannot replace %s: %s", m_target.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        SDL_Log("Saving %s failed; the previous file is unchanged", m_target.c_str());
        discard();
        return false;
    }
    m_temporary.clear();
    return true;
}
