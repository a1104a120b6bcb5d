#pragma once

#include <fstream>
#include <string>

// A read/write file stream for saving user data without ever harming the previous file: the
// bytes go to a new file beside the target, which commit() flushes, syncs and renames over the
// target only when every write succeeded. Without a successful commit the temporary file is
// removed and the target is left as it was. Writers that seek back to patch sizes, or read what
// they wrote, work on it as on any fstream.
class SafeFileStream {
public:
    explicit SafeFileStream(const std::string& target);
    ~SafeFileStream();
    SafeFileStream(const SafeFileStream&) = delete;
    SafeFileStream& operator=(const SafeFileStream&) = delete;

    bool isOpen() const { return m_stream.is_open(); }
    std::iostream& stream() { return m_stream; }

    // True only when all the bytes reached the disk and replaced the target.
    bool commit();

private:
    void discard();

    std::string m_target;
    std::string m_temporary;
    std::fstream m_stream;
    // Kept open while the stream writes: it holds the lock that marks the temporary as live.
    int m_lockFd = -1;
};
