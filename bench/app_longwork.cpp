// The main loop's longest stall while a long action runs: a stencil box made from a heavy drawing,
// and a large STL file read. Each *OnWorker benchmark runs
// the action the way the application does (on a worker, the main loop turning in the wait, the
// result joining the scene on the main thread); each *InPlace one is the honest baseline beside
// it, the same action on the main thread, whose stall is the whole action. Read the counter
// "stall_ms" (the longest gap between two main-loop turns, the hand-over of the result included);
// goal: under 100 ms on the worker road, whatever the input.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/DesignProductWork.h"
#include "app/MeshFileWork.h"
#include "core/file_types.h"
#include "scene/MeshFileRead.h"
#include "bench/BenchWindow.h"
#include "core/LongWork.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "shapes/IShapeScene.h"
#include "shapes/TrazioFileImport.h"
#include "sui/Engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// A scene that takes what it is given and nothing more.
class BenchScene : public IShapeScene {
public:
    SR3DmeshPool* meshPool() override { return &pool; }
    SR3DsceneModelGroup& rootModels() override { return models; }
    unsigned int currentColour() const override { return 0xff1fa0fc; }
    CIwFVec3 bedSize() const override { return { 200, 200, 200 }; }
    bool appendModels(SR3DmeshPool*, unsigned int, bool, bool, bool) override { return true; }
    void showMessage(const std::string&) override {}
    CIwMaterial* displayMaterial() override { return nullptr; }
    void keepTexture(std::shared_ptr<CIwTexture>) override {}

    SR3DmeshPool pool;
    SR3DsceneModelGroup models;
};

// A grid of framed squares, each a path with a hole.
std::string drawingFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = "/tmp/bench_app_longwork_" + std::to_string(::getpid()) + ".svg";
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="120mm" height="120mm" viewBox="0 0 120 120">)";
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 40; ++column) {
            const double x = column * 3.0, y = row * 3.0;
            svg += "<path d=\"M" + std::to_string(x) + " " + std::to_string(y) + " h2.4 v2.4 h-2.4 z M"
                + std::to_string(x + 0.6) + " " + std::to_string(y + 0.6) + " v1.2 h1.2 v-1.2 z\"/>";
        }
    svg += "</svg>";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(svg.c_str(), f);
        std::fclose(f);
    }
    return path;
}

BenchWindow& window()
{
    static BenchWindow w(640, 480);
    return w;
}

const designwork::Request kRequest { TrazioFileImport::SF_STENCILBOX, file_types::FT_SVG, "", true, false, false };

void BM_StallOnWorker(benchmark::State& state)
{
    window();
    designwork::Request request = kRequest;
    request.path = drawingFile();
    double longest = 0;
    // The wait turns the main loop as the progress dialog does, timing every gap between turns.
    LongWork::setPresenter([&](const std::shared_ptr<LongWork::State>& work) {
        auto last = Clock::now();
        while (!work->finished) {
            sui::engine().step();
            const auto now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        return true;
    });
    for (auto _ : state) {
        BenchScene scene;
        designwork::make(scene, request, [&]() -> IShapeScene* { return &scene; });
        benchmark::DoNotOptimize(scene.pool.meshList.size());
    }
    LongWork::setPresenter({});
    state.counters["stall_ms"] = longest;
}
BENCHMARK(BM_StallOnWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StallInPlace(benchmark::State& state)
{
    window();
    const std::string path = drawingFile();
    double longest = 0;
    for (auto _ : state) {
        BenchScene scene;
        sui::engine().step();
        const auto before = Clock::now();
        TrazioFileImport().import(kRequest.kind, &scene, kRequest.type, path, TrazioFileImport::kDesignOffset, 0,
                                  scene.bedSize(), true, false, false);
        sui::engine().step();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        benchmark::DoNotOptimize(scene.pool.meshList.size());
    }
    state.counters["stall_ms"] = longest;
}
BENCHMARK(BM_StallInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- a large STL file ----

// A ball of 1 280 000 facets as binary STL (some 64 MB).
std::string largeStl()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = "/tmp/bench_app_longwork_" + std::to_string(::getpid()) + ".stl";
    const int rings = 800, segments = 800;
    std::vector<float> facets;
    auto at = [&](int ring, int segment, float* out) {
        const double theta = M_PI * ring / rings, phi = 2 * M_PI * segment / segments;
        out[0] = float(20 * std::sin(theta) * std::cos(phi));
        out[1] = float(20 * std::sin(theta) * std::sin(phi));
        out[2] = float(20 + 20 * std::cos(theta));
    };
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            float a[3], b[3], c[3], d[3];
            at(ring, segment, a);
            at(ring + 1, segment, b);
            at(ring + 1, segment + 1, c);
            at(ring, segment + 1, d);
            for (const float* t : { a, b, d, b, c, d })
                facets.insert(facets.end(), t, t + 3);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return path;
    char header[80] = {};
    std::fwrite(header, 1, sizeof header, f);
    const uint32_t count = uint32_t(facets.size() / 9);
    std::fwrite(&count, 4, 1, f);
    const float normal[3] = { 0, 0, 1 };
    const uint16_t attributes = 0;
    for (size_t i = 0; i + 9 <= facets.size(); i += 9) {
        std::fwrite(normal, 4, 3, f);
        std::fwrite(&facets[i], 4, 9, f);
        std::fwrite(&attributes, 2, 1, f);
    }
    std::fclose(f);
    return path;
}

// Turns the main loop until the work has finished, timing every gap between turns.
LongWork::Presenter timingPresenter(double& longest)
{
    return [&longest](const std::shared_ptr<LongWork::State>& work) {
        auto last = Clock::now();
        while (!work->finished) {
            sui::engine().step();
            const auto now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        return true;
    };
}

void BM_ImportStallOnWorker(benchmark::State& state)
{
    window();
    const std::string path = largeStl();
    double longest = 0;
    LongWork::setPresenter(timingPresenter(longest));
    for (auto _ : state) {
        SR3DmeshPool pool;
        std::shared_ptr<meshwork::StagedMeshes> staged =
            meshwork::read(file_types::FT_STL, "", path, 0xff1fa0fc, false);
        // The hand-over on the main thread is a stall of its own: it is timed too.
        const auto before = Clock::now();
        if (staged)
            meshwork::moveInto(staged->pool, pool);
        sui::engine().step();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        benchmark::DoNotOptimize(pool.meshList.size());
    }
    LongWork::setPresenter({});
    state.counters["stall_ms"] = longest;
}
BENCHMARK(BM_ImportStallOnWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportStallInPlace(benchmark::State& state)
{
    window();
    const std::string path = largeStl();
    double longest = 0;
    for (auto _ : state) {
        SR3DmeshPool pool;
        std::vector<snapPoint> points;
        bbox3d box;
        sui::engine().step();
        const auto before = Clock::now();
        meshfile::read(file_types::FT_STL, &pool, "", path, 0xff1fa0fc, false, points, box);
        sui::engine().step();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        benchmark::DoNotOptimize(pool.meshList.size());
    }
    state.counters["stall_ms"] = longest;
}
BENCHMARK(BM_ImportStallInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
