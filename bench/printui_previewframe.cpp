// One frame of the G-code preview over about 50 MB of the slicing engine's G-code, the whole tool
// path shown: clearing its view, the camera, the tool path and the bed grid, as the preview draws
// them at each frame of a turn by the user. Read BM_PreviewFrame as a ratio to
// BM_BareToolPathFrame, run beside it on the same GL context: the same container drawn with the
// same projection and matrix and nothing else. Goal: at most 1.2. BM_PreviewFrameUnchanged is a
// frame that changes nothing of the view (a hovered button elsewhere, a printer's light): the
// preview shows the picture it kept.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/BenchWindow.h"
#include "bench/EngineGcodeFile.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "printing/GCODEModelsContainer.h"
#include "printing/GCODEReader.h"
#include "printui/GCODEModelsWidget.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A window with the preview and the engine G-code read into it, shared by the benchmarks.
struct Rig {
    BenchWindow window { kWidth, kHeight };
    std::shared_ptr<GCODEModelsWidget> preview = window.show(std::make_shared<GCODEModelsWidget>());

    Rig()
    {
        preview->screenPos = CIwFVec2(0, 0);
        preview->size = CIwFVec2(float(kWidth), float(kHeight));
        const std::string& path = benchgcode::gcodeFile();
        if (path.empty())
            return;
        preview->gcodeContainer = std::make_shared<GCODEModelsContainer>();
        GCODEReader(preview->gcodeContainer).readGCODEFile(path.c_str());
    }

};

Rig& rig()
{
    static Rig r;
    return r;
}

bool skippedWithoutToolPath(benchmark::State& state, const Rig& r)
{
    if (!r.preview->gcodeContainer || r.preview->gcodeContainer->totalVertexCount == 0) {
        state.SkipWithError("no engine G-code to draw");
        return true;
    }
    return false;
}

void BM_PreviewFrame(benchmark::State& state)
{
    Rig& r = rig();
    if (skippedWithoutToolPath(state, r))
        return;
    // While the user turns the view, every frame draws it and keeps no picture.
    r.preview->dragging = true;
    for (auto _ : state) {
        r.preview->draw();
        glFinish();
    }
    r.preview->dragging = false;
    state.counters["strands"] = double(r.preview->gcodeContainer->totalVertexCount / 10);
}
BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMillisecond);

void BM_PreviewFrameUnchanged(benchmark::State& state)
{
    Rig& r = rig();
    if (skippedWithoutToolPath(state, r))
        return;
    r.preview->draw();  // drawn once, and kept
    for (auto _ : state) {
        r.preview->draw();
        glFinish();
    }
}
BENCHMARK(BM_PreviewFrameUnchanged)->Unit(benchmark::kMillisecond);

void BM_BareToolPathFrame(benchmark::State& state)
{
    Rig& r = rig();
    if (skippedWithoutToolPath(state, r))
        return;
    // The preview's camera: Z-up G-code turned Y-up, then the orbit, at its distance.
    CIwFMat view = r.preview->viewMatrix;
    view.t = CIwFVec3(0, 0, r.preview->cameraDistance);
    CIwFMat swap;
    swap.SetRow(1, { 0, 0, -1 });
    swap.SetRow(2, { 0, 1, 0 });
    CIwFMat matrix = swap * view;
    matrix.t = view.t;
    for (auto _ : state) {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.95f, 0.95f, 0.96f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SR3D::SetFarZNearZ(2500.0f, 1.0f);
        SR3D::SetPerspMul(800.0f);
        SR3D::SetModelMatrix(&matrix);
        SR3D::LightingOn();
        r.preview->gcodeContainer->draw(100.0f);
        SR3D::LightingOff();
        glFinish();
    }
}
BENCHMARK(BM_BareToolPathFrame)->Unit(benchmark::kMillisecond);

}  // namespace
