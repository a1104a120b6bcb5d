#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bbox3d.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "model/IFontsProvider.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "model/snapPoint.h"
#include "scene/MeshFileRead.h"

// Reading a mesh or scene file (a large STL, OBJ, PLY, 3MF or .y3d takes seconds) on a worker,
// with the progress shown: the file is read into a pool of its own, and its meshes (and models)
// join the application's pool on the main thread afterwards. A cancelled read leaves every pool
// and scene as it was.
namespace meshwork {

// One file's meshes, read but not yet in the application's pool.
struct StagedMeshes {
    SR3DmeshPool pool;
    std::vector<snapPoint> points;
    bbox3d box;
    meshfile::Failure failure;  // what to tell the user, empty when the file was read whole
};

// Leaves out the staged meshes whose coordinates are not numbers or out of all measure (damaged
// bytes read as a model), which would break the view, the sizes shown and every bed check; the
// failure then says the file was read in part, or not at all when nothing is left.
void dropUnplaceableMeshes(StagedMeshes& staged, int type);

// Reads folder/name as a file of `type` on a worker while the progress is shown (naming the file
// `shownName` when given); null when the user cancelled the wait.
std::shared_ptr<StagedMeshes> read(int type, const std::string& folder, const std::string& name, uint32_t colour,
                                   bool singleMesh, const std::string& shownName = {});

// Main thread: moves the staged meshes to the end of `into`, their textures loaded into it (and
// shown) and their texture indices moved along. False, with `into` holding none of them, when the
// pool refuses a mesh. `textures` (may be null) receives where each staged texture went.
bool moveInto(SR3DmeshPool& staged, SR3DmeshPool& into, std::vector<int32_t>* textures = nullptr);

// A scene file's meshes, textures and models, read but not yet in the application's pool and
// scene; `reader` keeps the file's errors.
struct StagedScene {
    SR3DmeshPool pool;
    SR3DsceneModelGroup group;
    std::string profileText;
    Y3Dfile reader;
    std::unique_ptr<IFontsProvider> fonts;  // the texts' fonts as the main thread knew them
};

// Reads the scene file at `path` on a worker while the progress is shown, looking its texts'
// fonts up in `fonts`; null when the user cancelled the wait.
std::shared_ptr<StagedScene> readScene(const std::string& path, const std::string& name,
                                       std::unique_ptr<IFontsProvider> fonts);

// Main thread: the staged meshes join `pool` as moveInto does, and the staged models join
// `models`, their mesh and texture indices moved along. False, with neither changed, when the
// pool refuses a mesh or memory runs out.
bool moveSceneInto(StagedScene& staged, SR3DmeshPool& pool, SR3DsceneModelGroup& models);

}  // namespace meshwork
