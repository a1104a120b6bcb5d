// Flattening and extrusion of a text-sized load: 1,000 glyph-like shapes of two contours each
// (a smooth outer outline and a hole, as in "o", "a" or "e"), 2,000 contours in all. The counter
// "contour" reports the time per contour; compare runs against a baseline run beside them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry2d/extrude.h"

namespace {

constexpr int kGlyphs = 1000;
constexpr int kContours = 2 * kGlyphs;

// A wobbly closed loop around (cx, cy): the polyline becomes a smooth Bezier contour through the
// polyline's points, the way traced or font outlines arrive.
BezierContour loop(float cx, float cy, float rx, float ry, int points, float phase, bool clockwise)
{
    LinearContour poly;
    for (int i = 0; i < points; ++i) {
        const float a = (clockwise ? -1.0f : 1.0f) * 6.2831853f * float(i) / float(points);
        const float wobble = 1.0f + 0.08f * std::sin(3.0f * a + phase);
        poly.addPoint({ cx + rx * wobble * std::cos(a), cy + ry * wobble * std::sin(a) });
    }
    return BezierContour(poly);
}

std::vector<BezierPath> makeGlyphs()
{
    std::vector<BezierPath> glyphs;
    glyphs.reserve(kGlyphs);
    for (int g = 0; g < kGlyphs; ++g) {
        const float x = float(g % 50) * 12.0f;
        const float y = float(g / 50) * 16.0f;
        const int n = 8 + g % 9;
        BezierPath glyph;
        glyph.append(loop(x + 5, y + 7, 5, 7, n, float(g), false));
        glyph.append(loop(x + 5, y + 7, 2.5f, 4, n / 2 + 2, float(g) * 0.5f, true));
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

void reportPerContour(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kContours);
    state.counters["contour"] = benchmark::Counter(double(kContours),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Flattening alone, with the tolerance of 3D text.
void BM_FlattenGlyphs(benchmark::State& state)
{
    std::vector<BezierPath> glyphs = makeGlyphs();
    for (auto _ : state) {
        size_t points = 0;
        for (BezierPath& g : glyphs) {
            LinearPath flat;
            extrude::tessBezierPath(g, flat, 0.2f);
            points += flat.contours.size();
        }
        benchmark::DoNotOptimize(points);
    }
    reportPerContour(state);
}

// The 3D-text road: each glyph flattened and extruded on its own, caps and walls.
void BM_ExtrudeGlyphByGlyph(benchmark::State& state)
{
    std::vector<BezierPath> glyphs = makeGlyphs();
    for (auto _ : state) {
        std::vector<CIwFVec3> positions, normals;
        for (BezierPath& g : glyphs) {
            LinearPath flat;
            extrude::tessBezierPath(g, flat, 0.2f);
            extrude::tessLinearPath(flat, &positions, &normals, { 0, 0, 0 }, { 0, 5, 0 }, false, true);
        }
        benchmark::DoNotOptimize(positions.data());
    }
    reportPerContour(state);
}

// The design road: every contour in one path, extruded in one call (odd rule), and united.
void BM_ExtrudeOnePath(benchmark::State& state)
{
    std::vector<BezierPath> glyphs = makeGlyphs();
    BezierPath all;
    for (BezierPath& g : glyphs)
        all.append(g);
    const bool unite = state.range(0) != 0;
    for (auto _ : state) {
        LinearPath flat;
        extrude::tessBezierPath(all, flat, 0.2f);
        std::vector<CIwFVec3> positions, normals;
        extrude::tessLinearPath(flat, &positions, &normals, { 0, 0, 0 }, { 0, 5, 0 }, unite, true);
        benchmark::DoNotOptimize(positions.data());
    }
    reportPerContour(state);
}

}  // namespace

BENCHMARK(BM_FlattenGlyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeGlyphByGlyph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeOnePath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
