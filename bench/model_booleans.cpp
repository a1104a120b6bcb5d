// Mesh booleans of two overlapping spheres of 20,000 triangles each, through the whole adapter
// (flattening, welding, the kit and the pool mesh). The goal is under one second per operation on
// the development machine. Read each time as a ratio to BM_WeldBaseline, the adapter's own
// preparation of both operands without the kit.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "booleankit/CorkBooleans.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModel.h"

namespace {

constexpr int kSlices = 100;
constexpr int kStacks = 101;  // 2 x slices x (stacks - 1) = 20,000 triangles

// A UV sphere as a plain triangle list, wound outward.
SR3Dmesh sphere(CIwFVec3 centre, float radius)
{
    const auto at = [&](int stack, int slice) {
        const double theta = M_PI * stack / (kStacks - 1), phi = 2 * M_PI * slice / kSlices;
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
    for (int i = 0; i + 1 < kStacks; ++i) {
        for (int j = 0; j < kSlices; ++j) {
            const CIwFVec3 p00 = at(i, j), p01 = at(i, j + 1), p10 = at(i + 1, j), p11 = at(i + 1, j + 1);
            if (i > 0)
                triangle(p00, p10, p01);
            if (i + 2 < kStacks)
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

struct Scene {
    SR3DmeshPool pool;
    std::vector<SR3DsceneModel> models;

    Scene()
    {
        pool.appendMesh(sphere({ 0, 12, 0 }, 10));
        pool.appendMesh(sphere({ 6.3f, 14.1f, 3.7f }, 10));
        for (unsigned i = 0; i < 2; ++i) {
            SR3DsceneModel m;
            m.newMesh(i, &pool);
            models.push_back(m);
        }
    }
};

void run(benchmark::State& state, int code)
{
    Scene scene;
    for (auto _ : state) {
        if (!SR3DmergeTriangles::booleanModels(scene.models, &scene.pool, code, 0xff00ff00))
            state.SkipWithError("boolean failed");
        scene.pool.meshList.resize(2);
    }
}

void BM_Union(benchmark::State& state) { run(state, 0); }
void BM_Difference(benchmark::State& state) { run(state, 1); }

void BM_WeldBaseline(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        std::vector<CorkTriMeshHolder> parts;
        for (SR3DsceneModel& m : scene.models)
            SR3DmergeTriangles::createCorkMeshes(m, &scene.pool, CIwFMat(), parts, 0.0f, 1.0f);
        benchmark::DoNotOptimize(parts.data());
    }
}

}  // namespace

BENCHMARK(BM_WeldBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Difference)->Unit(benchmark::kMillisecond);
