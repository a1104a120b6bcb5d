#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bbox3d.h"
#include "model/SR3DmeshPool.h"

// Reading of STL files, ASCII or binary, into one mesh of the pool.
namespace import3D {

// Result codes of importSTL.
enum STLResult : int32_t {
    STL_OK = 0,
    STL_CANNOT_OPEN = 1,     // the pool is unchanged
    STL_NO_MEMORY = 2,       // what this call added is removed again
    STL_NO_TRIANGLES = 3,    // binary file too short for its head or declaring no triangle, or a
                             // text file without a facet; the pool is unchanged
    STL_TRUNCATED = 4,       // binary file ending before its declared triangles: the mesh holds the
                             // complete records read and is finished
    STL_DAMAGED = STL_TRUNCATED  // text that does not read as STL (a malformed number, a facet of
                                 // other than three vertices): the log names the line, the pool
                                 // is unchanged
};

using STLprogressCallback = void (*)(void* userData, float fraction);
using STLdoneCallback = void (*)(void* userData);

// Reads the file at `path` into one new mesh at the end of the pool, named after the file (its
// base name without the four-character extension, followed by 0), with idType 13 and the given
// colour. A file exactly as long as the head and records its count declares is binary; otherwise
// a file beginning with "solid" is text, read by its keywords, and anything else is binary. The
// file is Z-up; a point (x, y, z) is stored as (x, z, -y). Every triangle gets the normal of its
// corners; the file's facet normals are not read. A closed surface wound inside out (every shell's
// corners clockwise seen from outside) has each triangle's corners turned round, so that it faces
// outward; open surfaces and hollows keep the file's winding. `box` grows around the mesh and gets its horizontal radius. `done` is called only for
// STL_OK.
int32_t importSTL(const char* path, SR3DmeshPool* pool, uint32_t colour, bbox3d& box, STLprogressCallback progress,
                  void* userData, STLdoneCallback done);

// The same over file bytes already in memory; `path` only names the mesh.
int32_t importSTLBytes(std::string_view bytes, const std::string& path, SR3DmeshPool* pool, uint32_t colour,
                       bbox3d& box);

}  // namespace import3D
