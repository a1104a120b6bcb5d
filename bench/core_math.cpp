// Per-frame math of picking and drawing. Read each result as a ratio to BM_MatrixProduct, the cheapest
// whole-matrix operation, run beside it.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/CIwFMat.h"
#include "core/bbox3d.h"
#include "core/u3d.h"

namespace {

std::vector<CIwFVec3> randomPoints(size_t n)
{
    // The fixed seed gives both triangle benchmarks the same points on every run, so their times
    // stay comparable.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    std::vector<CIwFVec3> v(n);
    for (auto& p : v)
        p = { d(rng), d(rng), d(rng) };
    return v;
}

// Rotations and a translation without scaling, so long chains of products neither blow up nor
// shrink to zero in the rotation part.
const CIwFMat kModel = CIwFMat::rotationY(0.4f) * CIwFMat::rotationX(0.2f) * CIwFMat::translation({ 1, 2, 3 });

void BM_MatrixProduct(benchmark::State& state)
{
    CIwFMat m = kModel;
    for (auto _ : state) {
        // Each product feeds the next, so the loop cannot be folded into one multiplication.
        m = m * kModel;
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixProduct);

void BM_MatrixInverse(benchmark::State& state)
{
    CIwFMat m = kModel;
    for (auto _ : state) {
        // Inverting the previous result swings between the model's inverse and, up to rounding,
        // the model itself.
        m = m.inverse();
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixInverse);

void BM_BoxTriangleTest(benchmark::State& state)
{
    const auto pts = randomPoints(3 * 1024);
    bbox3d box;
    box.update(CIwFVec3 { -0.5f, -0.5f, -0.5f });
    box.update(CIwFVec3 { 0.5f, 0.5f, 0.5f });
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(box.intersectsTriangle(&pts[i]));
        // The size is a multiple of 3, so i + 2 stays in range: after 3069 comes 3072 % 3072 = 0.
        i = (i + 3) % pts.size();
    }
}
BENCHMARK(BM_BoxTriangleTest);

void BM_PickTriangle(benchmark::State& state)
{
    const auto pts = randomPoints(3 * 1024);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(u3d::calculateIntersection(pts[i], pts[i + 1], pts[i + 2], { 0.1f, 0.2f, -5 }));
        i = (i + 3) % pts.size();
    }
}
BENCHMARK(BM_PickTriangle);

} // namespace
