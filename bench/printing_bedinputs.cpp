// What the click on Print costs before the slicing engine starts: the print beds' models are
// copied on the main thread (BedInputsCopy), then written as the engine's STL on a worker
// (BedInputsGather: the copy, and the flattening straight into the file, split over the spare
// processors, with the volume's check on the way). The copy's limit is a plain copy of the
// positions and triangles the flattening reads (GeometryCopyBaseline): read BedInputsCopy as a
// ratio to it, run beside it. Goal: at most 2.5, the copy and the mesh pool's one read of the
// copied indices. A copy of the whole mesh (normals, vertex colours and the wireframe a drawn mesh
// keeps) is shown beside them (WholeMeshCopy) as what the copy no longer pays for. The same pair
// for the sheet as an STL import holds it, a corner of its own for every triangle's corner
// (BedInputsCopyImported, GeometryCopyBaselineImported): arrays too large for the allocator to
// keep, so that every copy takes fresh memory, as the application's one copy per click does.
// BedInputsGather's floor is writing the same number of bytes, already in memory, to a file
// (EngineInputWriteBaseline); BedInputsGatherOneRange is the gathering on one thread, and
// BedEngineInput the STL export of an already flattened bed, as the print jobs of other callers
// still write it.
//   taskset -c <cores> bench_printing_bedinputs --benchmark_repetitions=6
//       --benchmark_enable_random_interleaving=true
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "printing/CuraSlicing.h"
#include "printing/PrintBedInputs.h"

namespace {

// A wavy sheet of side x side squares, two triangles each, as a drawn mesh holds it: normals,
// vertex colours and the wireframe's line list. 708 squares a side is about a million triangles.
// One model on the first bed, of one mesh.
struct OneMeshBed {
    void hold(SR3Dmesh&& mesh)
    {
        mesh.drawCount = uint32_t(mesh.indices.size());
        mesh.box.bboxFromVerts(mesh.verts);
        pool.appendMesh(std::move(mesh));
        SR3DsceneModel model(0, &pool);
        model.bedIndex = 0;
        model.printMatrix = model.modelMatrix;
        models.models.push_back(model);
    }

    SR3DmeshPool pool;
    SR3DsceneModelGroup models;
};

struct BigBed : OneMeshBed {
    explicit BigBed(uint32_t side)
    {
        SR3Dmesh mesh("sheet", SR3Dmesh::ID_STL, 0xff1fa0fc);
        const uint32_t row = side + 1;
        for (uint32_t y = 0; y <= side; ++y)
            for (uint32_t x = 0; x <= side; ++x) {
                mesh.addVertNorm({ float(x) * 0.1f, float((x + y) % 7) * 0.05f, float(y) * 0.1f }, { 0, 1, 0 });
                mesh.colours.push_back(0xff808080u);
            }
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                const uint32_t a = y * row + x, b = a + 1, c = a + row, d = c + 1;
                for (uint32_t i : { a, c, b, b, c, d })
                    mesh.indices.push_back(i);
            }
        for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3)
            for (int e = 0; e < 3; ++e) {
                mesh.edges.push_back(mesh.indices[k + size_t(e)]);
                mesh.edges.push_back(mesh.indices[k + size_t((e + 1) % 3)]);
            }
        mesh.edgeCount = int32_t(mesh.edges.size());
        hold(std::move(mesh));
    }
};

BigBed& bed()
{
    static BigBed big(708);
    return big;
}

// The same sheet as an STL file's import holds it: three corners of its own for each triangle,
// 3M positions (36 MB) for a million triangles. Arrays that large are taken fresh from the system
// at every copy, and given back at its end, as on the way from the click on Print to the engine.
struct ImportedBed : OneMeshBed {
    ImportedBed()
    {
        const SR3Dmesh& shared = bed().pool.meshList.front();
        SR3Dmesh mesh("sheet", SR3Dmesh::ID_STL, 0xff1fa0fc);
        for (uint32_t index : shared.indices) {
            mesh.verts.push_back(shared.verts[index]);
            mesh.indices.push_back(uint32_t(mesh.indices.size()));
        }
        hold(std::move(mesh));
    }
};

ImportedBed& importedBed()
{
    static ImportedBed imported;
    return imported;
}

