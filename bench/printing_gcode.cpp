// Reading engine G-code into preview geometry, beside the same work done the plainest way in the
// same run: a plain line count of the same file (what `wc -l` does: the floor any line reader
// stands on) and writing the same strands' arrays (vertices, normals, speeds, colours) in chunks
// of the same size into plain arrays, fresh ones (BM_StrandArraysFresh, beside BM_GcodeToPreview)
// and ones written before (BM_StrandArraysReused, beside BM_GcodeReload, which reads the file
// again into the container of the last reading, as loading another bed's G-code does). Read each
// as a ratio to the plain work. The reader builds a large file's geometry on worker threads, so
// every rate is taken from the wall clock, not from the calling thread's processor time.
//
// Two files, the argument of each benchmark: 0 is about 50 MB of the slicing engine's own output
// for a grid of 36 cylinders, sliced once (half a minute) and kept as printing_gcode_bench.gcode
// in the working folder; 1 is the engine's output for a 60 mm box (about 1.5 MB, kept as
// printing_gcode_box.gcode), the bed of the slicing benchmark, whose preview is read right after
// its slice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/ResourceLocator.h"
#include "printing/CuraSlicing.h"
#include "bench/EngineGcodeFile.h"
#include "printing/GCODEReader.h"

namespace {

using benchgcode::skippedWithoutFile;

// The file the benchmark's argument names.
const std::string& fileFor(const benchmark::State& state)
{
    return state.range(0) == 0 ? benchgcode::gcodeFile() : benchgcode::boxGcodeFile();
}


void BM_GcodeToPreview(benchmark::State& state)
{
    const std::string& path = fileFor(state);
    if (skippedWithoutFile(state, path))
        return;
    std::uint32_t vertices = 0;
    for (auto _ : state) {
        auto models = std::make_shared<GCODEModelsContainer>();
        models->clear();
        GCODEReader(models).readGCODEFile(path.c_str());
        vertices = models->totalVertexCount;
        benchmark::DoNotOptimize(models->totalTime);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(path)));
    state.counters["strands"] = vertices / 10;
}
BENCHMARK(BM_GcodeToPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GcodeReload(benchmark::State& state)
{
    const std::string& path = fileFor(state);
    if (skippedWithoutFile(state, path))
        return;
    auto models = std::make_shared<GCODEModelsContainer>();
    models->clear();
    GCODEReader(models).readGCODEFile(path.c_str());
    for (auto _ : state) {
        GCODEReader(models).readGCODEFile(path.c_str());
        benchmark::DoNotOptimize(models->totalTime);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_GcodeReload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The vertex count of the file's preview, read once per file.
std::uint32_t previewVertexCount(const std::string& path)
{
    static std::map<std::string, std::uint32_t> counts;
    auto known = counts.find(path);
    if (known != counts.end())
        return known->second;
    auto models = std::make_shared<GCODEModelsContainer>();
    GCODEReader(models).readGCODEFile(path.c_str());
    return counts[path] = models->totalVertexCount;
}

// A chunk's four arrays the plainest way: vectors with the chunk's room reserved.
struct PlainChunk {
    std::vector<CIwFVec3> vertices;
    std::vector<CIwFVec3> normals;
    std::vector<float> speeds;
    std::vector<std::uint32_t> colours;
    PlainChunk()
    {
        vertices.reserve(GCODEModel::kReservedVertices);
        normals.reserve(GCODEModel::kReservedVertices);
        speeds.reserve(GCODEModel::kReservedVertices);
    }
    void clear()
    {
        vertices.clear();
        normals.clear();
        speeds.clear();
        colours.clear();
    }
};

// Writes count vertices' arrays in chunks as the reader fills them, the chunks shared out among
// as many threads as the reader has workers (one less than the cores, at most seven), each
// filling every so many chunks, as the reader's workers do.
void writeStrandArrays(std::vector<PlainChunk>& chunks, std::uint32_t count)
{
    const std::size_t chunkCount = (count + GCODEModel::kMaxVertices - 1) / GCODEModel::kMaxVertices;
    if (chunks.size() < chunkCount)
        chunks.resize(chunkCount);
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t threads = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 7u);
    const auto fill = [&chunks, count, chunkCount, threads](std::size_t first) {
        for (std::size_t next = first; next < chunkCount; next += threads) {
            PlainChunk& chunk = chunks[next];
            chunk.clear();
            const std::uint32_t start = static_cast<std::uint32_t>(next) * GCODEModel::kMaxVertices;
            const std::uint32_t here = std::min(count - start, GCODEModel::kMaxVertices);
            chunk.colours.reserve(here);
            for (std::uint32_t k = 0; k < here; ++k) {
                const float f = static_cast<float>(start + k);
                chunk.vertices.push_back({ f, f, f });
                chunk.normals.push_back({ 0, 0, 1 });
                chunk.speeds.push_back(f);
                chunk.colours.push_back(start + k);
            }
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t first = 0; first < threads; ++first)
        workers.emplace_back(fill, first);
    for (std::thread& worker : workers)
        worker.join();
}

// Fresh arrays each time, or (reused) the arrays of the run before filled again.
void strandArrays(benchmark::State& state, bool reused)
{
    const std::string& path = fileFor(state);
    if (skippedWithoutFile(state, path))
        return;
    const std::uint32_t count = previewVertexCount(path);
    std::vector<PlainChunk> kept;
    if (reused)
        writeStrandArrays(kept, count);
    for (auto _ : state) {
        std::vector<PlainChunk> fresh;
        std::vector<PlainChunk>& chunks = reused ? kept : fresh;
        writeStrandArrays(chunks, count);
        benchmark::DoNotOptimize(chunks.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_StrandArraysFresh(benchmark::State& state) { strandArrays(state, false); }
BENCHMARK(BM_StrandArraysFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_StrandArraysReused(benchmark::State& state) { strandArrays(state, true); }
BENCHMARK(BM_StrandArraysReused)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLineCount(benchmark::State& state)
{
    const std::string& path = fileFor(state);
    if (skippedWithoutFile(state, path))
        return;
    std::vector<char> block(1 << 17);
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
        for (std::size_t got; in && (got = std::fread(block.data(), 1, block.size(), in.get())) > 0;) {
            for (const char* at = block.data(); (at = static_cast<const char*>(std::memchr(at, '\n', got - static_cast<std::size_t>(at - block.data())))); ++at)
                ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(path)));
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PlainLineCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
