#pragma once

// Writes meshes' triangles as little-endian binary STL, for the independent checkers (admesh,
// assimp) to read.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/SR3Dmesh.h"

namespace t3dtest {

inline bool writeMeshesStl(const std::string& path, const std::vector<const SR3Dmesh*>& meshes)
{
    std::ofstream out(path, std::ios::binary);
    const char header[80] = "t3d test";
    out.write(header, sizeof header);
    uint32_t count = 0;
    for (const SR3Dmesh* m : meshes)
        count += uint32_t(m->indices.size() / 3);
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const SR3Dmesh* m : meshes) {
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
            const CIwFVec3& a = m->verts[m->indices[i]];
            const CIwFVec3 n = ((m->verts[m->indices[i + 1]] - a) ^ (m->verts[m->indices[i + 2]] - a)).GetNormalised();
            out.write(reinterpret_cast<const char*>(&n), 12);
            for (size_t k = 0; k < 3; ++k)
                out.write(reinterpret_cast<const char*>(&m->verts[m->indices[i + k]]), 12);
            const uint16_t attribute = 0;
            out.write(reinterpret_cast<const char*>(&attribute), 2);
        }
    }
    out.close();
    return bool(out);
}

}  // namespace t3dtest
