#pragma once

#include <memory>
#include <string>

class IDataFolderProvider;

// Copies G-code files into the main screen's "temp gcode files" folder. Main thread only.
class GCODEFileCopier {
public:
    static std::shared_ptr<GCODEFileCopier> getInstance();

    // The screen must outlive every later copy; null forgets it.
    void setDesignScreen(const IDataFolderProvider* screen) { m_screen = screen; }

    // Copies `source` (left in place) into the temporary G-code folder under its own file name
    // (the part after the last '/' or '\'). Returns the copy's path, or "" when there is no
    // screen, the name is not a plain file name, or the copy failed.
    std::string moveGCODEFileToTemporaryFolder(std::string source);

private:
    static std::shared_ptr<GCODEFileCopier> instance;
    const IDataFolderProvider* m_screen = nullptr;
};
