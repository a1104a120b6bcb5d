/*
 * Writes to a temporary file beside the target and renames it into place on commit. A constructor
 * that fails leaves the stream closed, and commit then returns false. The destructor runs discard,
 * so whatever was not committed is removed.
 */
#include "formats3d/SafeFileStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include "core/SafeFileWriter.h"

SafeFileStream::SafeFileStream(const std::string& target) : m_target(safefile::resolvedTarget(target))
{
    struct stat existing {};
    if (stat(m_target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        SDL_Log("Cannot save over the folder %s", m_target.c_str());
        return;
    }
    const int fd = safefile::createTemporaryBeside(m_target, O_RDWR, m_temporary);
    if (fd < 0) {
        SDL_Log("Cannot create a file beside %s: %s", m_target.c_str(), std::strerror(errno));
        m_temporary.clear();
        return;
    }
    m_lockFd = fd;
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
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

bool SafeFileStream::commit()
{
    if (!m_stream.is_open())
        return false;
    m_stream.flush();
    bool ok = m_stream.good();
    m_stream.close();
    // A failed close sets the stream's failbit, so it is checked before the file may be renamed.
    ok = ok && !m_stream.fail();
    if (ok) {
        // The stream gives no descriptor to sync, so the closed file is reopened by name. Syncing
        // comes before the rename so that the target never names data still waiting to be written.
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
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // remove.
    m_temporary.clear();
    ::close(m_lockFd);
    m_lockFd = -1;
    return true;
}
