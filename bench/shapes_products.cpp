// The six products made from a flag drawing (three stripes and 36 triangular rays over them) at
// three sizes: 20 x 15, 200 x 150 and 640 x 480 units. A product's time should not grow with the
// drawing's size; BM_Baseline is the same drawing's bare extrusion (flattened and tessellated
// path by path into one triangle list, no meshes, models or footprints), the least work any
// product does, run beside them: read each product's time as a multiple of the baseline at the
// same size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "designformats/svg/SVGHelper.h"
#include "geometry2d/extrude.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "model/SR3DsceneModel.h"
#include "shapes/ExtrudeProducts.h"
#include "shapes/IShapeScene.h"
#include "shapes/TrazioFileImport.h"

namespace {

// The scene fields the builders touch; models are added as the scene would, footprints included.
class BenchScene : public IShapeScene {
public:
    SR3DmeshPool pool;
    SR3DsceneModelGroup root;
    CIwMaterial material;

    SR3DmeshPool* meshPool() override { return &pool; }
    SR3DsceneModelGroup& rootModels() override { return root; }
    unsigned int currentColour() const override { return 0xff336699; }
    CIwFVec3 bedSize() const override { return { 200, 200, 180 }; }
    void showMessage(const std::string&) override { }
    CIwMaterial* displayMaterial() override { return &material; }
    void keepTexture(std::shared_ptr<CIwTexture>) override { }
    bool appendModels(SR3DmeshPool* from, unsigned int first, bool stack, bool, bool) override
    {
        if (first >= from->meshList.size())
            return true;
        SR3DsceneModel group;
        group.newGroup(from, -1, first, unsigned(from->meshList.size()), currentColour(), true, false);
        group.createFootPrint(from);
        if (stack)
            group.stackGroup();
        group.selected = 1;
        return root.append(std::move(group));
    }
};

BezierPath polygon(const std::vector<CIwFVec2>& points)
{
    BezierContour c;
    for (const CIwFVec2& p : points)
        c.addPoint(p);
    c.closed = 1;
    c.calcBBox();
    BezierPath path;
    path.append(c);
    return path;
}

// The flag, `width` units wide, in SVG's orientation (y down).
std::vector<BezierPath> flag(float width)
{
    const float s = width / 640.0f;
    std::vector<BezierPath> paths;
    for (int i = 0; i < 3; ++i) {
        const float y0 = 160.0f * float(i) * s, y1 = 160.0f * float(i + 1) * s;
        paths.push_back(polygon({ { 0, y0 }, { 640 * s, y0 }, { 640 * s, y1 }, { 0, y1 } }));
    }
    const float cx = 320 * s, cy = 240 * s;
    for (int i = 0; i < 36; ++i) {
        const float a = 6.2831853f * float(i) / 36.0f, b = a + 6.2831853f / 72.0f, m = (a + b) / 2.0f;
        paths.push_back(polygon({ { cx + 40 * s * std::cos(a), cy + 40 * s * std::sin(a) },
                                  { cx + 150 * s * std::cos(m), cy + 150 * s * std::sin(m) },
                                  { cx + 40 * s * std::cos(b), cy + 40 * s * std::sin(b) } }));
    }
    return paths;
}

constexpr float kWidths[] = { 20.0f, 200.0f, 640.0f };

// A five-pointed star of ten corners around (cx, cy).
BezierPath star(float cx, float cy, float r)
{
    std::vector<CIwFVec2> corners;
    for (int k = 0; k < 10; ++k) {
        const float a = 6.2831853f * float(k) / 10.0f - 1.5707963f;
        const float d = k % 2 == 0 ? r : 0.4f * r;
        corners.push_back({ cx + d * std::cos(a), cy + d * std::sin(a) });
    }
    return polygon(corners);
}

// The largest flags met in practice: thirteen stripes, a canton and 99 stars on it, 113 paths
// (1,130 pieces of a cookie cutter), 380 units wide.
std::vector<BezierPath> starFlag()
{
    std::vector<BezierPath> paths;
    const float w = 380.0f, h = 200.0f, stripe = h / 13.0f;
    for (int i = 0; i < 13; ++i)
        paths.push_back(polygon({ { 0, stripe * float(i) }, { w, stripe * float(i) }, { w, stripe * float(i + 1) },
                                  { 0, stripe * float(i + 1) } }));
    const float cw = 152.0f, ch = stripe * 7.0f;
    paths.push_back(polygon({ { 0, 0 }, { cw, 0 }, { cw, ch }, { 0, ch } }));
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 11; ++col)
            paths.push_back(star(cw * (float(col) + 0.5f) / 11.0f, ch * (float(row) + 0.5f) / 9.0f, 5.5f));
    return paths;
}

