/*
 * Reads one member of a zip into memory, or builds a new zip in a temporary file that replaces the
 * target at the end. Writing runs through one sticky error: the first failure drops the handle,
 * descriptor and temporary file, and later calls then return false. Each member is begun, given
 * its data and ended before the next, and the commit comes last.
 */
#include "formats3d/archive/ZipArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/SafeFileWriter.h"
#include "formats3d/archive/ArchiveHandles.h"

namespace ziparchive {

bool readMember(const std::string& archivePath, const std::function<bool(const std::string&)>& wanted,
                std::vector<char>& bytes, uint64_t maxBytes, std::string& error)
{
    ReaderHandle reader { archive_read_new() };
    if (!reader) {
        error = "no memory";
        return false;
    }
    archive_read_support_format_zip(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 10240) != ARCHIVE_OK) {
        error = errorText(reader.get());
        return false;
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // A warning still leaves a usable entry, so the search goes on; any other status ends the loop
    // and is sorted out after it.
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK
           || status == ARCHIVE_WARN) {
        const char* name = archive_entry_pathname_utf8(entry);
        // Skipping needs no read of the member's data, since libarchive passes over what is left
        // when the next header is asked for.
        if (!name || archive_entry_filetype(entry) != AE_IFREG || !wanted(name))
            continue;
        bytes.clear();
        // The limit is tested before a piece is appended: with maxBytes 20000 a first piece of
        // 16384 is kept, and a second would make 32768 and is refused.
        char buffer[16384];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
            // Zero marks the member's end, so an empty member succeeds with `bytes` empty.
            if (got == 0)
                return true;
            if (got < 0) {
                error = errorText(reader.get());
                return false;
            }
            // Counted as inflated: a small package must not fill the memory.
            if (bytes.size() + size_t(got) > maxBytes) {
                error = "member inflates beyond its limit";
                bytes.clear();
                return false;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
    }
    error = status == ARCHIVE_EOF ? "member not found" : errorText(reader.get());
    return false;
}

Writer::Writer(const std::string& archivePath) : m_target(archivePath)
{
    m_fd = safefile::createTemporaryBeside(archivePath, O_WRONLY | O_CLOEXEC, m_temporary);
    if (m_fd < 0) {
        m_error = std::strerror(errno);
        return;
    }
    m_archive = archive_write_new();
    if (!m_archive || archive_write_set_format_zip(m_archive) != ARCHIVE_OK
        || archive_write_zip_set_compression_deflate(m_archive) != ARCHIVE_OK
        || archive_write_open_fd(m_archive, m_fd) != ARCHIVE_OK)
        fail(m_archive ? errorText(m_archive) : "no memory");
}

Writer::~Writer()
{
    discard();
}

void Writer::discard()
{
    // The archive goes before the descriptor closes, so nothing flushes into a reused one.
    if (m_archive)
        archive_write_free(m_archive);
    m_archive = nullptr;
    // An open descriptor means the temporary file is still this writer's to remove; after a commit
    // it is -1, so the destructor leaves the finished archive alone.
    if (m_fd >= 0) {
        ::close(m_fd);
        std::remove(m_temporary.c_str());
    }
    m_fd = -1;
}

bool Writer::fail(const std::string& why)
{
    // The first message is kept because it names the cause.
    if (m_error.empty())
        m_error = why;
    discard();
    return false;
}

bool Writer::beginMember(const std::string& name, int64_t size, int64_t modified)
{
    if (!ok())
        return false;
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry { archive_entry_new(), &archive_entry_free };
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_size(entry.get(), size);
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), modified, 0);
    // libarchive's warnings are negative too, so even a warning here abandons the archive.
    if (archive_write_header(m_archive, entry.get()) < ARCHIVE_OK)
        return fail(name + ": " + errorText(m_archive));
    return true;
}

bool Writer::data(const char* bytes, size_t count)
{
    if (!ok())
        return false;
    if (count > 0 && archive_write_data(m_archive, bytes, count) < 0)
        return fail(errorText(m_archive));
    return true;
}

bool Writer::endMember()
{
    if (!ok())
        return false;
    if (archive_write_finish_entry(m_archive) < ARCHIVE_OK)
        return fail(errorText(m_archive));
    return true;
}

bool Writer::commit()
{
    if (!ok())
        return false;
    // Closing writes the zip's central directory, so it must succeed before the file is synced and
    // renamed.
    if (archive_write_close(m_archive) != ARCHIVE_OK)
        return fail(errorText(m_archive));
    archive_write_free(m_archive);
    m_archive = nullptr;
    const bool synced = ::fsync(m_fd) == 0;
    // Closed even when the sync failed, so the descriptor never leaks.
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    // The rename runs only after sync and close succeeded, so a failure up to there leaves the old
    // target untouched.
    if (!synced || !closed || std::rename(m_temporary.c_str(), safefile::resolvedTarget(m_target).c_str()) != 0) {
        m_error = std::strerror(errno);
        // With m_fd already -1, discard() would skip this removal.
        std::remove(m_temporary.c_str());
        return false;
    }
    return true;
}

bool writeArchive(const std::string& archivePath, const std::vector<Member>& members, std::string& error)
{
    Writer writer(archivePath);
    for (const Member& m : members)
        if (!writer.beginMember(m.name, int64_t(m.bytes.size())) || !writer.data(m.bytes.data(), m.bytes.size())
            || !writer.endMember())
            break;
    // After a break the writer holds an error, so commit() returns false without touching the
    // target.
    if (writer.commit())
        return true;
    error = writer.error();
    return false;
}

}  // namespace ziparchive
