// Flattening and drawing a scene of 1,000,000 triangles (100 models of 10,000). Read each result as
// a ratio to the bare loop run beside it: BM_CopyBaseline for the flattening, BM_DrawBaseline (one
// client-array draw of the same triangles) for the drawing.
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "graphics/SDLwindow.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "model/SR3DsceneModelGroup.h"

namespace {

// Times two scene operations, each beside a plain loop over the same geometry. One pool mesh
// stands behind all the models, so the baselines read that mesh directly and repeat it once per
// model, while the measured calls go through the model list. The scene is built on first use and
// shared by the benchmarks; the two that draw also need the GL setup and skip with an error if it
// fails.
constexpr int kModels = 100;
constexpr int kTrianglesPerModel = 10000;

struct Scene {
    SR3DmeshPool pool;
    SR3DsceneModelGroup list;

    Scene()
    {
        // The fixed seed repeats the same triangles from run to run, which keeps timings
        // comparable.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        SR3Dmesh mesh("bench", 0, 0xff808080);
        for (int t = 0; t < kTrianglesPerModel; ++t) {
            const CIwFVec3 c { d(rng) * 20, d(rng) * 20, d(rng) * 20 };
            mesh.verts.insert(mesh.verts.end(), { c, c + CIwFVec3(1, 0, 0), c + CIwFVec3(0, 1, 0) });
        }
        // No corner is shared: the indices are simply 0 to 29,999, so the baseline's unindexed
        // glDrawArrays draws the same triangles.
        mesh.indices.resize(mesh.verts.size());
        std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
        mesh.drawCount = uint32_t(mesh.indices.size());
        mesh.calcNormals();
        mesh.box.bboxFromVerts(mesh.verts);
        // The mesh is appended complete, as the pool's first, which is why the models and both
        // baselines use index 0.
        pool.appendMesh(mesh);
        for (int i = 0; i < kModels; ++i) {
            SR3DsceneModel m(0, &pool);
            m.Rotate(CIwFMat::rotationY(0.01f * float(i)), {});
            // Lays the models out on a 10 by 10 grid, 50 apart: model 37 goes to x = 350, z = 150.
            m.Translate({ float(i % 10) * 50.0f, 0, float(i / 10) * 50.0f });
            list.append(m);
        }
    }
};

// Each benchmark calls this ahead of its timed loop, so building the scene is not measured.
Scene& scene()
{
    static Scene s;
    return s;
}

void BM_CopyBaseline(benchmark::State& state)
{
    const std::vector<CIwFVec3>& verts = scene().pool.meshList[0].verts;
    for (auto _ : state) {
        std::vector<float> out;
        // Four floats a vertex is twelve a triangle: one normal and three corners. That makes
        // 12,000,000 floats, reserved once so that growth does not add to the baseline.
        out.reserve(size_t(kModels) * verts.size() * 4);
        for (int i = 0; i < kModels; ++i)
            for (size_t k = 0; k < verts.size(); k += 3) {
                out.insert(out.end(), { 0, 0, 1 });
                for (size_t c = 0; c < 3; ++c)
                    out.insert(out.end(), { verts[k + c].x, verts[k + c].y, verts[k + c].z });
            }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond);

void BM_MergedTriangleList(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        std::vector<float> out;
        s.list.mergedTriangleList(&s.pool, out, true, true, false, false, 0, {});
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kModels) * kTrianglesPerModel);
}
BENCHMARK(BM_MergedTriangleList)->Unit(benchmark::kMillisecond);

// One off-screen window with the application's GL context, made once.
bool glReady()
{
    static const bool ready = [] {
        // Must come before SDL starts its video subsystem, which reads this variable; the final 0
        // keeps a driver the user has already set.
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SR3D::Init(1, 0);
        SDLwindow::setSharedGlContext(true);
        // Static, because the window has to outlive this lambda for the benchmarks that draw
        // later.
        static SDLwindow window;
        if (!window.init("bench", 512, 512, SDL_WINDOW_OPENGL, ""))
            return false;
        SR3D::SetCurrentWindow(&window);
        SR3D::setViewRect(0, 0, 512, 512);
        SR3D::SetOrtho(-600.0f, 600.0f, -600.0f, 600.0f, -1000.0f, 1000.0f);
        return true;
    }();
    return ready;
}

void BM_DrawBaseline(benchmark::State& state)
{
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    const SR3Dmesh& mesh = scene().pool.meshList[0];
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.verts.data());
    glNormalPointer(GL_FLOAT, 0, mesh.norms.data());
    for (auto _ : state) {
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kModels; ++i)
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(mesh.verts.size()));
        // Waits until the drawing is done; otherwise the loop could time only the queuing of
        // commands.
        glFinish();
    }
}
BENCHMARK(BM_DrawBaseline)->Unit(benchmark::kMillisecond);

void BM_DrawScene(benchmark::State& state)
{
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    Scene& s = scene();
    CIwFMat view;
    for (auto _ : state) {
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s.list.render(&s.pool, view, true, IW_GX_TRI_LIST, false, false, 0, 0);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kModels) * kTrianglesPerModel);
}
BENCHMARK(BM_DrawScene)->Unit(benchmark::kMillisecond);

}  // namespace
