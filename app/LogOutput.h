#pragma once

#include <string>

// Sends SDL's log to "log.txt" in a folder: one line per message, the message text only.
namespace logoutput {

// Opens "<folder>/log.txt" and installs the log writer, once per run: a second call changes
// nothing. The file is emptied unless another copy of the application still writes it; then
// this copy's lines follow that copy's. When the file cannot be opened the log stays where it was. True when the log
// goes to the file.
bool redirectToFile(const std::string& folder);
// Restores SDL's own output and closes the file.
void restore();

}  // namespace logoutput
