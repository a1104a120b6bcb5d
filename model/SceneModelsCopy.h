#pragma once

#include <cstddef>
#include <vector>

#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"

// Copies of scene models made to be read away from the scene (a save on a worker, a print bed's
// flattening, a boolean's operands): the models refer to a mesh pool of the copy's own. Each mesh
// the models use is copied once, however many models share it, in the source pool's order (so a
// file written from the copy holds its meshes in the scene's order), through the pool's gate, and
// the models' mesh indices are renumbered to the copies. The models also let go of their display
// objects: those may hold GL resources, which must end on the main thread.
class SceneModelsCopy {
public:
    // Which models keep a mesh. A model left out (and everything under it) refers to none.
    enum class Models {
        All,         // every model, as an operation over the models' own flags needs them
        NotDeleted,  // what a file holds: a deleted model is kept for undo alone
        Shown        // what is printed or drawn: neither hidden nor deleted
    };
    // How much of each mesh is copied.
    enum class Parts {
        Whole,     // everything a file or an edit reads
        Geometry   // positions and triangles alone, as flattening reads them: no normals,
                   // texture coordinates, vertex colours or wireframe, which on a large mesh
                   // outweigh the triangles
    };
    enum class Outcome { Copied, OutOfMemory, MeshRefused };

    // Renumbers `models` (copies of the scene's models, changed in place) to copies in `into`
    // of the meshes of `from` they use. A mesh index outside `from` becomes -1 (it adds nothing
    // anywhere). OutOfMemory, with the models not renumbered and `into` holding the meshes copied
    // so far, when memory ran out; MeshRefused when the gate refused a malformed mesh: it is left
    // out and its models refer to none, the rest is copied.
    static Outcome copyMeshes(const std::vector<SR3DsceneModel*>& models, const SR3DmeshPool& from,
                              SR3DmeshPool& into, Models which, Parts parts);
    // The same for one list of models.
    static Outcome copyMeshes(std::vector<SR3DsceneModel>& models, const SR3DmeshPool& from, SR3DmeshPool& into,
                              Models which, Parts parts);

    // The geometry of a mesh alone, as Parts::Geometry copies it.
    static SR3Dmesh geometryOf(const SR3Dmesh& mesh);
    // The whole of a mesh, as Parts::Whole copies it: what the mesh's own copy holds, its arrays on
    // large pages where the system has them.
    static SR3Dmesh wholeOf(const SR3Dmesh& mesh);
};
