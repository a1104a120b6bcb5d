// Reading a mesh of 1,000,000 triangles as binary STL and as OBJ, beside assimp reading the same
// files in the same run (no post-processing on either side) and admesh checking the STL file as a
// whole process. Compare each pair's times as ratios: the goals are binary STL and OBJ at least 5
// times faster than assimp, STL faster than admesh's whole process. Our readers split large
// files into blocks read on worker threads while assimp reads on one: every reading is timed by
// the wall clock and its processor time counted over the whole process, so that the workers'
// time is seen beside it rather than left out. The counter peak_MB is the most memory each
// benchmark's readings held at once; run one benchmark per process (--benchmark_filter) to
// compare it, as memory one reading freed may be taken again by the next.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "formats3d/obj/OBJimport.h"
#include "formats3d/stl/import3D.h"

namespace {

constexpr int kColumns = 1000;
constexpr int kRows = 500;  // kColumns x kRows quads, two triangles each
constexpr size_t kTriangles = size_t(kColumns) * kRows * 2;

struct BenchFiles {
    std::filesystem::path folder;
    std::string stl;
    std::string obj;

    BenchFiles()
    {
        // A folder of this process's own: two runs side by side (a baseline beside a candidate)
        // must not write, read or remove each other's files.
        folder = std::filesystem::temp_directory_path() / ("t3d-bench-objstl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        stl = (folder / "grid.stl").string();
        obj = (folder / "grid.obj").string();
        write();
    }
    ~BenchFiles() { std::filesystem::remove_all(folder); }

    static float height(int c, int r) { return 2.0f * std::sin(float(c) * 0.05f) * std::cos(float(r) * 0.07f); }

    void write() const
    {
        std::vector<float> points;
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kColumns; ++c)
                points.insert(points.end(), { float(c) * 0.1f, float(r) * 0.1f, height(c, r) });
        const auto at = [&](int c, int r) { return size_t(r) * (kColumns + 1) + size_t(c); };

        FILE* o = std::fopen(obj.c_str(), "wb");
        FILE* s = std::fopen(stl.c_str(), "wb");
        std::fprintf(o, "o grid\n");
        for (size_t i = 0; i < points.size(); i += 3)
            std::fprintf(o, "v %.6f %.6f %.6f\n", points[i], points[i + 1], points[i + 2]);
        char head[80] = "binary grid";
        std::fwrite(head, 1, 80, s);
        const uint32_t count = uint32_t(kTriangles);
        std::fwrite(&count, 4, 1, s);
        const auto facet = [&](size_t a, size_t b, size_t c) {
            std::fprintf(o, "f %zu %zu %zu\n", a + 1, b + 1, c + 1);
            float record[12] = {};
            for (int k = 0; k < 3; ++k) {
                record[3 + k] = points[3 * a + size_t(k)];
                record[6 + k] = points[3 * b + size_t(k)];
                record[9 + k] = points[3 * c + size_t(k)];
            }
            const uint16_t attribute = 0;
            std::fwrite(record, sizeof record, 1, s);
            std::fwrite(&attribute, 2, 1, s);
        };
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                facet(at(c, r), at(c + 1, r), at(c + 1, r + 1));
                facet(at(c, r), at(c + 1, r + 1), at(c, r + 1));
            }
        std::fclose(o);
        std::fclose(s);
        // Written through to the disk before any reading is timed: the readers timed first would
        // otherwise share the processors and the page locks with the write-back of 80 MB.
        for (const std::string& path : { obj, stl }) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
    }
};

const BenchFiles& files()
{
    static const BenchFiles instance;
    return instance;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when it cannot be read.
long statusKB(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kb = std::atol(line + length + 1);
    std::fclose(status);
    return kb;
}

// The most memory the readings of one benchmark held at once beyond what the process held
// before them, as the counter peak_MB: the peak of resident memory is reset before the first
// reading (the files are written before that).
class PeakMemory {
public:
    PeakMemory() : m_before(statusKB("VmRSS"))
    {
        FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        if (clear) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
    }
    void report(benchmark::State& state) const
    {
        state.counters["peak_MB"] = double(statusKB("VmHWM") - m_before) / 1024.0;
    }

private:
    long m_before;
};

void BM_StlOwn(benchmark::State& state)
{
    const std::string& path = files().stl;
    const PeakMemory peak;
    for (auto _ : state) {
        SR3DmeshPool pool;
        bbox3d box;
        if (import3D::importSTL(path.c_str(), &pool, 0xff808080, box, nullptr, nullptr, nullptr) != 0 ||
            pool.meshList.at(0).verts.size() != 3 * kTriangles)
            state.SkipWithError("STL read failed");
        benchmark::DoNotOptimize(pool.meshList.data());
    }
    peak.report(state);
}

void BM_StlAssimp(benchmark::State& state)
{
    const std::string& path = files().stl;
    const PeakMemory peak;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes == 0 || scene->mMeshes[0]->mNumFaces != kTriangles)
            state.SkipWithError("assimp STL read failed");
        benchmark::DoNotOptimize(scene);
    }
    peak.report(state);
}

// admesh's whole process: start, read, check and report.
void BM_StlAdmeshProcess(benchmark::State& state)
{
    const std::string command = "admesh -c '" + files().stl + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("admesh failed or is not installed");
}

void BM_ObjOwn(benchmark::State& state)
{
    const std::filesystem::path path = files().obj;
    const PeakMemory peak;
    for (auto _ : state) {
        SR3DmeshPool pool;
        bbox3d box;
        std::vector<snapPoint> snaps;
        std::vector<std::string> errors;
        OBJimport(&pool, path.parent_path().string(), path.filename().string(), 0xff808080, false, box, snaps, errors,
                  nullptr, nullptr);
        if (pool.meshList.size() != 1 || pool.meshList[0].verts.size() != 3 * kTriangles)
            state.SkipWithError("OBJ read failed");
        benchmark::DoNotOptimize(pool.meshList.data());
    }
    peak.report(state);
}

void BM_ObjAssimp(benchmark::State& state)
{
    const std::string& path = files().obj;
    const PeakMemory peak;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes == 0 || scene->mMeshes[0]->mNumFaces != kTriangles)
            state.SkipWithError("assimp OBJ read failed");
        benchmark::DoNotOptimize(scene);
    }
    peak.report(state);
}

}  // namespace

BENCHMARK(BM_StlOwn)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StlAssimp)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StlAdmeshProcess)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ObjOwn)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ObjAssimp)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