// The bed is built by its caller before the clock runs.
void copyInputs(benchmark::State& state, const OneMeshBed& from)
{
    for (auto _ : state) {
        PrintBedInputs inputs(from.models, from.pool, 1);
        benchmark::DoNotOptimize(inputs.bedCount());
    }
}

// A plain copy of what the bed's copy takes: the positions and the triangles.
void copyGeometryPlainly(benchmark::State& state, const OneMeshBed& from)
{
    const SR3Dmesh& mesh = from.pool.meshList.front();
    for (auto _ : state) {
        std::vector<CIwFVec3> verts(mesh.verts);
        std::vector<uint32_t> indices(mesh.indices);
        benchmark::DoNotOptimize(verts.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
}

void BedInputsCopy(benchmark::State& state) { copyInputs(state, bed()); }
BENCHMARK(BedInputsCopy)->Unit(benchmark::kMillisecond);

const std::string kEngineInput = "printing_bedinputs_bench.stl";
const std::string kGatherFolder = "printing_bedinputs_bench";

// `ranges` 0 leaves the split to the spare processors, as the application does.
void gatherInto(benchmark::State& state, unsigned ranges)
{
    bed();
    BuildVolume volume;
    volume.width = volume.depth = 300;
    volume.height = 300;
    volume.centreX = volume.centreY = 150;
    for (auto _ : state) {
        PrintBedInputs inputs(bed().models, bed().pool, 1);
        if (!inputs.gather(volume, 100, 100, kGatherFolder, nullptr, nullptr, ranges) || !inputs.bed(0).complete)
            state.SkipWithError("the bed was not gathered");
        benchmark::DoNotOptimize(inputs.bed(0).refusal.key.data());
    }
    std::remove(kGatherFolder.c_str());
}

void BedInputsGather(benchmark::State& state) { gatherInto(state, 0); }
BENCHMARK(BedInputsGather)->Unit(benchmark::kMillisecond)->UseRealTime();

void BedInputsGatherOneRange(benchmark::State& state) { gatherInto(state, 1); }
BENCHMARK(BedInputsGatherOneRange)->Unit(benchmark::kMillisecond)->UseRealTime();

void GeometryCopyBaseline(benchmark::State& state) { copyGeometryPlainly(state, bed()); }
BENCHMARK(GeometryCopyBaseline)->Unit(benchmark::kMillisecond);

void BedInputsCopyImported(benchmark::State& state) { copyInputs(state, importedBed()); }
BENCHMARK(BedInputsCopyImported)->Unit(benchmark::kMillisecond);

void GeometryCopyBaselineImported(benchmark::State& state) { copyGeometryPlainly(state, importedBed()); }
BENCHMARK(GeometryCopyBaselineImported)->Unit(benchmark::kMillisecond);

void WholeMeshCopy(benchmark::State& state)
{
    const SR3Dmesh& mesh = bed().pool.meshList.front();
    for (auto _ : state) {
        SR3Dmesh copy(mesh);
        benchmark::DoNotOptimize(copy.verts.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(WholeMeshCopy)->Unit(benchmark::kMillisecond);

// The bed flattened once, before the clock runs, as the scene's merge gives it.
const std::vector<float>& gatheredBed()
{
    static const std::vector<float> triangles = [] {
        std::vector<float> flat;
        bed().models.mergedTriangleList(&bed().pool, flat, true, true, false, true, 0, {});
        return flat;
    }();
    return triangles;
}

void BedEngineInput(benchmark::State& state)
{
    const std::vector<float>& triangles = gatheredBed();
    for (auto _ : state)
        if (!exportSTLToCura(kEngineInput, triangles, 100, 100))
            state.SkipWithError("the STL was not written");
    std::remove(kEngineInput.c_str());
}
BENCHMARK(BedEngineInput)->Unit(benchmark::kMillisecond)->UseRealTime();

void EngineInputWriteBaseline(benchmark::State& state)
{
    const std::string bytes(84 + gatheredBed().size() / 12 * 50, '\x01');
    for (auto _ : state) {
        std::FILE* file = std::fopen(kEngineInput.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
            state.SkipWithError("the bytes were not written");
    }
    std::remove(kEngineInput.c_str());
}
BENCHMARK(EngineInputWriteBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
