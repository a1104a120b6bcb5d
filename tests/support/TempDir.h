#pragma once

#include <string>
#include <vector>

namespace t3dtest {

// A fresh folder under $TMPDIR (or /tmp), removed with everything inside when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Writes bytes to a file below the folder, creating intermediate folders.
    std::string write(const std::string& name, const std::string& bytes) const;
    static std::string read(const std::string& path);
    // The names in a folder (no "." and ".."), sorted; none when it cannot be read.
    static std::vector<std::string> names(const std::string& folder);

private:
    std::string m_path;
};

// Gives this test program a folder of its own below $TMPDIR and points TMPDIR at it, so that every
// TempDir, stand-in, application and tool the tests start writes below it. The folder goes when
// the program ends, with whatever a late writer (a worker thread, a child) left after its
// TempDir went. Folders of earlier programs that were killed or crashed go at the next start.
void startRunFolder();

}  // namespace t3dtest