void product(benchmark::State& state, TrazioFileImport::SFTYPE kind)
{
    const std::vector<BezierPath> design = flag(kWidths[state.range(0)]);
    for (auto _ : state) {
        BenchScene scene;
        std::vector<BezierPath> paths = design;
        const bool built =
            TrazioFileImport().convertBeziers(kind, &scene, paths, scene.bedSize(), true, false, false);
        benchmark::DoNotOptimize(built);
        benchmark::DoNotOptimize(scene.pool.meshList.size());
    }
    state.SetLabel(std::to_string(int(kWidths[state.range(0)])) + " units wide");
}

void BM_Baseline(benchmark::State& state)
{
    const std::vector<BezierPath> design = flag(kWidths[state.range(0)]);
    for (auto _ : state) {
        std::vector<BezierPath> paths = design;
        std::vector<CIwFVec3> positions, normals;
        for (BezierPath& p : paths) {
            LinearPath flat;
            extrude::tessBezierPath(p, flat, 0.1f);
            extrude::tessLinearPath(flat, &positions, &normals, { 0, 0, 0 }, { 0, 2, 0 }, false, true);
        }
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetLabel(std::to_string(int(kWidths[state.range(0)])) + " units wide");
}

// The star flag: its bare extrusion (the baseline) beside its cookie cutter, as the scene gets it
// (models and footprints included) and its meshes alone.
void BM_StarFlagBaseline(benchmark::State& state)
{
    const std::vector<BezierPath> design = starFlag();
    for (auto _ : state) {
        std::vector<BezierPath> paths = design;
        std::vector<CIwFVec3> positions, normals;
        for (BezierPath& p : paths) {
            LinearPath flat;
            extrude::tessBezierPath(p, flat, 0.1f);
            extrude::tessLinearPath(flat, &positions, &normals, { 0, 0, 0 }, { 0, 2, 0 }, false, true);
        }
        benchmark::DoNotOptimize(positions.data());
    }
}

void BM_StarFlagCookieCutter(benchmark::State& state)
{
    const std::vector<BezierPath> design = starFlag();
    for (auto _ : state) {
        BenchScene scene;
        std::vector<BezierPath> paths = design;
        const bool built = TrazioFileImport().convertBeziers(TrazioFileImport::SF_COOKIECUTTER, &scene, paths,
                                                             scene.bedSize(), true, false, false);
        benchmark::DoNotOptimize(built);
    }
}

// The star flag's cookie cutter alone: its meshes, without the scene's models and footprints.
void BM_StarFlagCutterMeshes(benchmark::State& state)
{
    const std::vector<BezierPath> design = starFlag();
    for (auto _ : state) {
        SR3DmeshPool pool;
        std::vector<BezierPath> paths = design;
        benchmark::DoNotOptimize(extrude::createCookieCutter(&pool, paths, 0xffffffff, true, { 200, 200, 180 }));
    }
}

// Drawings read once as the import reads them: a detailed one (an outline of 4,000 curves and 108
// small emblems, 900 x 600 units), and two small ones the tests keep because their products were
// slow (a path crossing itself everywhere, and discs and stars over bars from their centres). Each
// drawing's bare extrusion is the baseline beside its cookie cutter and its plain extrusion, both as
// the scene gets them.
const char* const kDrawings[] = { "bench/fixtures/slow-emblem.svg", "tests/fixtures/shapes/slow-cookie-cutter.svg",
                                  "tests/fixtures/shapes/slow-products.svg" };

const std::vector<BezierPath>& drawing(size_t which)
{
    static const std::vector<std::vector<BezierPath>> drawings = [] {
        std::vector<std::vector<BezierPath>> all;
        for (const char* file : kDrawings) {
            std::vector<BezierPath> read;
            SVGHelper(std::string(T3D_BENCH_SOURCE_DIR) + "/" + file).parse(read);
            if (read.empty())
                std::abort();
            all.push_back(std::move(read));
        }
        return all;
    }();
    return drawings[which];
}

void drawingBaseline(benchmark::State& state, size_t which)
{
    const std::vector<BezierPath>& design = drawing(which);
    for (auto _ : state) {
        std::vector<BezierPath> paths = design;
        std::vector<CIwFVec3> positions, normals;
        for (BezierPath& p : paths) {
            LinearPath flat;
            extrude::tessBezierPath(p, flat, 0.1f);
            extrude::tessLinearPath(flat, &positions, &normals, { 0, 0, 0 }, { 0, 2, 0 }, false, true);
        }
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetLabel(kDrawings[which]);
}

// The product's size beside its time: its meshes, their corners and the runs of its footprints.
void countProduct(benchmark::State& state, const BenchScene& scene)
{
    size_t vertices = 0, runs = 0;
    for (const SR3Dmesh& m : scene.pool.meshList)
        vertices += m.verts.size();
    for (const SR3DsceneModel& group : scene.root.models) {
        runs += group.footprint.runCount();
        for (const SR3DsceneModel& part : group.children)
            runs += part.footprint.runCount();
    }
    state.counters["meshes"] = double(scene.pool.meshList.size());
    state.counters["vertices"] = double(vertices);
    state.counters["runs"] = double(runs);
}

// The page faults the process took so far: on this kind of machine a fresh page can cost tens of
// microseconds, more than the work done in it.
double pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

void drawingProduct(benchmark::State& state, size_t which, TrazioFileImport::SFTYPE kind)
{
    const std::vector<BezierPath>& design = drawing(which);
    const double faultsBefore = pageFaults();
    for (auto _ : state) {
        BenchScene scene;
        std::vector<BezierPath> paths = design;
        const bool built = TrazioFileImport().convertBeziers(kind, &scene, paths, scene.bedSize(), true, false, false);
        if (!built)
            state.SkipWithError("the drawing gave no product");
        benchmark::DoNotOptimize(scene.pool.meshList.size());
        state.PauseTiming();
        countProduct(state, scene);
        state.ResumeTiming();
    }
    state.counters["faults"] = benchmark::Counter(pageFaults() - faultsBefore, benchmark::Counter::kAvgIterations);
    state.SetLabel(kDrawings[which]);
}

void BM_EmblemBaseline(benchmark::State& state) { drawingBaseline(state, 0); }
void BM_EmblemCookieCutter(benchmark::State& state) { drawingProduct(state, 0, TrazioFileImport::SF_COOKIECUTTER); }
void BM_EmblemExtrusion(benchmark::State& state) { drawingProduct(state, 0, TrazioFileImport::SF_EXTRUDE); }

// The two small drawings, by their place in kDrawings.
void BM_SmallDrawingBaseline(benchmark::State& state) { drawingBaseline(state, size_t(state.range(0))); }
void BM_SmallDrawingCookieCutter(benchmark::State& state)
{
    drawingProduct(state, size_t(state.range(0)), TrazioFileImport::SF_COOKIECUTTER);
}
void BM_SmallDrawingExtrusion(benchmark::State& state)
{
    drawingProduct(state, size_t(state.range(0)), TrazioFileImport::SF_EXTRUDE);
}

void BM_Extrusion(benchmark::State& state) { product(state, TrazioFileImport::SF_EXTRUDE); }
void BM_CookieCutter(benchmark::State& state) { product(state, TrazioFileImport::SF_COOKIECUTTER); }
void BM_JewelleryBox(benchmark::State& state) { product(state, TrazioFileImport::SF_JEWELBOX); }
void BM_Stencil(benchmark::State& state) { product(state, TrazioFileImport::SF_STENCIL); }
void BM_StencilBox(benchmark::State& state) { product(state, TrazioFileImport::SF_STENCILBOX); }
void BM_Pendant(benchmark::State& state) { product(state, TrazioFileImport::SF_EMBOSS); }

}  // namespace

BENCHMARK(BM_Baseline)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extrusion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CookieCutter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JewelleryBox)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stencil)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StencilBox)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pendant)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarFlagBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarFlagCookieCutter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarFlagCutterMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmblemBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmblemCookieCutter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmblemExtrusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDrawingBaseline)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDrawingCookieCutter)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDrawingExtrusion)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);
