// The box the 3D view reports round its models, which a dialog over the window keeps clear of, is
// where the frame draws them: in perspective and in orthographic view, in the middle of the bed
// and off it, two apart, one of them outside the view, turned, and with no model at all.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/scene/CanvasTestSupport.h"

namespace {

using canvastest::Host;
using canvastest::kHeight;
using canvastest::kWidth;

std::string workPng(const std::string& name)
{
    const std::string folder = sui::testkit::outputDir("scene");
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

struct PixelBox {
    int left { kWidth }, top { kHeight }, right { -1 }, bottom { -1 };
    bool empty() const { return right < left; }
};

// The pixels where the frame with the models differs from the same frame without them.
PixelBox drawnModels(Host& host, const std::string& name)
{
    std::vector<uint32_t> with, without;
    EXPECT_TRUE(sui::testkit::screenshot(*host.screen, workPng("workbox_" + name + ".png")));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            with.push_back(sui::testkit::pixelAt(*host.screen, x, y));
    for (SR3DsceneModel& model : host.scene().models.models)
        model.visible = false;
    EXPECT_TRUE(sui::testkit::screenshot(*host.screen, workPng("workbox_" + name + "_hidden.png")));
    PixelBox box;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (sui::testkit::pixelAt(*host.screen, x, y) != with[size_t(y) * kWidth + x]) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    for (SR3DsceneModel& model : host.scene().models.models)
        model.visible = true;
    return box;
}

TEST(scene_workbox, theViewReportsItsModelsWhereTheFrameDrawsThem)
{
    const struct {
        const char* name;
        std::function<void(Host&)> setUp;
    } cases[] = {
        { "centred", [](Host& h) { h.addBox({ 15, 15, 15 }); } },
        { "off_centre", [](Host& h) { h.addBox({ 10, 25, 10 }, { 60, 0, -40 }); } },
        { "two_models",
          [](Host& h) {
              h.addBox({ 5, 5, 5 }, { -25, 0, 10 });
              h.addBox({ 5, 12, 5 }, { 20, 0, -10 });
          } },
        { "turned",
          [](Host& h) {
              h.addBox({ 10, 20, 10 }, { 10, 0, -10 });
              h.scene().yaw += 0.6f;
              h.scene().pitch -= 0.3f;
          } },
        { "one_outside_the_view",
          [](Host& h) {
              h.addBox({ 10, 20, 10 }, { 10, 0, -10 });
              h.addBox({ 5, 5, 5 }, { -400, 0, 0 });
          } },
        { "orthographic",
          [](Host& h) {
              h.addBox({ 10, 25, 10 }, { 60, 0, -40 });
              h.scene().orthographic = true;
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(false);
        c.setUp(host);
        ASSERT_TRUE(sui::testkit::runUntil(host.fixture, [&] { return host.scene().tweenState == 0; }));
        host.frames(5);
        const PixelBox drawn = drawnModels(host, c.name);
        ASSERT_FALSE(drawn.empty()) << "no model on the screen";
        CIwFVec2 topLeft, bottomRight;
        ASSERT_TRUE(host.view().workShown(topLeft, bottomRight));
        // The corners' projection bounds the drawn box: a pixel or two apart at its edges.
        EXPECT_NEAR(topLeft.x, float(drawn.left), 2.5f);
        EXPECT_NEAR(topLeft.y, float(drawn.top), 2.5f);
        EXPECT_NEAR(bottomRight.x, float(drawn.right + 1), 2.5f);
        EXPECT_NEAR(bottomRight.y, float(drawn.bottom + 1), 2.5f);
    }
}

TEST(scene_workbox, aViewWithoutModelsReportsNone)
{
    Host host(false);
    host.frames(3);
    CIwFVec2 topLeft, bottomRight;
    EXPECT_FALSE(host.view().workShown(topLeft, bottomRight));
    host.addBox({ 15, 15, 15 });
    host.scene().models.models[0].visible = false;
    host.frames(3);
    EXPECT_FALSE(host.view().workShown(topLeft, bottomRight)) << "a hidden model counts";
}

}  // namespace
