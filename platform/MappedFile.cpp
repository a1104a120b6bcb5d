#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool readAll(int fd, std::string& out)
{
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(chunk, size_t(got));
    }
}

}  // namespace

bool MappedFile::open(const std::string& path, bool mapAhead)
{
    close();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return false;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
        return false;
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        const size_t size = size_t(status.st_size);
        // Populated up front for readers that go through the whole file at once: one call that
        // maps every cached page is far cheaper than a fault per page.
        void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (mapAhead ? MAP_POPULATE : 0), file.get(), 0);
        if (data != MAP_FAILED) {
            ::madvise(data, size, mapAhead ? MADV_SEQUENTIAL : MADV_NORMAL);
            m_data = static_cast<const char*>(data);
            m_size = size;
            m_mapped = true;
            m_fd = file.release();
            return true;
        }
    }
    if (!readAll(file.get(), m_copy)) {
        close();
        return false;
    }
    m_data = m_copy.data();
    m_size = m_copy.size();
    return true;
}

void MappedFile::close()
{
    if (m_mapped)
        ::munmap(const_cast<char*>(m_data), m_size);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_mapped = false;
    m_data = nullptr;
    m_size = 0;
    m_copy.clear();
    m_copy.shrink_to_fit();
}

std::size_t MappedFile::readAt(std::uint64_t offset, char* target, std::size_t count) const
{
    if (offset >= m_size)
        return 0;
    count = std::min<std::size_t>(count, m_size - static_cast<std::size_t>(offset));
    if (!m_mapped) {
        std::memcpy(target, m_data + offset, count);
        return count;
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, target + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace platform

namespace platform {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// The C library's record of a block it mapped on its own: the block's first byte lies this far
// into the mapping, and the mapping reaches this far past its last byte (64-bit glibc).
constexpr std::size_t kBlockRecordBytes = 16;
constexpr std::size_t kBlockEndBytes = 24;
// Blocks this large always get a mapping of their own (glibc's largest threshold for mapping a
// block on its own is 32 MiB); smaller ones may be carved out of the heap.
constexpr std::size_t kAlwaysMappedBytes = std::size_t(34) << 20;
// Gathering pages that are there into a large page at once (Linux 6.1); older kernels refuse it.
#ifdef MADV_COLLAPSE
constexpr int kGatherIntoLargePage = MADV_COLLAPSE;
#else
constexpr int kGatherIntoLargePage = 25;
#endif

// The allocator's record of a block is its offset into its mapping (0 here) and its size with
// flags in the low bits; this flag marks a block that is a mapping of its own.
constexpr std::size_t kOwnMappingFlag = 2;
constexpr std::size_t kRecordFlags = 7;

// Puts the large page at begin, where a block that is a mapping of its own starts, on a large page
// of fresh memory, with the allocator's record written back: the record was written before the
// block could be advised onto large pages, so that page was faulted in a small one. Replacing it
// costs a fraction of gathering it into a large page, which copies it into a large page cleared
// for it and stops every processor to drop the old one. Only for a block none of whose values
// have been written: the rest of that large page is given back empty. False, having changed
// nothing, when the block is not a mapping of its own or its mapping cannot be replaced.
bool freshFirstLargePage(std::uintptr_t begin, std::uintptr_t end)
{
    std::size_t record[2];
    std::memcpy(record, reinterpret_cast<const void*>(begin), sizeof record);
    const std::size_t mappingBytes = record[1] & ~kRecordFlags;
    if (record[0] != 0 || !(record[1] & kOwnMappingFlag) || mappingBytes < end - begin)
        return false;
    // One call that swaps the pages in place: no other thread's mapping can come between.
    void* const page = reinterpret_cast<void*>(begin);
    if (::mmap(page, kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != page)
        return false;
    ::madvise(page, end - begin, MADV_HUGEPAGE);
    // Written back once the page may be a large one: its first touch faults it in whole.
    std::memcpy(page, record, sizeof record);
    return true;
}

}  // namespace

void preferLargePages(void* data, std::size_t bytes)
{
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::size_t largePagesBlockBytes(std::size_t bytes)
{
    if (bytes < kLargePage || bytes > SIZE_MAX / 2)
        return bytes;
    // A mapping of a whole number of large pages starts on a large page (Linux places them so).
    const std::size_t mapping = (bytes + kBlockEndBytes + kLargePage - 1) & ~(kLargePage - 1);
    return std::max(mapping, kAlwaysMappedBytes) - kBlockEndBytes;
}

void preferLargePagesWhole(void* data, std::size_t bytes, std::size_t keptBytes)
{
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    if (bytes < kLargePage || (at - kBlockRecordBytes) % kLargePage != 0) {
        preferLargePages(data, bytes);
        return;
    }
    const std::uintptr_t begin = at - kBlockRecordBytes;
    const std::uintptr_t end = (at + bytes + kLargePage - 1) & ~(kLargePage - 1);
    if (keptBytes == 0 && freshFirstLargePage(begin, end))
        return;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // Only a hastening: kernels without it leave the first large page in small pages.
    ::madvise(reinterpret_cast<void*>(begin), kLargePage, kGatherIntoLargePage);
}

}  // namespace platform
