#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The bytes of a whole file, read-only, straight from the page cache: mapping a large model file
// costs neither a copy nor the page faults of a fresh buffer. Files that cannot be mapped (pipes,
// special files) are read into memory instead, so every readable file can be opened.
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
    // read into memory does not fit.
    bool open(const std::string& path);
    void close();

    std::string_view bytes() const { return { m_data, m_size }; }

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
    std::string m_copy;
};

}  // namespace platform

namespace platform {

// Asks for large pages behind fresh memory that is about to be filled in one go (the arrays of a
// mesh read from a file): one fault per 2 MiB instead of one per 4 KiB. Only advice; memory
// that cannot have them keeps small pages.
void preferLargePages(void* data, std::size_t bytes);

}  // namespace platform
