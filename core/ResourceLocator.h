#pragma once

#include <functional>
#include <string>

// Where every part of the program finds its resource files: the UI description files and images,
// the gizmo shapes, the slicing engine and its profiles, the printer agent, the predefined
// printers. Start-up sets the folder once (the UI engine does it when it starts); until then the
// folder named "resources" beside the running program is used. Callers on any thread may resolve
// names while the main thread sets the folder.
namespace resources {

using Lookup = std::function<std::string(const std::string& relative)>;

// The folder names resolve in; an empty folder restores the default.
void setResourceFolder(const std::string& folder);
// A lookup of its own in place of the folder (tests, a packaged layout); an empty one removes it.
void setResourceLookup(Lookup lookup);

// The folder set, or the default "resources" beside the running program.
std::string resourceFolder();
// The folder the running program lives in, ending in a separator; empty when it is unknown.
std::string programFolder();

// The resource path of a relative name: the installed lookup's answer, or the name in the folder.
std::string getFullPath(const std::string& relative);

// base joined with relative: relative alone when base is empty, relative is absolute ("/" or
// "\" first) or names a drive (holds ":"); no separator added when base already ends in one.
std::string combinePath(const std::string& base, const std::string& relative);

}  // namespace resources
