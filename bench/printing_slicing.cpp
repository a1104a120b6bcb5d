// Slicing one bed the application's way beside the slicing engine run on its own with the same
// STL and settings: BM_SliceInApplication writes the bed's STL, runs the engine through the
// print job's slicing step (which reads the engine's output while it runs, checks the G-code
// against the build volume and writes the estimates into its header), and BM_EngineAlone runs
// the same engine with the same arguments on an STL written beforehand, reads its output in one
// blocking read and waits for it.
// Read BM_SliceInApplication as a ratio to BM_EngineAlone: the overhead of the application's
// road. Both are taken from the wall clock; the engine works in a process of its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/EngineGcodeFile.h"
#include "core/ResourceLocator.h"
#include "platform/ChildProcess.h"
#include "printing/CuraSlicing.h"

namespace {

// A bed of nine cylinders, 30 mm tall: a few seconds of slicing.
std::vector<float> bedTriangles()
{
    std::vector<float> grid = benchgcode::cylinderGrid();
    std::vector<float> list;
    // The grid's first nine cylinders (each 48 segments of four triangles), cut to 30 mm.
    const std::size_t perCylinder = 48 * 4 * 12;
    for (std::size_t c = 0; c < 9; ++c) {
        const std::size_t from = (c / 3 * 6 + c % 3) * perCylinder;
        list.insert(list.end(), grid.begin() + static_cast<std::ptrdiff_t>(from),
                    grid.begin() + static_cast<std::ptrdiff_t>(from + perCylinder));
    }
    for (std::size_t i = 0; i < list.size(); i += 12)
        for (std::size_t v = 5; v < 12; v += 3)
            list[i + v] = list[i + v] * 0.4f;
    return list;
}

struct Bed {
    std::string stl = "printing_slicing_bench.stl";
    std::string settings = stl + ".json";
    std::vector<float> triangles = bedTriangles();
    bool ready = false;

    Bed()
    {
        const std::string content = benchgcode::defaultProfileSettings();
        std::ofstream(settings) << content;
        ready = !content.empty() && exportSTLToCura(stl, triangles, 0, 0);
    }
};

Bed& bed()
{
    static Bed instance;
    return instance;
}

// A square bed round the origin that holds the bed's cylinders: the check of the slice runs in
// full, as it does for a printer.
BuildVolume squareVolume()
{
    BuildVolume volume;
    volume.width = volume.depth = 200;
    volume.height = 130;
    return volume;
}

void BM_SliceInApplication(benchmark::State& state)
{
    Bed& b = bed();
    if (!b.ready) {
        state.SkipWithError("the bed or its settings could not be written");
        return;
    }
    for (auto _ : state) {
        exportSTLToCura(b.stl, b.triangles, 0, 0);
        std::string result = curaSlice(b.settings, b.stl, squareVolume(), nullptr);
        if (result.rfind("finished;", 0) != 0) {
            state.SkipWithError("the engine did not slice the bed");
            return;
        }
    }
}
BENCHMARK(BM_SliceInApplication)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EngineAlone(benchmark::State& state)
{
    Bed& b = bed();
    if (!b.ready) {
        state.SkipWithError("the bed or its settings could not be written");
        return;
    }
    const std::string engine = resources::getFullPath("cura engine/CuraEngine");
    for (auto _ : state) {
        // The application's slicing step removes the STL after a good slice: write it again
        // outside the timed part.
        state.PauseTiming();
        exportSTLToCura(b.stl, b.triangles, 0, 0);
        state.ResumeTiming();
        platform::ChildProcess child;
        if (!child.start(engine, { "slice", "-v", "-j", b.settings, "-o", b.stl + ".gcode", "-l", b.stl }, true)) {
            state.SkipWithError("the engine could not be started");
            return;
        }
        benchmark::DoNotOptimize(child.readAll());
        if (!child.wait().success()) {
            state.SkipWithError("the engine failed");
            return;
        }
    }
}
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
