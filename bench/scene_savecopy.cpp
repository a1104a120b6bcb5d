// What a save or an autosave of a big scene costs the main thread. Before the scene was put into
// bytes there (SaveBytesInPlace, the baseline: scrambling and all); now only its copy is taken
// there (SaveCopyOnMainThread) and the bytes are made on a worker. The autosave also wrote and
// synced the file on the main thread (AutosaveInPlace). Compare the two in one run:
//   bench_scene_savecopy --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// On the worker, every autosave, "save a copy" and upload puts the copy into bytes in memory, a
// fresh buffer each time (FileBytesFresh); its limit is a plain copy of the same bytes into
// fresh memory (CopyBytesFresh, the baseline): both pay for the pages of a new buffer.
//
// The copy of one mesh of a million-triangle import, whose arrays come fresh from the system at
// each copy (SaveCopyOfImportOnMainThread), beside the mesh's own plain copy
// (ImportMeshCopyBaseline).
#include <cstdio>
#include <sstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "formats3d/ISRscene.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "scene/SceneSnapshot.h"
#include "shapes/SR3Dshapes.h"

namespace {

class BigScene : public ISRscene {
public:
    // `models` cubes of 2 x 6 x divisions^2 triangles each.
    BigScene(int models, unsigned divisions)
    {
        for (int i = 0; i < models; ++i)
            add(SR3Dshapes::cuboid({ float(i) * 3, 1, 0 }, { 1, 1, 1 }, divisions, 0xff1fa0fc, false));
    }
    // One such cube as an STL file's import holds it: a position and a normal of its own for
    // every corner of every triangle.
    explicit BigScene(unsigned divisions)
    {
        const SR3Dmesh cube = SR3Dshapes::cuboid({ 0, 1, 0 }, { 1, 1, 1 }, divisions, 0xff1fa0fc, false);
        SR3Dmesh imported("imported", SR3Dmesh::ID_STL, 0xff1fa0fc);
        for (uint32_t index : cube.indices) {
            imported.addVertNorm(cube.verts[index], cube.norms[index]);
            imported.indices.push_back(uint32_t(imported.indices.size()));
        }
        imported.drawCount = uint32_t(imported.indices.size());
        imported.box = cube.box;
        add(std::move(imported));
    }
    void add(SR3Dmesh&& mesh)
    {
        pool.appendMesh(std::move(mesh));
        SR3DsceneModel model(unsigned(pool.meshList.size() - 1), &pool);
        group.append(model);
    }
    SR3DmeshPool* meshPool() override { return &pool; }
    SR3DsceneModelGroup& modelList() override { return group; }
    const std::string& iniText() const override { return ini; }
    int showErrorDialog(const std::string&) override { return 0; }

    SR3DmeshPool pool;
    SR3DsceneModelGroup group;
    std::string ini;
};

BigScene& scene()
{
    // About two million triangles, as a detailed scan or a heavy lithophane.
    static BigScene big(40, 90);
    return big;
}

void SaveBytesInPlace(benchmark::State& state)
{
    for (auto _ : state) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        std::string author = "maker@example.com";
        Y3Dfile().Y3Dexport(stream, &scene(), false, 1, author, 0);
        benchmark::DoNotOptimize(stream.tellp());
    }
}
BENCHMARK(SaveBytesInPlace)->Unit(benchmark::kMillisecond);

// The autosave wrote the file in place as well, synced to the disk.
void AutosaveInPlace(benchmark::State& state)
{
    const std::string path = "/tmp/bench_scene_savecopy_" + std::to_string(::getpid()) + ".y3d";
    for (auto _ : state) {
        std::string author = "maker@example.com";
        benchmark::DoNotOptimize(Y3Dfile().Y3Dexport(path, &scene(), false, 1, author, 0));
    }
    std::remove(path.c_str());
}
BENCHMARK(AutosaveInPlace)->Unit(benchmark::kMillisecond);

SceneSnapshot& snapshot()
{
    static SceneSnapshot copy(scene());
    return copy;
}

void FileBytesFresh(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state) {
        std::string bytes;
        if (!snapshot().fileBytes(false, "maker@example.com", bytes))
            state.SkipWithError("the scene was not put into bytes");
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(FileBytesFresh)->Unit(benchmark::kMillisecond);

void CopyBytesFresh(benchmark::State& state)
{
    static const std::string saved = [] {
        std::string bytes;
        snapshot().fileBytes(false, "maker@example.com", bytes);
        return bytes;
    }();
    for (auto _ : state) {
        std::string bytes(saved);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(saved.size()));
}
BENCHMARK(CopyBytesFresh)->Unit(benchmark::kMillisecond);

void SaveCopyOnMainThread(benchmark::State& state)
{
    for (auto _ : state) {
        SceneSnapshot snapshot(scene());
        benchmark::DoNotOptimize(snapshot.meshPool()->meshList.size());
    }
}
BENCHMARK(SaveCopyOnMainThread)->Unit(benchmark::kMillisecond);

// A million-triangle STL import: its positions and normals are 36 MB each, too large for the
// allocator to keep between copies, so each copy takes fresh memory from the system, as each
// autosave does. The baseline is the mesh's own plain copy.
BigScene& importedScene()
{
    static BigScene imported(289);
    return imported;
}

void SaveCopyOfImportOnMainThread(benchmark::State& state)
{
    importedScene();
    for (auto _ : state) {
        SceneSnapshot snapshot(importedScene());
        benchmark::DoNotOptimize(snapshot.meshPool()->meshList.size());
    }
}
BENCHMARK(SaveCopyOfImportOnMainThread)->Unit(benchmark::kMillisecond);

void ImportMeshCopyBaseline(benchmark::State& state)
{
    const SR3Dmesh& mesh = importedScene().pool.meshList.front();
    for (auto _ : state) {
        SR3Dmesh copy(mesh);
        benchmark::DoNotOptimize(copy.verts.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ImportMeshCopyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
