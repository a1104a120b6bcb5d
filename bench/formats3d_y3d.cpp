#include <benchmark/benchmark.h>

#include <sstream>

#include "formats3d/ISRscene.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "tests/formats3d/Y3dTestSupport.h"

// Saving and opening a scene of 1,000,000 triangles through the native scene file, beside
// writing and reading the same number of bytes in one piece: the ratio is the format's own cost
// (block walking, packing, scrambling, validation) over plain memory traffic.
namespace {

using BenchScene = y3dtest::TestScene;

constexpr int kTriangles = 1'000'000;

// A grid of quads with shared corners, as imported meshes usually are.
BenchScene& bigScene()
{
    static BenchScene scene = [] {
        BenchScene s;
        SR3Dmesh mesh("grid", 13, 0xff808080);
        const int side = 708;  // 707 x 707 quads, two triangles each: just over a million
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                mesh.addVert(float(x) * 0.1f, float((x * z) % 7) * 0.01f, float(z) * 0.1f);
                mesh.addNorm(0.0f, 1.0f, 0.0f);
            }
        for (int z = 0; z + 1 < side && mesh.indices.size() < size_t(kTriangles) * 3; ++z)
            for (int x = 0; x + 1 < side && mesh.indices.size() < size_t(kTriangles) * 3; ++x) {
                const uint32_t a = uint32_t(z * side + x);
                const uint32_t b = a + 1, c = a + uint32_t(side), d = c + 1;
                mesh.indices.insert(mesh.indices.end(), { a, c, b, b, c, d });
            }
        mesh.drawCount = uint32_t(mesh.indices.size());
        mesh.box.bboxFromVerts(mesh.verts);
        s.pool.meshList.push_back(std::move(mesh));
        SR3DsceneModel model;
        model.meshIndex = 0;
        model.modelBox = s.pool.meshList[0].box;
        s.list.models.push_back(model);
        return s;
    }();
    return scene;
}

std::string savedBytes()
{
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    std::string author = "bench@example.com";
    Y3Dfile().Y3Dexport(stream, &bigScene(), false, 1, author, 0);
    return stream.str();
}

void BM_SaveScene(benchmark::State& state)
{
    BenchScene& scene = bigScene();
    size_t bytes = 0;
    for (auto _ : state) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        std::string author = "bench@example.com";
        Y3Dfile().Y3Dexport(stream, &scene, false, 1, author, 0);
        bytes = size_t(stream.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_LoadScene(benchmark::State& state)
{
    const std::string bytes = savedBytes();
    for (auto _ : state) {
        std::istringstream stream(bytes, std::ios::in | std::ios::binary);
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        std::string ini;
        Y3Dfile file;
        file.importStream(stream, &pool, list, ini, 0);
        if (pool.meshList.size() != 1 || !file.errors.empty())
            state.SkipWithError("the saved scene did not read back");
        benchmark::DoNotOptimize(pool.meshList.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The baselines: the same number of bytes written into and read from the same stream types.
void BM_WriteRawBytes(benchmark::State& state)
{
    const std::string bytes = savedBytes();
    for (auto _ : state) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        stream.write(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(stream.tellp());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_ReadRawBytes(benchmark::State& state)
{
    const std::string bytes = savedBytes();
    std::string target(bytes.size(), '\0');
    for (auto _ : state) {
        std::istringstream stream(bytes, std::ios::in | std::ios::binary);
        stream.read(target.data(), std::streamsize(target.size()));
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRawBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMillisecond);
