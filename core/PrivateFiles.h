#pragma once

#include <cstddef>
#include <string>

// Files that are the user's alone (account and usage data), whatever the umask.
namespace futils {

// Writes a file as the save functions do (through a temporary file renamed into place), readable
// by the user alone; its folder, made when missing, is kept to the user alone too.
bool savePrivateFile(const std::string& path, const char* data, size_t length);
// Makes a folder (and its missing parents) and keeps it to the user alone; false when it
// cannot be had.
bool makePrivateFolder(const std::string& folder);
// Makes the missing folders of the relative file name `name` below `base` (which ends in '/'),
// each readable by the user alone, so that an unpacking writer finds them instead of making them
// with the umask's modes; false when one cannot be made.
bool makePrivateFoldersOf(const std::string& base, const std::string& name);

}  // namespace futils
