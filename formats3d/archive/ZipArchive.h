#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct archive;

// Small zip helpers over libarchive for the package formats (3MF): one member read into
// memory, and a whole archive written from members in memory.
namespace ziparchive {

// Reads into `bytes` the first regular member whose name `wanted` accepts. The archive comes
// from outside: the member may inflate to at most `maxBytes`. False, with `error` set, when the
// archive cannot be read, no member matches, or the member is larger than the limit.
bool readMember(const std::string& archivePath, const std::function<bool(const std::string&)>& wanted,
                std::vector<char>& bytes, uint64_t maxBytes, std::string& error);

// A zip being written beside its final path: members are deflated regular files with mode
// 0644; commit() puts the archive in place only when all of it was written, and dropping the
// writer without a commit leaves nothing behind.
class Writer {
public:
    explicit Writer(const std::string& archivePath);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // One member of `size` bytes, given by data() calls that add up to exactly that size.
    bool beginMember(const std::string& name, int64_t size, int64_t modified = 0);
    bool data(const char* bytes, size_t count);
    bool endMember();
    bool commit();

private:
    bool fail(const std::string& why);
    void discard();

    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    ::archive* m_archive = nullptr;
    std::string m_error;
};

struct Member {
    std::string name;
    std::string bytes;
};

// Writes the members, deflated, as regular files with mode 0644, into a zip at `archivePath`,
// replacing it only when the whole archive was written.
bool writeArchive(const std::string& archivePath, const std::vector<Member>& members, std::string& error);

}  // namespace ziparchive
