#pragma once

#include <cstdint>

class SR3Dmesh;

// Writing one mesh as an STL file, exactly as stored: no model matrix, no axis change.
namespace import3D {

enum STLFormat : int32_t { STL_FORMAT_BINARY = 0, STL_FORMAT_ASCII = 1 };

// The file is "models/" + the mesh's name + ".stl" below the working folder; the folder is
// created when missing. Triangle t has the normal norms[3t] and the corners verts[3t .. 3t + 2];
// the index list is not used. 0 when the whole file was written and put in place; 1 when the
// format is unknown, the name cannot be a file name in that folder, or the file cannot be
// written (a previous file of that name is then left as it was).
int32_t exportSTL(SR3Dmesh* mesh, int32_t format);
int32_t exportSTLBinary(SR3Dmesh* mesh);
int32_t exportSTLASCII(SR3Dmesh* mesh);

}  // namespace import3D
