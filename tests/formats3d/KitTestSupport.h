#pragma once

#include <sys/stat.h>

#include <string>

// Shared by the model-kit tests.
namespace kittest {

// The PNG signature: enough of a thumbnail for packing and unpacking.
inline const std::string kPng = "\x89PNG\r\n\x1a\n";

// True when anything, a dangling link included, is at the path.
inline bool exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace kittest
