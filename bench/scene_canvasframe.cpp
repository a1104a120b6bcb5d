// One frame of the 3D view over a scene of a million triangles. The view picks (flat colour ids
// and a one-pixel read-back) only when the pointer moved or what lies under it changed, so a
// frame of a still pointer is the lit visible pass alone. Read BM_CanvasFrame as a ratio to
// BM_BareLitFrame, run beside it on the same GL context: the same mesh drawn lit from GL buffers
// with the same culling. Goal: at most 1.1. BM_HoverFrame is a frame after a pointer move, read
// against BM_BareTwoPassFrame (the same mesh once flat with the pixel read back, once lit).
// BM_OrbitStep is one step of a view turn: the camera moved and
// the frame drawn. BM_PickOnly and BM_RenderOnly split the frame into its two passes. The view
// draws meshes from GL buffers uploaded once per change of the mesh: the rig draws one frame
// before timing (the upload of a new mesh), and the frames counted upload nothing ("uploads").
// A closed mesh seen from outside draws only its faces turned towards the eye; whether a mesh is
// closed is worked out once per change of its indices (BM_ChangedMeshFrame: a frame after the
// indices changed, with their upload and that check) and its facing once per move of its vertices.
// BM_DragStep times one pointer move of the selected model, which must not touch the mesh's
// vertices (a move changes the model matrix only).
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/BenchWindow.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "model/SR3DmeshBuffers.h"
#include "scene/SR3Dcanvas.h"
#include "shapes/SR3Dshapes.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// 6 faces x 289 x 289 cells x 2 triangles: just over a million triangles.
constexpr unsigned kDivisions = 289;

// A window with the 3D view and a scene of one finely divided box, shared by the benchmarks.
struct Rig {
    BenchWindow window { kWidth, kHeight };
    std::shared_ptr<SR3Dcanvas> canvas = window.show(std::make_shared<SR3Dcanvas>());
    size_t triangles = 0;

    Rig()
    {
        canvas->addScene(std::make_unique<SRscene>(0, nullptr, canvas->handleShapes));
        SR3Dmesh mesh = SR3Dshapes::cuboid({ 0, 30, 0 }, { 30, 30, 30 }, kDivisions, 0xfffca01f, false);
        triangles = mesh.indices.size() / 3;
        meshes.appendMesh(std::move(mesh));
        SR3DsceneModel model(unsigned(meshes.meshList.size() - 1), &meshes);
        model.material.ambient = model.material.diffuse = 0xfffca01f;
        model.selected = 1;
        canvas->currentScene()->models.append(model);
        canvas->screenPos = CIwFVec2(0, 0);
        canvas->size = CIwFVec2(float(kWidth), float(kHeight));
        // The pointer over the model, so the picking pass finds it.
        sui::engine().lastPointer = { kWidth / 2, kHeight / 2 };
        // The first frame after a mesh is added uploads it.
        canvas->render();
        glFinish();
    }

};

Rig& rig()
{
    static Rig r;
    return r;
}

void BM_CanvasFrame(benchmark::State& state)
{
    Rig& r = rig();
    const uint64_t uploads = SR3DmeshBuffers::uploadCount();
    for (auto _ : state) {
        r.canvas->render();
        glFinish();
    }
    state.counters["uploads"] = double(SR3DmeshBuffers::uploadCount() - uploads);
    state.counters["triangles"] = double(r.triangles);
    state.counters["picked"] = r.canvas->currentScene()->touchId;
}
BENCHMARK(BM_CanvasFrame)->Unit(benchmark::kMillisecond);

// The same mesh drawn the plainest way that does the view's work: from GL buffers of its own
// (uploaded once, before timing), depth tested with back faces culled in both passes as the view
// culls a closed mesh seen from outside; flat over the whole viewport with the pixel under the
// pointer read back, then lit with the view's lights.
struct BareBuffers {
    GLuint names[3] {};
    GLsizei count = 0;

    explicit BareBuffers(const SR3Dmesh& mesh)
    {
        glGenBuffers(3, names);
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.verts.size() * sizeof(CIwFVec3)), mesh.verts.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, names[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.norms.size() * sizeof(CIwFVec3)), mesh.norms.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[2]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        count = GLsizei(mesh.indices.size());
    }
    ~BareBuffers() { glDeleteBuffers(3, names); }

    void draw(bool withNormals) const
    {
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        if (withNormals) {
            glBindBuffer(GL_ARRAY_BUFFER, names[1]);
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, nullptr);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[2]);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
};

