#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The bytes of a whole file, read-only, straight from the page cache: mapping a large model file
// costs neither a copy nor the page faults of a fresh buffer. Files that cannot be mapped (pipes,
// special files) are read into memory instead, so every readable file can be opened.
//
// A reader that only walks parts of the file and copies large stretches of it into memory of its
// own opens it without mapping every page ahead and copies those stretches with readAt: the
// kernel's copy out of the page cache does not pay for the first touch of each mapped page,
// which on some machines (virtual ones above all) costs several times the copy itself.
//
// The mapping shows the file as it is on disk: a file cut short by another program while it is
// mapped ends the process with SIGBUS when the lost pages are read. Model files are not written
// while they are imported.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file cannot be opened or read; std::bad_alloc when a file that has to be
    // read into memory does not fit. `mapAhead`: every page is mapped at once, for readers that
    // go through the whole file; without it pages are mapped as they are first touched.
    bool open(const std::string& path, bool mapAhead = true);
    void close();

    std::string_view bytes() const { return { m_data, m_size }; }

    // Copies up to count bytes from offset into target; how many it copied, fewer only where the
    // file ends or cannot be read. The same bytes as bytes() holds there.
    std::size_t readAt(std::uint64_t offset, char* target, std::size_t count) const;

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
    int m_fd = -1;  // the mapped file, kept open for readAt
    std::string m_copy;
};

}  // namespace platform

namespace platform {

// Asks for large pages behind fresh memory that is about to be filled in one go (the arrays of a
// mesh read from a file): one fault per 2 MiB instead of one per 4 KiB. Only advice; memory
// that cannot have them keeps small pages.
void preferLargePages(void* data, std::size_t bytes);

// How many bytes to allocate for `bytes` of fresh memory that is to be filled at once and lie on
// large pages from its first byte to its last: a block of 2 MiB or more is asked for at a size the
// C library gives a mapping of its own, in whole large pages and starting on one, where a block
// carved out of the heap starts and ends part-way through a large page, and those parts (up to
// 4 MiB of each array) stay in small pages, whose first touches cost several times the copy into
// them on virtual machines. The block may be larger than asked: its addresses beyond `bytes` are
// never touched and hold no memory. Smaller blocks are allocated as they are.
std::size_t largePagesBlockBytes(std::size_t bytes);

// preferLargePages for the first `bytes` of a block just allocated at largePagesBlockBytes, the
// large page where the block starts included: the allocator wrote its own record of the block
// there in a small page, which is swapped for a fresh large page with the record written back, or
// gathered into a large page when the block's first `keptBytes` already hold values to keep.
// Blocks that did not get a mapping of their own keep what preferLargePages gives them.
void preferLargePagesWhole(void* data, std::size_t bytes, std::size_t keptBytes = 0);

}  // namespace platform
