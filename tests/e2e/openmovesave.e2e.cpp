// The road of one request, on the built application under a private X server: File > Open brings
// an OBJ file into a new tab, the model is dragged across the bed with the mouse, File > Save to
// disk writes the scene as a .y3d file under the name the save dialog answers; a later run opens
// that file again and shows the model where it was left, and its STL export, read by admesh,
// puts the box at the same place.
#include <gtest/gtest.h>

#include "tests/app/BoxObj.h"
#include "tests/e2e/E2eScene.h"
#include "tests/support/Admesh.h"

namespace {

using e2etest::blueSpot;
using t3dtest::AppSession;
using t3dtest::ScreenImage;

// Waits until the window shows the models' blue (at least minPixels of it); the last spot seen.
e2etest::BlueSpot waitForModel(AppSession& app, int minPixels)
{
    e2etest::BlueSpot spot;
    t3dtest::waitUntil(
        [&] {
            spot = blueSpot(ScreenImage::grab(), app.mainWindow());
            return spot.pixels >= minPixels;
        },
        30000, 100);
    return spot;
}

TEST(e2e_openmovesave, opensAnObjMovesItSavesAndReopensIt)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string obj = app.scratch().write("bracket.obj", apptest::boxObj(20.0f));
    const std::string target = app.scratch().path() + "/moved";
    const std::string written = target + ".y3d";
    // Open asks for the OBJ file; Save to disk for a name without extension, which becomes .y3d.
    app.answerDialogs({ "ok:" + obj, "ok:" + target });
    ASSERT_TRUE(app.start()) << app.logText();

    app.key("ctrl+o");
    ASSERT_TRUE(app.waitForLog("Scripted file dialog answered \"ok:" + obj + "\"")) << app.logText();
    const e2etest::BlueSpot opened = waitForModel(app, 400);
    ASSERT_GE(opened.pixels, 400) << "the opened box is not on the screen\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("objroad_opened").empty());

    // The box stands at the middle of the bed, below the window's centre: the user clicks its
    // front face, then drags it to the right.
    const int fromX = static_cast<int>(opened.grabX), fromY = static_cast<int>(opened.grabY);
    app.click(fromX, fromY);
    app.drag(fromX, fromY, fromX + 150, fromY);
    e2etest::BlueSpot moved;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            moved = blueSpot(ScreenImage::grab(), app.mainWindow());
            return moved.pixels > 200 && moved.x > opened.x + 60;
        },
        20000, 100))
        << "the box did not follow the drag: from x " << opened.x << " to " << moved.x;
    app.waitForStillScreen();
    moved = blueSpot(ScreenImage::grab(), app.mainWindow());
    EXPECT_FALSE(app.screenshot("objroad_moved").empty());

    // File > Save to disk, by its shortcut.
    app.key("ctrl+shift+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(written); }, 30000)) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("objroad_saved").empty());
    // The scene was saved: a close request ends the run at once with status 0.
    EXPECT_EQ(app.quit(), 0) << app.logText();

    // The file as the reader sees it: one model, dragged to the right of the bed's centre where
    // the import had put it, still on the bed.
    const e2etest::SavedScene saved = e2etest::readScene(written);
    EXPECT_TRUE(saved.errors.empty());
    ASSERT_EQ(saved.boxes.size(), 1u);
    const bbox3d box = saved.boxes.front();
    const float centreX = (box.min.x + box.max.x) / 2;
    EXPECT_GT(centreX, 5.0f) << "moved along x";
    EXPECT_NEAR(box.max.x - box.min.x, 20.0f, 0.01f);
    EXPECT_NEAR(box.min.y, 0.0f, 0.01f) << "standing on the bed";
    EXPECT_NEAR((box.min.z + box.max.z) / 2, 0.0f, 6.0f);
    // The written name entered the recent files.
    EXPECT_NE(t3dtest::TempDir::read(app.userFolder() + "/settings.json").find("moved.y3d"), std::string::npos);

    // Another day: File > Open brings the saved scene back where it was left, and File > Save to
    // disk with an STL name exports it for admesh to measure.
    const std::string stl = app.scratch().path() + "/again.stl";
    app.answerDialogs({ "ok:" + written, "ok:" + stl });
    ASSERT_TRUE(app.start()) << app.logText();
    app.key("ctrl+o");
    ASSERT_TRUE(app.waitForLog("Scripted file dialog answered \"ok:" + written + "\"")) << app.logText();
    const e2etest::BlueSpot reopened = waitForModel(app, 200);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("objroad_reopened").empty());
    // An opened scene is framed: the view turns to the box, which stands where it was saved (the
    // export below measures that), so it shows near the middle of the view.
    const t3dtest::WindowBox area = e2etest::bedArea(app.mainWindow());
    EXPECT_NEAR(reopened.x, area.x + area.w / 2.0, 60.0) << "the reopened box is framed";
    app.key("ctrl+shift+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(stl); }, 30000)) << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();

    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh missing");
    const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.facets, 12) << report.text;
    EXPECT_EQ(report.parts, 1) << report.text;
    EXPECT_NEAR(report.volume, 8000.0, 1.0) << report.text;
    // Printing and export turn the scene's y-up into z-up as (x, -z, y): x stays x.
    EXPECT_NEAR(t3dtest::admeshStatistic(report.text, "Min X"), box.min.x, 0.01) << report.text;
    EXPECT_NEAR(t3dtest::admeshStatistic(report.text, "Max X"), box.max.x, 0.01) << report.text;
    EXPECT_NEAR(t3dtest::admeshStatistic(report.text, "Min Z"), 0.0, 0.01) << report.text;
}

}  // namespace
