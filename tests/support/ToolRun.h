#pragma once

// Runs an outside tool (admesh, assimp, rsvg-convert, the slicing engine) and hands back what it
// printed: the one way tests start the independent checkers.
#include <string>
#include <vector>

namespace t3dtest {

// Everything the tool printed, standard output and error together; empty when it could not be
// started. The first word is the program, the others its arguments, each passed unchanged.
std::string runTool(const std::vector<std::string>& words);

}  // namespace t3dtest
