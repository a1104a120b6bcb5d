#pragma once

#include <string>
#include <vector>

// The window that offers the autosaves of a run that did not end normally, as the main screen
// reaches it: the window belongs to a folder after the shell, which the main screen creates by
// its registered class name and fills at start-up through this.
class IRecoveredDocumentsWindow {
public:
    virtual ~IRecoveredDocumentsWindow() = default;

    // Replaces the items with one per autosave file name (plain names, no folder), in the order
    // given.
    virtual void setup(std::vector<std::string>& fileNames) = 0;
};
