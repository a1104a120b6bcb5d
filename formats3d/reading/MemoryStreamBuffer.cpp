#include "formats3d/reading/MemoryStreamBuffer.h"

MemoryStreamBuffer::MemoryStreamBuffer(std::string_view bytes, const platform::MappedFile* file)
    : m_bytes(bytes)
    , m_file(file)
{
    // The get area takes writable pointers; only putting back a different character would write
    // through them, and the default pbackfail refuses that.
    char* begin = const_cast<char*>(m_bytes.data());
    setg(begin, begin, begin + m_bytes.size());
}

MemoryStreamBuffer::pos_type MemoryStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in) || (which & std::ios_base::out))
        return pos_type(off_type(-1));
    const off_type size = static_cast<off_type>(m_bytes.size());
    const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? off_type(gptr() - eback()) : size;
    // Out of range, or an offset that would overflow the sum: the position stays.
    if ((offset > 0 && base > size - offset) || base + offset < 0)
        return pos_type(off_type(-1));
    const off_type target = base + offset;
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemoryStreamBuffer::pos_type MemoryStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

std::streamsize MemoryStreamBuffer::showmanyc()
{
    const std::streamsize left = egptr() - gptr();
    return left > 0 ? left : -1;
}
