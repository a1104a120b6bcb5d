#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"

// Operands of the mesh booleans shared by their tests and benchmark: UV spheres as plain
// triangle lists, wound outward, in a pool with one top-level mesh model each.
namespace booleantest {

// slices x (stacks - 1) quads less the poles' degenerate halves: 2 x slices x (stacks - 2)
// triangles (100 and 101 give 19,800).
inline SR3Dmesh sphere(CIwFVec3 centre, float radius, int slices = 100, int stacks = 101)
{
    const auto at = [&](int stack, int slice) {
        const double theta = M_PI * stack / (stacks - 1), phi = 2 * M_PI * slice / slices;
        return CIwFVec3 { centre.x + radius * float(std::sin(theta) * std::cos(phi)),
                          centre.y + radius * float(std::cos(theta)),
                          centre.z + radius * float(std::sin(theta) * std::sin(phi)) };
    };
    SR3Dmesh mesh("sphere", SR3Dmesh::ID_SPHERE, 0xff808080);
    const auto triangle = [&](CIwFVec3 a, CIwFVec3 b, CIwFVec3 c) {
        const CIwFVec3 u = b - a, w = c - a;
        const CIwFVec3 n { u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x };
        const CIwFVec3 out = (a + b + c) / 3.0f - centre;
        if (n.x * out.x + n.y * out.y + n.z * out.z < 0)
            std::swap(b, c);
        mesh.verts.insert(mesh.verts.end(), { a, b, c });
    };
    for (int i = 0; i + 1 < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const CIwFVec3 p00 = at(i, j), p01 = at(i, j + 1), p10 = at(i + 1, j), p11 = at(i + 1, j + 1);
            if (i > 0)
                triangle(p00, p10, p01);
            if (i + 2 < stacks)
                triangle(p01, p10, p11);
        }
    }
    for (uint32_t k = 0; k < mesh.verts.size(); ++k)
        mesh.indices.push_back(k);
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.calcNormals();
    mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

// Two overlapping spheres, each a top-level mesh model; the pool's first two meshes.
struct TwoSpheres {
    SR3DmeshPool pool;
    std::vector<SR3DsceneModel> models;

    TwoSpheres(SR3Dmesh first, SR3Dmesh second)
    {
        pool.appendMesh(first);
        pool.appendMesh(second);
        for (unsigned i = 0; i < 2; ++i) {
            SR3DsceneModel m;
            m.newMesh(i, &pool);
            models.push_back(m);
        }
    }
    // The benchmark's operands: two spheres of 19,800 triangles, radius 10, a third apart.
    TwoSpheres() : TwoSpheres(sphere({ 0, 12, 0 }, 10), sphere({ 6.3f, 14.1f, 3.7f }, 10)) {}
};

}  // namespace booleantest
