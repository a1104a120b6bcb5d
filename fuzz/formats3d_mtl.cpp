// Damaged material libraries must give materials or none, never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats3d/obj/OBJMaterial.h"
#include "model/SR3Dmesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<OBJMaterial> materials;
    // No pool: texture names from the input are not opened.
    OBJreadMatlibText("/nonexistent", text, materials, nullptr);
    SR3Dmesh mesh;
    for (const OBJMaterial& material : materials)
        OBJapplyMaterial(mesh, materials, material.name, nullptr);
    return 0;
}
