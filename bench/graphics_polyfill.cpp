// The software filler per frame of the 2D editor: recording a contour's crossings and filling the
// raster. Read BM_FillRaster as a ratio to BM_ClearRaster (a plain pass over the same pixels).
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "graphics/polyFill.h"

namespace {

constexpr unsigned kSize = 1024;

// A star of 64 points around the raster centre, first point repeated.
std::vector<float> star()
{
    std::vector<float> v;
    for (int i = 0; i <= 64; ++i) {
        const float a = float(i % 64) * 6.2831853f / 64.0f;
        const float r = (i % 2 ? 200.0f : 480.0f);
        v.insert(v.end(), { 1.0f, 512.0f + r * std::sin(a), 512.0f - r * std::cos(a) });
    }
    return v;
}

void BM_ClearRaster(benchmark::State& state)
{
    std::vector<uint32_t> raster(kSize * kSize);
    for (auto _ : state) {
        std::fill(raster.begin(), raster.end(), 0u);
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(BM_ClearRaster);

void BM_RecordStar(benchmark::State& state)
{
    std::vector<uint32_t> raster(kSize * kSize);
    polyFill filler;
    filler.setup(kSize, kSize, raster.data());
    const std::vector<float> v = star();
    for (auto _ : state) {
        filler.clear();
        filler.polyPolysub(v.data(), int(v.size()));
    }
}
BENCHMARK(BM_RecordStar);

void BM_FillRaster(benchmark::State& state)
{
    std::vector<uint32_t> raster(kSize * kSize);
    polyFill filler;
    filler.setup(kSize, kSize, raster.data());
    const std::vector<float> v = star();
    for (auto _ : state) {
        filler.clear();
        filler.polyPolysub(v.data(), int(v.size()));
        filler.render(CIwFVec2(0, 0), CIwFVec2(kSize, kSize), 0xFF0000FFu);
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(BM_FillRaster);

}  // namespace
