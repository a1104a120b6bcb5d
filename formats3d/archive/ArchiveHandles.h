#pragma once

#include <archive.h>

#include <memory>
#include <string>

// Owning handles of libarchive readers and writers, closed and freed when they go, and the text
// of an archive's last error; shared by every reader and writer of zip packages.
namespace ziparchive {

struct ReaderFree {
    void operator()(archive* a) const
    {
        archive_read_close(a);
        archive_read_free(a);
    }
};
struct WriterFree {
    void operator()(archive* a) const
    {
        archive_write_close(a);
        archive_write_free(a);
    }
};
using ReaderHandle = std::unique_ptr<archive, ReaderFree>;
using WriterHandle = std::unique_ptr<archive, WriterFree>;

inline std::string errorText(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? text : "unknown archive error";
}

}  // namespace ziparchive
