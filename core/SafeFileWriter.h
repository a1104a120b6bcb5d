#pragma once

#include <cstddef>
#include <string>

namespace safefile {

// The file a save to target really replaces: a symbolic link is followed, so the file it names
// is replaced and the link stays a link.
std::string resolvedTarget(const std::string& target);

// Creates a new, uniquely named file beside target (".<name>.tmp-<random>") exclusively, so no
// other file or link is ever opened in its place, with the target's permissions when it
// exists. Returns the open descriptor and sets temporaryPath, or -1 with errno set.
// The descriptor holds a lock on the file for as long as it stays open: that tells a live
// writer's temporary from one a killed writer left, which this call removes beside the
// target first. A read-only target (no write permission) is never replaced: -1 with EACCES.
int createTemporaryBeside(const std::string& target, int openFlags, std::string& temporaryPath);

// Whether name is the name of a writer's temporary file, for any target or (when given) for
// the file targetName.
bool isTemporaryName(const std::string& name, const std::string& targetName = std::string());

// Removes the temporaries that writers killed mid-way left beside target; a temporary whose
// writer still holds it open stays. Returns how many were removed.
int removeStaleTemporaries(const std::string& target);

// The same for every temporary in folder and the folders below it (the start-up sweep of
// the application's own data folders).
int removeStaleTemporariesUnder(const std::string& folder);

}  // namespace safefile

// Writes a file so that a crash, a full disk or a failing write never leaves the old content
// truncated: the bytes go to a new file in the same folder, which is flushed, synced, closed
// and renamed over the target only when every step succeeded. Targets that are not regular
// files (devices, pipes) are written in place. Dropping the writer without commit() leaves the
// target untouched and removes the temporary file.
class SafeFileWriter {
public:
    // Private files (secrets, account and usage data) are readable by the user alone, whatever
    // the umask or the old file's permissions; others get the old file's, or the umask's.
    enum class Access { Default, Private };
    // A synced file is on the disk before it replaces the target. A scratch file (a slicing
    // engine's input, which this run writes and reads and no later run trusts) is replaced whole
    // all the same, but not waited on to reach the disk: that wait held up the engine's start by
    // milliseconds, and by far more on a busy disk, for a file a power cut makes moot anyway.
    enum class Durability { Synced, Scratch };
    explicit SafeFileWriter(const std::string& target, Access access = Access::Default,
                            Durability durability = Durability::Synced);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool ok() const { return m_fd >= 0 && m_error == 0; }
    int error() const { return m_error; }

    bool write(const void* data, size_t length);
    // Makes the written bytes the target's content; true only when all of it reached the file.
    bool commit();

private:
    void open();
    void discard();

    std::string m_target;
    Access m_access { Access::Default };
    Durability m_durability { Durability::Synced };
    std::string m_temporary;  // empty when writing in place
    int m_fd = -1;
    int m_error = 0;
};
