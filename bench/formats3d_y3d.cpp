#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "formats3d/ISRscene.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "platform/LargeArrays.h"
#include "platform/MappedFile.h"
#include "tests/formats3d/Y3dTestSupport.h"

// Saving and opening a scene of 1,000,000 triangles through the native scene file on disk,
// beside file I/O of the same bytes in the same run: BM_SaveScene (a temporary file, synced and
// renamed into place) against BM_WriteRawBytes (fwrite, fsync and rename of the saved file's
// bytes), and BM_LoadScene (the file from the page cache) against BM_ReadRawBytes (fread of the
// whole file into fresh memory; both read into memory that no round before touched). Read each as a ratio to its limit: the format's own cost
// (block walking, packing, scrambling, validation) over the disk's. The times are wall times: a
// large mesh's arrays are read side by side on the processors that are spare, so on a busy
// machine BM_LoadScene reads them one after another. The reading pair also counts the processor
// time of the whole process, the helpers' included: a reader that is quick only by the wall
// clock, on processors a raw read leaves idle, shows it there. BM_LoadAgainstRawRead times the
// reading pair in turns within one run, for a ratio both sides measured under the same load.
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

// A folder of this run's own for the files written and read, removed with everything in it when
// the run ends.
const std::string& benchFolder()
{
    struct Folder {
        std::string path;
        Folder()
            : path((std::filesystem::temp_directory_path() / ("t3d-bench-y3d-" + std::to_string(getpid())))
                       .string())
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// The scene saved once; the path of the file.
const std::string& savedFile()
{
    static const std::string path = [] {
        const std::string file = benchFolder() + "/saved.y3d";
        std::string author = "bench@example.com";
        Y3Dfile().Y3Dexport(file, &bigScene(), false, 1, author, 0);
        return file;
    }();
    return path;
}

std::string savedBytes()
{
    std::ifstream in(savedFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_SaveScene(benchmark::State& state)
{
    BenchScene& scene = bigScene();
    const std::string file = benchFolder() + "/scene.y3d";
    for (auto _ : state) {
        std::string author = "bench@example.com";
        if (!Y3Dfile().Y3Dexport(file, &scene, false, 1, author, 0))
            state.SkipWithError("the scene was not saved");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(file)));
}

// Hands the memory freed by the last round back to the system, outside the time measured, so
// that every round reads into memory it touches for the first time, as opening a scene does.
// Whether the allocator kept the last round's arrays otherwise depends on what else the process
// holds: the same reading measured 10 times slower when other benchmarks were picked beside it.
void freshMemoryNextRound(benchmark::State& state)
{
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

// Opens file at each round into a fresh pool; it must give `meshes` meshes and no error.
void loadRounds(benchmark::State& state, const std::string& file, size_t meshes)
{
    for (auto _ : state) {
        freshMemoryNextRound(state);
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        std::string ini;
        Y3Dfile reader;
        reader.Y3Dimport(file, &pool, list, ini, 0);
        if (pool.meshList.size() != meshes || !reader.errors.empty())
            state.SkipWithError("the saved scene did not read back");
        benchmark::DoNotOptimize(pool.meshList.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(file)));
}

void BM_LoadScene(benchmark::State& state)
{
    loadRounds(state, savedFile(), 1);
}

// Into memory that is already there: both write over a string of the saved file's size, moved
// into the stream and back out at each round, so neither pays for growing it.
void BM_SaveSceneToMemory(benchmark::State& state)
{
    BenchScene& scene = bigScene();
    const size_t size = savedBytes().size();
    std::string buffer(size, '\0');
    for (auto _ : state) {
        std::stringstream out(std::move(buffer), std::ios::in | std::ios::out | std::ios::binary);
        std::string author = "bench@example.com";
        Y3Dfile().Y3Dexport(out, &scene, false, 1, author, 0);
        if (!out.good() || size_t(out.tellp()) != size)
            state.SkipWithError("the scene was not saved");
        buffer = std::move(*out.rdbuf()).str();
        buffer.resize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_WriteRawBytesToMemory(benchmark::State& state)
{
    const std::string bytes = savedBytes();
    std::string buffer(bytes.size(), '\0');
    for (auto _ : state) {
        std::stringstream out(std::move(buffer), std::ios::in | std::ios::out | std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.good())
            state.SkipWithError("the bytes were not written");
        buffer = std::move(*out.rdbuf()).str();
        buffer.resize(bytes.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The limits: the same bytes written to a temporary file, synced and renamed into place, and read
// back whole.
void BM_WriteRawBytes(benchmark::State& state)
{
    const std::string bytes = savedBytes();
    const std::string file = benchFolder() + "/raw.bin", temporary = file + ".tmp";
    for (auto _ : state) {
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
                             std::fflush(out) == 0 && fsync(fileno(out)) == 0;
        if (out)
            std::fclose(out);
        if (!written || std::rename(temporary.c_str(), file.c_str()) != 0)
            state.SkipWithError("the bytes were not written");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Reads the whole file of `size` bytes into fresh memory; whether every byte came.
bool readRawBytes(const std::string& file, size_t size)
{
    // Fresh memory on large pages from its first byte to its last, faulted in ahead, as the
    // reader asks for its arrays.
    std::unique_ptr<char[]> target(new char[platform::largePagesBlockBytes(size)]);
    platform::preferLargePagesWhole(target.get(), size);
    faultInAhead(target.get(), size);
    std::FILE* in = std::fopen(file.c_str(), "rb");
    const bool read = in && std::fread(target.get(), 1, size, in) == size;
    if (in)
        std::fclose(in);
    benchmark::DoNotOptimize(target.get());
    return read;
}

void BM_ReadRawBytes(benchmark::State& state)
{
    const std::string& file = savedFile();
    const size_t size = size_t(std::filesystem::file_size(file));
    for (auto _ : state) {
        freshMemoryNextRound(state);
        if (!readRawBytes(file, size))
            state.SkipWithError("the bytes were not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// BM_LoadScene and BM_ReadRawBytes in turns within one run, each round timed on its own: on a
// machine whose other work comes and goes, the two measured minutes apart see different loads,
// and their ratio swung from 1.6 to 2.8 between runs. Every iteration is one round of each, in
// turn first, both into fresh memory. The counters give the minimum and median of each side's
// rounds (milliseconds) and the median of the rounds' ratios.
void BM_LoadAgainstRawRead(benchmark::State& state)
{
    const std::string& file = savedFile();
    const size_t size = size_t(std::filesystem::file_size(file));
    std::vector<double> loads, raws, ratios;
    for (auto _ : state) {
        double load = 0, raw = 0;
        for (int side = 0; side < 2; ++side) {
            const bool loading = (side == 0) == (loads.size() % 2 == 0);
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            bool done = false;
            if (loading) {
                SR3DmeshPool pool;
                SR3DsceneModelGroup list;
                std::string ini;
                Y3Dfile reader;
                reader.Y3Dimport(file, &pool, list, ini, 0);
                done = pool.meshList.size() == 1 && reader.errors.empty();
                benchmark::DoNotOptimize(pool.meshList.data());
            } else {
                done = readRawBytes(file, size);
            }
            // The pool is freed before the clock stops, as in BM_LoadScene.
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (!done)
                state.SkipWithError("the saved scene did not read back");
            (loading ? load : raw) = ms;
        }
        loads.push_back(load);
        raws.push_back(raw);
        ratios.push_back(load / raw);
    }
    if (loads.empty())
        return;
    state.counters["load_min"] = *std::min_element(loads.begin(), loads.end());
    state.counters["load_median"] = median(loads);
    state.counters["raw_min"] = *std::min_element(raws.begin(), raws.end());
    state.counters["raw_median"] = median(raws);
    state.counters["ratio_median"] = median(ratios);
}

// A scene as designs usually are: many small models (2,000 boxes of 8 corners), where the work
// is in walking blocks and models rather than in copying arrays.
const std::string& savedManyModelsFile()
{
    static const std::string path = [] {
        static BenchScene scene;
        for (int i = 0; i < 2000; ++i)
            y3dtest::addCubeModel(scene, "box" + std::to_string(i),
                                  { float(i % 50) * 12.0f, 0.0f, float(i / 50) * 12.0f });
        const std::string file = benchFolder() + "/many.y3d";
        std::string author = "bench@example.com";
        Y3Dfile().Y3Dexport(file, &scene, false, 1, author, 0);
        return file;
    }();
    return path;
}

void BM_LoadManyModels(benchmark::State& state)
{
    loadRounds(state, savedManyModelsFile(), 2000);
}

}  // namespace

BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteRawBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveSceneToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteRawBytesToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LoadManyModels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAgainstRawRead)->Unit(benchmark::kMillisecond)->UseRealTime();
