#pragma once

#include <memory>
#include <string>
#include <vector>

// Remembers the folders that hold scratch data (temporary G-code, autosaves) and empties them
// at a normal exit. An abnormal end leaves them as they are, so autosaves can be recovered.
// Main thread only.
class TemporaryFileRemover {
public:
    static std::shared_ptr<TemporaryFileRemover> getInstance();

    // Exact duplicates are kept once; no normalisation ("a" and "a/" are two entries).
    void addTemporaryFileDirectory(std::string folder);
    // A single file removed at a normal exit, leaving its folder and the other files in it (this
    // run's autosaves beside the recoverable ones of an earlier run). Kept once.
    void addTemporaryFile(std::string path);
    // Takes a file off the list, for one that was removed or renamed meanwhile.
    void forgetTemporaryFile(const std::string& path);
    // Deletes everything inside each folder and keeps the folders, then each listed file; a
    // failing entry does not stop the others.
    void removeTemporaryFiles();

    const std::vector<std::string>& getDirectories() const { return m_folders; }
    const std::vector<std::string>& getFiles() const { return m_files; }

private:
    static std::shared_ptr<TemporaryFileRemover> instance;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_files;
};
