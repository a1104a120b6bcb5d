#pragma once

#include <functional>
#include <string>

// Where the printing service finds its resource files (the slicing engine, its profiles, the
// printer agent, the predefined printers). The UI engine owns the resource folder; it hands
// its own lookup in with setResourceLookup, and until then the folder set here is used.
namespace resources {

using Lookup = std::function<std::string(const std::string& relative)>;

void setResourceLookup(Lookup lookup);
void setResourceFolder(const std::string& base);

// The resource path of a relative name, resolved by the installed lookup.
std::string getFullPath(const std::string& relative);

// base joined with relative: relative alone when base is empty, relative is absolute ("/" or
// "\" first) or names a drive (holds ":"); no separator added when base already ends in one.
std::string combinePath(const std::string& base, const std::string& relative);

}  // namespace resources
