// Framing on the built application under a private X server: a model opened from the command
// line that stands taller than the default view shows whole, top included, with bed around it.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;

// The top tool bar's "Zoom to the selection" button, in the window's first size.
// At the test window's width the top bar's last icons sit in its overflow pop-out.
constexpr e2etest::WindowPlace kMoreIcons { 765, 52 };
constexpr e2etest::WindowPlace kZoomToSelection { 769, 88 };
constexpr e2etest::WindowPlace kZoomOut { 733, 52 };

// A box of the given width and height standing on y = 0, as OBJ text.
std::string towerObj(float width, float height)
{
    std::string s;
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? width : 0.0f, y = (i & 2) ? height : 0.0f, z = (i & 4) ? width : 0.0f;
        s += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    }
    return s + "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
}

// The rows of the bed area that hold the models' blue: first and last, or -1 when none.
std::pair<int, int> blueRows(const ScreenImage& shot, const t3dtest::WindowBox& area)
{
    int top = -1, bottom = -1;
    for (int y = area.y; y < area.y + area.h; ++y)
        if (shot.count(area.x, y, area.x + area.w, y + 1, e2etest::modelBlue) > 2) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return { top, bottom };
}

}  // namespace

TEST(e2e_framing, aTallModelOpenedFromTheCommandLineShowsWhole)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string tower = app.scratch().write("tower.obj", towerObj(20.0f, 110.0f));
    ASSERT_TRUE(app.start({ tower })) << app.logText();

    // The tower arrives, and the view settles on it.
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 1500; }, 30000, 100))
        << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("framing_tower").empty());
    const t3dtest::WindowBox area = e2etest::bedArea(app.mainWindow());
    const auto [top, bottom] = blueRows(ScreenImage::grab(), area);
    ASSERT_GE(top, 0) << "no model on the screen";
    // Bed shows above the top and below the foot: the whole tower is in view.
    EXPECT_GT(top, area.y + 10) << "the top of the tower is cut off";
    EXPECT_LT(bottom, area.y + area.h - 10) << "the foot of the tower is cut off";
    EXPECT_GT(bottom - top, area.h / 3) << "the tower fills a good part of the view";

    // Zoomed out twice, then the top tool bar's "Zoom to the selection" (the opened tower is
    // selected): the tower fills the view again, whole and with a margin.
    const t3dtest::WindowBox w = app.mainWindow();
    const auto towerHeight = [&] {
        const auto [t, b] = blueRows(ScreenImage::grab(), area);
        return b - t;
    };
    for (int i = 0; i < 2; ++i) {
        const int before = towerHeight();
        app.click(w.x + kZoomOut.x, w.y + kZoomOut.y);
        // The view glides out: wait until it has moved, then until it rests.
        EXPECT_TRUE(t3dtest::waitUntil([&] { return towerHeight() < before - 5; }, 30000, 100)) << "zoom out did nothing";
        app.waitForStillScreen();
    }
    const auto [outTop, outBottom] = blueRows(ScreenImage::grab(), area);
    // The overflow pop-out opens below its button: its panel covers the empty strip there.
    const auto popOutShown = [&] {
        const ScreenImage shot = ScreenImage::grab();
        return shot.count(w.x + kZoomToSelection.x - 12, w.y + kZoomToSelection.y - 12, w.x + kZoomToSelection.x + 12,
                          w.y + kZoomToSelection.y + 12, [](const auto& p) { return p[0] + p[1] + p[2] < 300; }) > 20;
    };
    app.click(w.x + kMoreIcons.x, w.y + kMoreIcons.y);
    ASSERT_TRUE(t3dtest::waitUntil(popOutShown, 30000, 100)) << "the top bar's overflow did not open";
    app.waitForStillScreen();
    app.click(w.x + kZoomToSelection.x, w.y + kZoomToSelection.y);
    // The view glides in: wait until the button has brought the tower nearer, then until it rests.
    EXPECT_TRUE(t3dtest::waitUntil([&] { return towerHeight() > outBottom - outTop + 20; }, 30000, 100))
        << "the button did not bring the tower nearer";
    ASSERT_TRUE(app.waitForStillScreen());
    EXPECT_FALSE(app.screenshot("framing_zoomed_to_selection").empty());
    const auto [zoomedTop, zoomedBottom] = blueRows(ScreenImage::grab(), area);
    EXPECT_GT(zoomedTop, area.y + 10) << "zoomed in too far: the top is cut off";
    EXPECT_LT(zoomedBottom, area.y + area.h - 10) << "zoomed in too far: the foot is cut off";
    EXPECT_GT(zoomedBottom - zoomedTop, outBottom - outTop + 20) << "the button brought the tower nearer";
    EXPECT_GT(zoomedBottom - zoomedTop, area.h / 3);
}
