#pragma once

#include <numeric>
#include <vector>

#include "model/SR3Dmesh.h"

namespace modeltest {

// A plain triangle list: three vertices per triangle, indices 0, 1, 2, ..., flat normals, box.
inline SR3Dmesh triangleList(const std::vector<CIwFVec3>& corners, const char* name = "")
{
    SR3Dmesh mesh(name, 0, 0xff808080);
    mesh.verts = corners;
    mesh.indices.resize(corners.size());
    std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.calcNormals();
    mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

// An axis-aligned closed box as a triangle list with outward faces (36 corners).
inline SR3Dmesh cube(CIwFVec3 min, CIwFVec3 max)
{
    const auto c = [&](int i) {
        return CIwFVec3 { (i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z };
    };
    // Each face as two counter-clockwise triangles seen from outside.
    const int faces[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 },
                              { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
    std::vector<CIwFVec3> corners;
    for (const auto& f : faces)
        for (int k : { 0, 1, 2, 0, 2, 3 })
            corners.push_back(c(f[k]));
    return triangleList(corners, "Cuboid");
}

// A flat square in the x-y plane at z, from (x0, y0) to (x1, y1), as two triangles.
inline SR3Dmesh square(float x0, float y0, float x1, float y1, float z = 0.0f)
{
    return triangleList({ { x0, y0, z }, { x1, y0, z }, { x1, y1, z }, { x0, y0, z }, { x1, y1, z }, { x0, y1, z } });
}

}  // namespace modeltest
