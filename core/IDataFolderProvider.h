#pragma once

#include <string>

// What the core needs of the main screen: its per-user data folder (no trailing '/'), which
// holds the "temp gcode files" and "autosaves" folders. The main screen implements it, so the
// core does not depend on the application shell.
class IDataFolderProvider {
public:
    virtual std::string getDataFolder() const = 0;

protected:
    ~IDataFolderProvider() = default;
};
