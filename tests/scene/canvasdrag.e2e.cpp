// The 3D view on a real X display: xdotool presses the left button over a model, drags it to the
// right and lets go, and the model has moved on the bed by one undoable step; with the stretch
// tool it draws a line across a box and drags across the line, and the box has grown along the
// bed. The window is saved for a person to look at (<build>/test-output/scene/).
#include <cmath>

#include <gtest/gtest.h>

#include "graphics/SDLwindow.h"
#include "tests/scene/CanvasTestSupport.h"
#include "tests/support/Xvfb.h"

namespace {

using canvastest::kHeight;
using canvastest::kWidth;

// Xvfb and the X video driver, before the engine starts.
struct XDisplay {
    XDisplay()
    {
        env.unset("SDL_VIDEODRIVER");
        env.set("SDL_VIDEODRIVER", "x11");
    }
    t3dtest::ScopedEnv env;
    t3dtest::Xvfb server;
};

// The view on the X display, reading the real pointer buttons instead of the test kit's.
struct XHost {
    XDisplay display;
    canvastest::Host host { false };
    XHost() { sui::Engine::setMouseStateReader({}); }
};

// Runs the engine until the condition holds or two seconds of real time have passed.
bool pumpUntil(canvastest::Host& host, const std::function<bool()>& done)
{
    return sui::testkit::runUntil(host.fixture, done, 2000, 17);
}

TEST(scene_canvasdrag, anXdotoolDragMovesAModel)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    XHost x;
    ASSERT_TRUE(x.display.server.ready()) << "Xvfb did not start";
    canvastest::Host& host = x.host;
    const int box = host.addBox({ 15, 15, 15 });
    // Release once, so the scene's first drag may move a model.
    host.scene().dragReady = true;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(host.screen->getWindow()->getSDLWindow(), &wx, &wy);
    const int x0 = wx + kWidth / 2, y0 = wy + kHeight / 2 - 30;
    const auto xdo = [](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return t3dtest::runProgram(std::move(args));
    };
    ASSERT_EQ(xdo({ "mousemove", std::to_string(x0), std::to_string(y0) }), 0);
    ASSERT_TRUE(pumpUntil(host, [&] { return host.scene().touchId == 256; })) << "the box is under the pointer";
    ASSERT_EQ(xdo({ "mousedown", "1" }), 0);
    ASSERT_TRUE(pumpUntil(host, [&] { return host.view().dragging; }));
    for (int step = 1; step <= 6; ++step) {
        ASSERT_EQ(xdo({ "mousemove", std::to_string(x0 + 12 * step), std::to_string(y0) }), 0);
        host.frames(3);
    }
    ASSERT_EQ(xdo({ "mouseup", "1" }), 0);
    ASSERT_TRUE(pumpUntil(host, [&] { return !host.view().dragging; }));
    host.frames(5);
    const bbox3d& b = host.scene().models.models[size_t(box)].box;
    EXPECT_GT((b.min.x + b.max.x) / 2, 10.0f) << "dragged to the right";
    EXPECT_NEAR(b.min.y, 0.0f, 1e-3f) << "still on the bed";
    EXPECT_TRUE(host.scene().undoHistory.canUndo());
    EXPECT_TRUE(sui::testkit::screenshot(*host.screen, sui::testkit::outputDir("scene") + "/canvas_e2e_drag.png"));
}

TEST(scene_canvasdrag, anXdotoolStretchGrowsABoxAlongTheBed)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    XHost x;
    ASSERT_TRUE(x.display.server.ready()) << "Xvfb did not start";
    canvastest::Host& host = x.host;
    SRscene& scene = host.scene();
    host.addBox({ 10, 10, 10 }, {}, true);
    scene.setTool(SRscene::TOOL_STRETCH, false);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(host.screen->getWindow()->getSDLWindow(), &wx, &wy);
    const auto xdo = [](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return t3dtest::runProgram(std::move(args));
    };
    const auto moveTo = [&](int px, int py) {
        ASSERT_EQ(xdo({ "mousemove", std::to_string(wx + px), std::to_string(wy + py) }), 0);
        host.frames(3);
    };
    const std::string folder = sui::testkit::outputDir("scene");

    // A line across the box's middle, from left to right, just off the bed's axis line.
    const int lineY = kHeight / 2 + 12;
    moveTo(40, lineY);
    ASSERT_EQ(xdo({ "mousedown", "1" }), 0);
    ASSERT_TRUE(pumpUntil(host, [&] { return host.view().dragging; }));
    for (int step = 1; step <= 8; ++step)
        moveTo(40 + (kWidth - 80) * step / 8, lineY);
    EXPECT_TRUE(sui::testkit::screenshot(*host.screen, folder + "/canvas_e2e_stretch_line.png"));
    ASSERT_EQ(xdo({ "mouseup", "1" }), 0);
    ASSERT_TRUE(pumpUntil(host, [&] { return scene.tool == SRscene::TOOL_STRETCHING; })) << "the stretch starts";

    // A drag up the screen, across the line: the far side slides back along the bed.
    const int sx = kWidth / 2 + 40, sy = kHeight / 2 + 40;
    moveTo(sx, sy);
    ASSERT_EQ(xdo({ "mousedown", "1" }), 0);
    ASSERT_TRUE(pumpUntil(host, [&] { return host.view().dragging; }));
    for (int step = 1; step <= 6; ++step)
        moveTo(sx, sy - 10 * step);
    ASSERT_TRUE(pumpUntil(host, [&] { return std::fabs(scene.stretchGeometry.distance) > 5.0f; }));
    EXPECT_TRUE(sui::testkit::screenshot(*host.screen, folder + "/canvas_e2e_stretch_drag.png"));
    const float d = std::fabs(scene.stretchGeometry.distance);
    ASSERT_EQ(xdo({ "mouseup", "1" }), 0);
    ASSERT_TRUE(pumpUntil(host, [&] { return scene.tool == SRscene::TOOL_SELECT; })) << "letting go keeps it";
    host.frames(5);
    EXPECT_TRUE(sui::testkit::screenshot(*host.screen, folder + "/canvas_e2e_stretch_done.png"));

    const SR3DsceneModel* result = nullptr;
    for (const SR3DsceneModel& m : scene.models.models)
        if (m.isShown())
            result = &m;
    ASSERT_NE(result, nullptr);
    const CIwFVec3 size = result->box.max - result->box.min;
    EXPECT_NEAR(size.x, 20.0f, 1e-3f);
    EXPECT_NEAR(size.y, 20.0f, 1e-3f) << "as tall as before";
    EXPECT_NEAR(size.z, 20.0f + d, 0.05f) << "longer along the bed by the drag";
    EXPECT_NEAR(result->box.min.y, 0.0f, 1e-3f) << "on the bed";
    EXPECT_EQ(scene.undoHistory.cursor, 1) << "one undo step";
}

}  // namespace
