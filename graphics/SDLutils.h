#pragma once

#include <string>
#include <vector>

// Text readers of float lists.
namespace SDLutils {

// The whole file; on failure "'<path>' not found" in error and an empty result.
std::string loadString(std::string path, std::string& error);
// The numbers of a line, white-space separated, up to the first item that is not a number.
std::vector<float> readFloatString(std::string line);
// One list of floats per line of the file, in order (an empty line gives an empty list).
std::vector<std::vector<float>> loadContours(std::string path, std::string& error);

}  // namespace SDLutils
