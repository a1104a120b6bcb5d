#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bbox3d.h"
#include "model/snapPoint.h"

class SR3DmeshPool;

// Reading one mesh file (STL, OBJ, PLY, 3MF) into a mesh pool, apart from telling the user what
// went wrong: the read touches only the pool, the points and the box it is given, so it may run
// on a worker into a pool of its own while the scene's owner shows the outcome on the main thread.
namespace meshfile {

// What the user is told about a read; an empty key: the file was read whole.
struct Failure {
    std::string key;     // "NoMemory" alone, else a file message ("FileReadError", "FilePartlyRead")
    std::string reason;  // the key of the reason shown with a file message
    bool empty() const { return key.empty(); }
};

// `fraction` runs from 0 to 1 when the reader can tell how far it is.
using Progress = void (*)(void* userData, float fraction);

// The types read here: the mesh file types of file_types (OBJ, STL, PLY, 3MF) and the legacy
// OBJ number 4.
bool isMeshFile(int type);

// Reads folder/name (a bare name when the folder is empty) as a file of `type` into `into`; `box`
// grows around the meshes it brought, `points` gets the file's snap points. `singleMesh` makes an
// OBJ file's objects one mesh. The new meshes get `colour`.
Failure read(int type, SR3DmeshPool* into, const std::string& folder, const std::string& name, uint32_t colour,
             bool singleMesh, std::vector<snapPoint>& points, bbox3d& box, Progress progress = nullptr,
             void* userData = nullptr);

}  // namespace meshfile
