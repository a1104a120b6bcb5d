#pragma once

// Writes triangles as little-endian binary STL, for the independent checkers (admesh, assimp) to
// read: the one STL writer of the tests. MeshStl.h writes pool meshes through it.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/CIwFVec3.h"

namespace t3dtest {

struct StlFacet {
    CIwFVec3 normal;
    CIwFVec3 corners[3];
};

// The facet of three corners with its unit normal by the right-hand rule (zero when it has no area).
inline StlFacet facetOf(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c)
{
    const CIwFVec3 n = (b - a) ^ (c - a);
    const float length = n.GetLength();
    return { length > 0.0f ? n / length : CIwFVec3 {}, { a, b, c } };
}

inline bool writeStlFacets(const std::string& path, const std::vector<StlFacet>& facets)
{
    static_assert(sizeof(CIwFVec3) == 12);
    std::ofstream out(path, std::ios::binary);
    const char header[80] = "t3d test";
    out.write(header, sizeof header);
    const uint32_t count = uint32_t(facets.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const StlFacet& f : facets) {
        out.write(reinterpret_cast<const char*>(&f.normal), 12);
        for (const CIwFVec3& corner : f.corners)
            out.write(reinterpret_cast<const char*>(&corner), 12);
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
    out.close();
    return bool(out);
}

}  // namespace t3dtest
