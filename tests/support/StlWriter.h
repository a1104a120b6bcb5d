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

// A closed box of x by y by z millimetres with a corner at the origin, written as binary STL;
// its path, or empty when it could not be written.
inline std::string writeBoxStl(const std::string& path, float x, float y, float z)
{
    const CIwFVec3 v[8] = { { 0, 0, 0 }, { x, 0, 0 }, { x, y, 0 }, { 0, y, 0 }, { 0, 0, z }, { x, 0, z }, { x, y, z }, { 0, y, z } };
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 }, { 0, 5, 4 },
                               { 1, 2, 6 }, { 1, 6, 5 }, { 2, 3, 7 }, { 2, 7, 6 }, { 3, 0, 4 }, { 3, 4, 7 } };
    std::vector<StlFacet> facets;
    for (const auto& f : faces)
        facets.push_back(facetOf(v[f[0]], v[f[1]], v[f[2]]));
    return writeStlFacets(path, facets) ? path : std::string();
}

// A closed box of x by y by z millimetres as above, each face cut into `divisions` by `divisions`
// squares of two triangles each (12 * divisions^2 triangles: 289 gives just over a million), for
// the tests of models big enough to take seconds; written straight to the file, as a million
// facets held in memory first would be a hundred megabytes more. Its path, or empty.
inline std::string writeFineBoxStl(const std::string& path, float x, float y, float z, unsigned divisions)
{
    std::ofstream out(path, std::ios::binary);
    const char header[80] = "t3d test";
    out.write(header, sizeof header);
    const uint32_t count = uint32_t(12u * divisions * divisions);
    out.write(reinterpret_cast<const char*>(&count), 4);
    const CIwFVec3 size(x, y, z);
    // Each face: a corner and two edges along it, turned so the normal points out.
    struct Face {
        CIwFVec3 origin, u, v;
    };
    const Face faces[6] = {
        { { 0, 0, 0 }, { 0, y, 0 }, { x, 0, 0 } }, { { 0, 0, z }, { x, 0, 0 }, { 0, y, 0 } },
        { { 0, 0, 0 }, { x, 0, 0 }, { 0, 0, z } }, { { 0, y, 0 }, { 0, 0, z }, { x, 0, 0 } },
        { { 0, 0, 0 }, { 0, 0, z }, { 0, y, 0 } }, { { x, 0, 0 }, { 0, y, 0 }, { 0, 0, z } },
    };
    const float step = 1.0f / float(divisions);
    auto put = [&out](const StlFacet& f) {
        out.write(reinterpret_cast<const char*>(&f.normal), 12);
        for (const CIwFVec3& corner : f.corners)
            out.write(reinterpret_cast<const char*>(&corner), 12);
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    };
    for (const Face& face : faces)
        for (unsigned i = 0; i < divisions; ++i)
            for (unsigned j = 0; j < divisions; ++j) {
                const CIwFVec3 a = face.origin + face.u * (float(i) * step) + face.v * (float(j) * step);
                const CIwFVec3 b = a + face.u * step;
                const CIwFVec3 c = a + face.u * step + face.v * step;
                const CIwFVec3 d = a + face.v * step;
                put(facetOf(a, b, c));
                put(facetOf(a, c, d));
            }
    out.close();
    return out ? path : std::string();
}

}  // namespace t3dtest
