#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {
class MappedFile;
}

// The reading of a mesh's arrays, shared by the reader's files.
namespace y3d {

// Where the stored bytes of a stream lie when the whole stream is in memory (a mapped file): read
// from there, an array needs neither the stream nor the thread that walks it.
struct StoredBytes {
    const char* data = nullptr;  // the byte at the stream's position
    size_t size = 0;             // bytes from there to the end of the stream
    bool scrambled = false;
    uint64_t distance = 0;  // how far data lies from the start of the scrambled stretch
    // The mapped file whose bytes data points into: copied out of the file with its readAt rather
    // than touched through the mapping. Null when the bytes are only in memory.
    const platform::MappedFile* file = nullptr;
};

// The arrays of one mesh whose bytes are in memory, read once the mesh's blocks have been walked:
// each array is read on a thread of its own when together they are large, so that the arrays of
// a big mesh are descrambled, widened and checked side by side. Reads of a stream run at once.
class ArrayReads {
public:
    // A read of `bytes` stored bytes, run by run() after those added before it, or beside them.
    void add(size_t bytes, std::function<void()> read);
    // Runs every read added and returns when all have ended; an exception one of them threw is
    // thrown again here, after all have stopped.
    void run();

    // Arrays of fewer stored bytes are read from the stream as the walk meets them.
    static constexpr size_t kPlacedBytes = size_t(64) << 10;
    // Below this many stored bytes together, the reads run one after another on the calling
    // thread: starting threads would cost more than they save.
    static constexpr size_t kSideBySideBytes = size_t(4) << 20;

private:
    struct Read {
        size_t bytes;
        std::function<void()> read;
    };
    std::vector<Read> m_reads;
    size_t m_bytes = 0;
};

}  // namespace y3d
