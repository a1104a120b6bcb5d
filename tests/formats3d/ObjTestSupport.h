#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats3d/obj/OBJimport.h"
#include "tests/support/TempDir.h"

// Shared by the OBJ reading tests: one import and all it leaves behind.
namespace objtest {

constexpr uint32_t kDefault = 0xff445566;

struct Result {
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    int code = 0;
    bool nothingRead = false;
    bool readToEnd = false;
};

// Reads model.obj from `dir` (or `text`, when given, with the libraries in `dir`) with blocks of
// at least `smallestBlock` bytes (0: the plain reading for files this small).
inline void read(const t3dtest::TempDir& dir, bool oneMesh, size_t smallestBlock, Result& out,
          const std::string* text = nullptr)
{
    out.pool.meshList.resize(1);  // a mesh read before, so that connectors are kept
    OBJsetSmallestBlock(smallestBlock);
    try {
        if (text)
            out.readToEnd = OBJimportText(&out.pool, dir.path(), *text, kDefault, oneMesh, out.box, out.snaps,
                                          out.errors);
        else
            OBJimport(&out.pool, dir.path(), "model.obj", kDefault, oneMesh, out.box, &out.readToEnd, out.snaps,
                      out.errors, nullptr, nullptr);
    } catch (int code) {
        out.code = code;
    } catch (const OBJnothingRead&) {
        out.nothingRead = true;
    }
    OBJsetSmallestBlock(0);
}

}  // namespace objtest
