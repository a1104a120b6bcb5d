// Welding and edge finding of the boolean operands. Read each result as a ratio to
// BM_CopyCorners, one plain pass over the same corners, run beside it: both operations are
// single hashed passes, so the ratios should stay flat as the grid grows.
#include <vector>

#include <benchmark/benchmark.h>

#include "model/SR3DrepairMesh.h"

namespace {

// A closed-looking grid of n x n quads as a triangle soup, six corners a quad.
std::vector<float> gridSoup(int n)
{
    std::vector<float> corners;
    corners.reserve(size_t(n) * size_t(n) * 18);
    const float step = 0.37f;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float x0 = float(i) * step, x1 = float(i + 1) * step;
            const float z0 = float(j) * step, z1 = float(j + 1) * step;
            const float quad[6][3] = { { x0, 0, z0 }, { x1, 0, z0 }, { x1, 0, z1 },
                                       { x0, 0, z0 }, { x1, 0, z1 }, { x0, 0, z1 } };
            for (const auto& c : quad)
                corners.insert(corners.end(), { c[0], c[1], c[2] });
        }
    }
    return corners;
}

void BM_CopyCorners(benchmark::State& state)
{
    const std::vector<float> corners = gridSoup(int(state.range(0)));
    for (auto _ : state) {
        std::vector<float> copy(corners);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(corners.size() / 3));
}
BENCHMARK(BM_CopyCorners)->Arg(64)->Arg(256);

void BM_Weld(benchmark::State& state)
{
    const std::vector<float> corners = gridSoup(int(state.range(0)));
    for (auto _ : state) {
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
        SR3DrepairMesh::createIndicesFromTriangles(corners, vertices, indices, 1e-4f);
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(corners.size() / 3));
}
BENCHMARK(BM_Weld)->Arg(64)->Arg(256);

void BM_FindEdges(benchmark::State& state)
{
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    SR3DrepairMesh::createIndicesFromTriangles(gridSoup(int(state.range(0))), vertices, indices, 1e-4f);
    for (auto _ : state) {
        SR3DrepairMesh::EdgeTable edges;
        uint32_t open = 0, shared = 0;
        benchmark::DoNotOptimize(SR3DrepairMesh::findEdges(indices, edges, open, shared));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
}
BENCHMARK(BM_FindEdges)->Arg(64)->Arg(256);

}  // namespace
