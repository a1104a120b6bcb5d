// Damaged STL files must give a result code and, when a mesh is kept, a well-formed one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats3d/stl/import3D.h"
#include "model/MeshValidation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20))
        return 0;
    SR3DmeshPool pool;
    bbox3d box;
    const int32_t result = import3D::importSTLBytes(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.stl", &pool, 0xff808080, box);
    if (result < 0 || result > 4)
        std::abort();
    for (const SR3Dmesh& mesh : pool.meshList)
        if (validateMesh(mesh) != MeshFault::None)
            std::abort();
    return 0;
}
