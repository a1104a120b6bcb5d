#pragma once

#include <streambuf>
#include <string_view>

namespace platform {
class MappedFile;
}

// A read-only, seekable stream buffer over bytes held elsewhere (a mapped file), for readers
// written against streams: a read copies straight out of the bytes, with no buffer or system
// call between, and a reader that can use the bytes where they lie asks for them with bytes().
// The bytes must outlive the buffer; nothing is ever written to them. Over a mapped file the
// buffer also names the file, whose readAt copies large stretches more cheaply than the mapping.
class MemoryStreamBuffer : public std::streambuf {
public:
    explicit MemoryStreamBuffer(std::string_view bytes, const platform::MappedFile* file = nullptr);

    std::string_view bytes() const { return m_bytes; }
    // The file whose whole bytes these are, or null.
    const platform::MappedFile* file() const { return m_file; }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;

private:
    std::string_view m_bytes;
    const platform::MappedFile* m_file;
};
