#pragma once

#include <string>

// The single-mesh writers (STL, PLY) put their files into "models/" below the working folder,
// named after the mesh. The path for a mesh of that name, with the folder created; empty when
// the name would not stay one file inside the folder (mesh names come from imported files).
std::string modelsFolderPath(const std::string& meshName, const char* extension);
