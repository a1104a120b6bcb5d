/*
 * Takes a finished mesh into the pool by move once it has passed validation, and measures a vertex
 * list's bounds and x-z radius with a single square root.
 */
#include "formats3d/obj/PoolHandOver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <SDL.h>

#include "model/MeshValidation.h"

bool moveMeshIntoPool(SR3DmeshPool& pool, SR3Dmesh& mesh)
{
    const MeshFault fault = validateMesh(mesh);
    if (fault != MeshFault::None) {
        SDL_Log("Mesh '%s' refused: %s", mesh.name.c_str(), meshFaultText(fault));
        return false;
    }
    // Growing to 2n + 1 (0 gives 1, 1 gives 3) happens before the move, so an allocation failure
    // throws while the mesh is still whole.
    if (pool.meshList.size() == pool.meshList.capacity())
        pool.meshList.reserve(pool.meshList.size() * 2 + 1);
    pool.meshList.push_back(std::move(mesh));
    return true;
}

bbox3d boxOfVerts(const std::vector<CIwFVec3>& verts)
{
    bbox3d box;
    if (verts.empty())
        return box;
    box.min = box.max = verts[0];
    for (const CIwFVec3& p : verts) {
        box.min = { std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z) };
        box.max = { std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z) };
    }
    // The square root rounds monotonically, so the root of the largest square is the largest root.
    const CIwFVec3 centre = box.centre();
    // This needs a second pass, because the centre is known only once the bounds are final.
    float largest = 0.0f;
    for (const CIwFVec3& p : verts) {
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        largest = std::max(largest, dx * dx + dz * dz);
    }
    box.radius = std::sqrt(largest);
    return box;
}
