// Mesh booleans of two overlapping spheres of 19,800 triangles each, through the whole adapter
// (flattening, welding, the kit checks and the pool mesh), beside their limit in the same run:
// CGAL's exact corefinement alone on the same welded records, built into its surfaces and read back
// as an indexed mesh, with nothing checked or repaired (BM_RawCorefineUnion,
// BM_RawCorefineDifference). Read BM_Union / BM_RawCorefineUnion and BM_Difference /
// BM_RawCorefineDifference as ratios, in wall and in process CPU time. BM_KitUnion and
// BM_KitDifference are the kit alone on those welded records (its checks, corefinement and
// rounding), so BM_Difference / BM_KitDifference is what the model layer adds around it;
// BM_WeldBaseline is the adapter's own flattening and welding of both operands, part of every
// whole operation.
#include <array>
#include <stdexcept>
#include <vector>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include "booleankit/CorkBooleans.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModel.h"
#include "tests/model/BooleanOperands.h"

namespace {

using Scene = booleantest::TwoSpheres;

void run(benchmark::State& state, int code)
{
    Scene scene;
    for (auto _ : state) {
        if (!SR3DmergeTriangles::booleanModels(scene.models, &scene.pool, code, 0xff00ff00))
            state.SkipWithError("boolean failed");
        scene.pool.meshList.resize(2);
    }
}

void BM_Union(benchmark::State& state) { run(state, 0); }
void BM_Difference(benchmark::State& state) { run(state, 1); }

void BM_WeldBaseline(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        std::vector<CorkTriMeshHolder> parts;
        for (SR3DsceneModel& m : scene.models)
            SR3DmergeTriangles::createCorkMeshes(m, &scene.pool, CIwFMat(), parts, 0.0f, 1.0f);
        benchmark::DoNotOptimize(parts.data());
    }
}

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;

// A welded record straight into a surface, trusting it to be closed and outward wound.
void toMesh(const CorkTriMesh& record, Mesh& mesh)
{
    std::vector<Point> points;
    std::vector<std::array<std::size_t, 3>> triangles;
    points.reserve(record.n_vertices);
    for (uint32_t v = 0; v < record.n_vertices; ++v) {
        const float* p = record.vertices + 3 * v;
        points.emplace_back(double(p[0]), double(p[1]), double(p[2]));
    }
    triangles.reserve(record.n_triangles);
    for (uint32_t t = 0; t < record.n_triangles; ++t) {
        const uint32_t* i = record.triangles + 3 * t;
        triangles.push_back({ i[0], i[1], i[2] });
    }
    PMP::polygon_soup_to_polygon_mesh(points, triangles, mesh);
}

// The limit: both welded operands built into surfaces, corefined, and the result read back as an
// indexed mesh of float corners, which any use of the result needs.
void rawCorefine(benchmark::State& state, bool difference)
{
    Scene scene;
    std::vector<CorkTriMeshHolder> parts;
    for (SR3DsceneModel& m : scene.models)
        SR3DmergeTriangles::createCorkMeshes(m, &scene.pool, CIwFMat(), parts, 0.0f, 1.0f);
    for (auto _ : state) {
        Mesh a, b, result;
        toMesh(parts[0].get(), a);
        toMesh(parts[1].get(), b);
        const bool done = difference ? PMP::corefine_and_compute_difference(a, b, result)
                                     : PMP::corefine_and_compute_union(a, b, result);
        if (!done)
            state.SkipWithError("corefinement failed");
        std::vector<float> corners;
        corners.reserve(3 * result.number_of_vertices());
        for (Mesh::Vertex_index v : result.vertices()) {
            const Point& p = result.point(v);
            corners.push_back(float(CGAL::to_double(p.x())));
            corners.push_back(float(CGAL::to_double(p.y())));
            corners.push_back(float(CGAL::to_double(p.z())));
        }
        // A surface just built has no removed elements: its indices are the record's own.
        std::vector<uint32_t> triangles;
        triangles.reserve(3 * result.number_of_faces());
        for (Mesh::Face_index f : result.faces())
            for (Mesh::Vertex_index v : CGAL::vertices_around_face(result.halfedge(f), result))
                triangles.push_back(uint32_t(v));
        benchmark::DoNotOptimize(corners.data());
        benchmark::DoNotOptimize(triangles.data());
    }
}

void BM_RawCorefineUnion(benchmark::State& state) { rawCorefine(state, false); }
void BM_RawCorefineDifference(benchmark::State& state) { rawCorefine(state, true); }

// The kit alone on the same welded records: its checks, corefinement and rounding.
void kit(benchmark::State& state, bool difference)
{
    Scene scene;
    std::vector<CorkTriMeshHolder> parts;
    for (SR3DsceneModel& m : scene.models)
        SR3DmergeTriangles::createCorkMeshes(m, &scene.pool, CIwFMat(), parts, 0.0f, 1.0f);
    for (auto _ : state) {
        CorkTriMeshHolder result;
        try {
            if (difference)
                computeDifference(parts[0].get(), parts[1].get(), result.reset());
            else
                computeUnion(parts[0].get(), parts[1].get(), result.reset());
        } catch (const std::runtime_error&) {
            state.SkipWithError("boolean failed");
        }
        benchmark::DoNotOptimize(result.get().vertices);
    }
}

void BM_KitUnion(benchmark::State& state) { kit(state, false); }
void BM_KitDifference(benchmark::State& state) { kit(state, true); }

}  // namespace

// CPU time is the whole process's: the kit and the adapter work on more than one thread.
BENCHMARK(BM_WeldBaseline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RawCorefineUnion)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_KitUnion)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Union)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RawCorefineDifference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_KitDifference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Difference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