// The bare frame: with `pick`, the flat id pass and its read-back first.
void bareFrames(benchmark::State& state, bool pick)
{
    Rig& r = rig();
    SRscene& scene = *r.canvas->currentScene();
    const SR3Dmesh& mesh = meshes.meshList[size_t(scene.models.models[0].meshIndex)];
    const BareBuffers buffers(mesh);
    for (auto _ : state) {
        glViewport(0, 0, kWidth, kHeight);
        scene.setProjection();
        scene.setSceneMatrix();
        SR3D::SetModelMatrix(&scene.viewMatrix);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Flat ids and the pixel under the pointer.
        if (pick) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDisable(GL_LIGHTING);
            glColor4ub(0, 1, 0, 255);
            buffers.draw(false);
            uint8_t pixel[4];
            glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            benchmark::DoNotOptimize(pixel);
        }
        // Lit.
        glClearColor(0.95f, 0.95f, 0.96f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SRscene::setLighting();
        glEnable(GL_LIGHTING);
        glColor4ub(31, 160, 252, 255);
        buffers.draw(true);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glFinish();
    }
    state.counters["triangles"] = double(buffers.count / 3);
}

void BM_BareTwoPassFrame(benchmark::State& state)
{
    bareFrames(state, true);
}
BENCHMARK(BM_BareTwoPassFrame)->Unit(benchmark::kMillisecond);

void BM_BareLitFrame(benchmark::State& state)
{
    bareFrames(state, false);
}
BENCHMARK(BM_BareLitFrame)->Unit(benchmark::kMillisecond);

// A frame after the pointer moved over the model: the hover may have changed, so it picks.
void BM_HoverFrame(benchmark::State& state)
{
    Rig& r = rig();
    int step = 1;
    for (auto _ : state) {
        sui::engine().lastPointer = { kWidth / 2 + step, kHeight / 2 };
        step = -step;
        r.canvas->render();
        glFinish();
    }
    sui::engine().lastPointer = { kWidth / 2, kHeight / 2 };
    state.counters["picked"] = r.canvas->currentScene()->touchId;
}
BENCHMARK(BM_HoverFrame)->Unit(benchmark::kMillisecond);

void BM_ChangedMeshFrame(benchmark::State& state)
{
    Rig& r = rig();
    SR3Dmesh& mesh = meshes.meshList[size_t(r.canvas->currentScene()->models.models[0].meshIndex)];
    for (auto _ : state) {
        mesh.arraysChanged(SR3DmeshBuffers::bit(SR3DmeshBuffers::INDICES));
        r.canvas->render();
        glFinish();
    }
}
BENCHMARK(BM_ChangedMeshFrame)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state)
{
    Rig& r = rig();
    SRscene& scene = *r.canvas->currentScene();
    scene.touchId = 256;
    scene.dragReady = true;
    scene.touchPoint = scene.lastTouchPoint = CIwFVec3();
    float step = 0.01f;
    for (auto _ : state) {
        scene.dragSelected(CIwFVec3(step, 0, 0), false);
        step = -step;
    }
    scene.onRelease(0, false);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

// One step of an orbit: the view turned a little, as a pointer move of a view drag turns it, and
// the frame of the new camera drawn. While the view turns, the models' vertices stay as they are.
void BM_OrbitStep(benchmark::State& state)
{
    Rig& r = rig();
    SRscene& scene = *r.canvas->currentScene();
    const uint64_t uploads = SR3DmeshBuffers::uploadCount();
    float step = 0.01f;
    int steps = 0;
    for (auto _ : state) {
        scene.dragRotate(CIwFVec2(step, 0.0f));
        r.canvas->render();
        glFinish();
        if (++steps % 20 == 0)
            step = -step;
    }
    scene.rotatingView = false;
    state.counters["uploads"] = double(SR3DmeshBuffers::uploadCount() - uploads);
}
BENCHMARK(BM_OrbitStep)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_PickOnly(benchmark::State& state)
{
    Rig& r = rig();
    SRscene& scene = *r.canvas->currentScene();
    for (auto _ : state) {
        SR3D::SetColClear(0, 0, 0, 255);
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.touch(kWidth / 2, kHeight / 2);
        glFinish();
    }
}
BENCHMARK(BM_PickOnly)->Unit(benchmark::kMillisecond);

void BM_RenderOnly(benchmark::State& state)
{
    Rig& r = rig();
    SRscene& scene = *r.canvas->currentScene();
    for (auto _ : state) {
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.render(kWidth / 2, kHeight / 2);
        glFinish();
    }
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond);

}  // namespace
