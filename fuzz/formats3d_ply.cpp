// Damaged PLY files must be refused cleanly or give well-formed meshes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats3d/ply/PLYFileReader.h"
#include "model/MeshValidation.h"
#include "model/SR3DmeshPool.h"

// Reads up to 4 MiB into a fresh pool and aborts when model and pool disagree or a mesh is
// malformed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20))
        return 0;
    SR3DmeshPool pool;
    PLYFileReader reader = PLYFileReader::fromBytes(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ply", 0xff808080);
    const SR3DsceneModel model = reader.createModel(&pool);
    // Aborts when both sides are equal: a group needs at least one mesh in the pool, anything else
    // an empty pool.
    if (model.isGroup() == pool.meshList.empty())
        std::abort();
    for (const SR3Dmesh& mesh : pool.meshList)
        if (validateMesh(mesh) != MeshFault::None)
            std::abort();
    return 0;
}
