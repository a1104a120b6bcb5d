// Damaged OBJ text must give meshes, a result code or an error entry, never a read outside
// the data or a malformed mesh in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats3d/obj/OBJimport.h"
#include "model/MeshValidation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool oneMesh : { false, true }) {
        SR3DmeshPool pool;
        pool.meshList.emplace_back();  // so that marker objects become snap points
        bbox3d box;
        std::vector<snapPoint> snaps;
        std::vector<std::string> errors;
        try {
            OBJimportText(&pool, "/nonexistent", text, 0xff808080, oneMesh, box, snaps, errors);
        } catch (int code) {
            if (code < 100 || code > 103)
                std::abort();
        } catch (const OBJnothingRead&) {
            // Text without a face: reported, nothing appended.
        }
        for (const SR3Dmesh& mesh : pool.meshList)
            if (validateMesh(mesh) != MeshFault::None || mesh.verts.size() % 3 != 0)
                std::abort();
    }
    return 0;
}
