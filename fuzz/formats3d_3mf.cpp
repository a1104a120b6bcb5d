// Damaged 3MF model parts must be refused cleanly, with nothing added, or give well-formed meshes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats3d/3mf/MFFileReader.h"
#include "model/MeshValidation.h"
#include "model/SR3DmeshPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20))
        return 0;
    SR3DmeshPool pool;
    MFFileReader reader(std::vector<char>(data, data + size), "fuzz.model", &pool, nullptr, nullptr, nullptr);
    if (!reader.createModels(0xff808080) && !pool.meshList.empty())
        std::abort();
    for (const SR3Dmesh& mesh : pool.meshList)
        if (validateMesh(mesh) != MeshFault::None)
            std::abort();
    return 0;
}
