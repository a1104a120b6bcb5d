#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bbox3d.h"
#include "model/SR3DmeshPool.h"
#include "model/snapPoint.h"
#include "scene/MeshFileRead.h"

// Reading a mesh file (a large STL, OBJ, PLY or 3MF takes seconds) on a worker, with the progress
// shown: the file is read into a pool of its own, and its meshes join the application's pool on
// the main thread afterwards. A cancelled read leaves every pool as it was.
namespace meshwork {

// One file's meshes, read but not yet in the application's pool.
struct StagedMeshes {
    SR3DmeshPool pool;
    std::vector<snapPoint> points;
    bbox3d box;
    meshfile::Failure failure;  // what to tell the user, empty when the file was read whole
};

// Reads folder/name as a file of `type` on a worker while the progress is shown; null when the
// user cancelled the wait.
std::shared_ptr<StagedMeshes> read(int type, const std::string& folder, const std::string& name, uint32_t colour,
                                   bool singleMesh);

// Main thread: moves the staged meshes to the end of `into`, their textures loaded into it (and
// shown) and their texture indices moved along. False, with `into` holding none of them, when the
// pool refuses a mesh.
bool moveInto(SR3DmeshPool& staged, SR3DmeshPool& into);

}  // namespace meshwork
