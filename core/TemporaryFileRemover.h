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
    // Deletes everything inside each folder and keeps the folders; a failing folder does not
    // stop the others.
    void removeTemporaryFiles();

    const std::vector<std::string>& getDirectories() const { return m_folders; }

private:
    static std::shared_ptr<TemporaryFileRemover> instance;
    std::vector<std::string> m_folders;
};
