#pragma once

#include <string>

// Where the user's standard folders are on Linux (XDG base directories and user-dirs).
// Every result is an absolute path without a trailing '/', or the empty string when the
// home folder is unknown. Nothing here creates a folder.
namespace platform {

// $HOME when it is set and absolute (so tests and sandboxes can move it), else the password
// database entry of the current user.
std::string homeFolder();

// $XDG_CONFIG_HOME, else ~/.config: where per-user preferences live.
std::string configFolder();

// $XDG_DATA_HOME, else ~/.local/share: the application-support folder.
std::string dataFolder();

// XDG_DOCUMENTS_DIR from user-dirs.dirs (or the environment), else ~/Documents.
std::string documentsFolder();

// ~/.local/share/fonts (below $XDG_DATA_HOME when set): the fonts folder fontconfig scans
// for the user.
std::string userFontsFolder();

}  // namespace platform
