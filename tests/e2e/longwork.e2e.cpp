// Long work and its questions on the built application under a private X server: a large mesh
// file opened through File > Open shows its progress while the window goes on drawing, and Cancel
// leaves no tab and no model behind; a boolean of two solids does the same; a bed that cannot be
// sliced says so in a dialog inside the window and gives its reason in words, Print on its
// printer's card does nothing, and the application answers the next key.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/app/BoxObj.h"
#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

constexpr e2etest::WindowPlace kLongworkFileMenu { 26, 14 };
constexpr e2etest::WindowPlace kLongworkOpenInFileMenu { 57, 74 };
// The Print button of the first printer card and the first bed's tile in print mode, from the
// main window's top-left corner.
constexpr e2etest::WindowPlace kPrintOnFirstCard { 851, 329 };
constexpr e2etest::WindowPlace kFirstBedTile { 112, 558 };
constexpr e2etest::WindowPlace kDesignButton { 47, 52 };

// A dialog is up: the window behind it is dimmed (its light menu bar turns grey) and the dialog's
// panel, of the theme's dialog white, sits across the window's middle column (in its middle, or
// above or below the models it leaves in sight).
bool longworkWindowDimmed(const ScreenImage& shot, const WindowBox& w)
{
    return shot.count(w.x + 300, w.y + 2, w.x + 500, w.y + 20, [](const auto& p) { return p[0] + p[1] + p[2] > 650; }) < 200;
}

bool longworkDialogDrawn(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    if (w.w <= 0)
        return false;
    const ScreenImage shot = ScreenImage::grab();
    const int cx = w.x + w.w / 2;
    return longworkWindowDimmed(shot, w)
        && shot.count(cx - 60, w.y, cx + 60, w.y + w.h, [](const auto& p) { return p[0] + p[1] + p[2] > 740; }) > 2000;
}

bool longworkNoDialog(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    return w.w > 0 && !longworkWindowDimmed(ScreenImage::grab(), w);
}

bool longworkSameImage(const ScreenImage& a, const ScreenImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

// A sphere-like ball of many small facets: a file large enough to be worth watching.
std::string writeLargeStl(const std::string& path)
{
    std::vector<t3dtest::StlFacet> facets;
    const int rings = 200, segments = 400;
    const float r = 20.0f;
    auto at = [&](int ring, int segment) {
        const float theta = float(M_PI) * float(ring) / float(rings);
        const float phi = 2.0f * float(M_PI) * float(segment) / float(segments);
        return CIwFVec3(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r + r * std::cos(theta));
    };
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const CIwFVec3 a = at(ring, segment), b = at(ring + 1, segment), c = at(ring + 1, segment + 1),
                           d = at(ring, segment + 1);
            if (ring > 0)
                facets.push_back(t3dtest::facetOf(a, b, d));
            if (ring < rings - 1)
                facets.push_back(t3dtest::facetOf(b, c, d));
        }
    t3dtest::writeStlFacets(path, facets);
    return path;
}

// Watches the progress of the running work: it is drawn over the window, the window keeps
// drawing, and Escape (once Cancel is offered) ends the wait.
void watchAndCancel(AppSession& app, const std::string& shots)
{
    ASSERT_TRUE(app.waitForLogPrefix("Working:", 30000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return longworkDialogDrawn(app); }, 20000, 100)) << "no progress on the screen\n" << app.logText();
    EXPECT_FALSE(app.screenshot(shots + "_progress").empty());
    const ScreenImage first = ScreenImage::grab();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !longworkSameImage(ScreenImage::grab(), first); }, 20000, 100))
        << "the window stood still while the work ran";
    EXPECT_FALSE(app.screenshot(shots + "_progress_later").empty());
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            app.key("Escape");
            return app.logText().find("Cancelled:") != std::string::npos;
        },
        20000, 300))
        << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return longworkNoDialog(app); }, 20000, 100)) << "the progress stayed on the window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(shots + "_cancelled").empty());
}

TEST(e2e_longwork, aLargeFileShowsItsProgressKeepsTheWindowDrawingAndCancelOpensNothing)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    // However fast this machine reads the file, the work lasts long enough to be watched.
    app.setEnv("T3D_SLOW_WORK_MS", "20000");
    const std::string stl = writeLargeStl(app.scratch().file("ball.stl"));
    app.answerDialogs({ "ok:" + stl });
    ASSERT_TRUE(app.start()) << app.logText();
    app.waitForStillScreen();
    const e2etest::BlueSpot before = e2etest::modelsOnScreen(app);

    e2etest::clickInWindow(app, kLongworkFileMenu);
    app.waitForStillScreen();
    e2etest::clickInWindow(app, kLongworkOpenInFileMenu);
    watchAndCancel(app, "longwork_open");
    EXPECT_LE(e2etest::modelsOnScreen(app).pixels, before.pixels + 50) << "a cancelled file reached the scene";
    EXPECT_NE(app.logText().find("Reading \"ball.stl\" was cancelled"), std::string::npos) << app.logText();
    // The application answers at once: the File menu opens.
    const ScreenImage settled = ScreenImage::grab();
    e2etest::clickInWindow(app, kLongworkFileMenu);
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !longworkSameImage(ScreenImage::grab(), settled); }, 20000, 100))
        << "the window did not answer after the cancel";
    app.key("Escape");
    EXPECT_EQ(app.quit(60000), 0) << app.logText();
}

TEST(e2e_longwork, aBooleanShowsItsProgressAndCancelLeavesBothSolids)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    app.setEnv("T3D_SLOW_WORK_MS", "20000");
    ASSERT_TRUE(app.start()) << app.logText();
    // A cube dragged aside and a cylinder at the bed's centre biting into it, both selected.
    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << "no cube appeared\n" << app.logText();
    const e2etest::BlueSpot cube = e2etest::modelsOnScreen(app);
    const int cubeX = static_cast<int>(cube.grabX), cubeY = static_cast<int>(cube.grabY);
    app.click(cubeX, cubeY);
    app.drag(cubeX, cubeY, cubeX + 65, cubeY, 10);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).x > cube.x + 20; }, 20000, 100))
        << "the cube was not dragged";
    app.waitForStillScreen();
    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCylinderInPopOut, 300)) << "no cylinder appeared\n" << app.logText();
    app.key("ctrl+a");
    app.waitForStillScreen();
    const ScreenImage beforeShot = ScreenImage::grab();
    const e2etest::BlueSpot before = e2etest::blueSpot(beforeShot, app.mainWindow());

    ASSERT_TRUE(e2etest::openPopOut(app, e2etest::kBooleanButton, e2etest::kDifferenceInPopOut)) << app.logText();
    e2etest::clickInWindow(app, e2etest::kDifferenceInPopOut);
    watchAndCancel(app, "longwork_boolean");
    EXPECT_NE(app.logText().find("The boolean was cancelled"), std::string::npos) << app.logText();
    EXPECT_EQ(app.logText().find("BOOLEAN CONVERSION COMPLETE"), std::string::npos);
    // Both solids stand as they were.
    const e2etest::BlueSpot after = e2etest::modelsOnScreen(app);
    EXPECT_NEAR(after.pixels, before.pixels, before.pixels / 20 + 50);
    // The two solids are unsaved: quitting asks, and the desktop's request to end ends the run.
    app.key("ctrl+q");
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 30000)) << app.logText();
    EXPECT_EQ(app.quit(60000), 0) << app.logText();
}

TEST(e2e_longwork, aBedThatCannotBeSlicedSaysWhyInTheWindowAndTheWindowAnswersTheNextKey)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    // Large models keep their size, so the box stays taller than the printer.
    t3dtest::writeTextFile(app.userFolder() + "/settings.json", "{\"largeModelAction\":2,\"libraryPanel\":{\"expanded\":false}}");
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string obj = app.scratch().write("tower.obj", apptest::boxObj(400.0f));
    ASSERT_TRUE(app.start({ obj })) << app.logText();
    // The file's progress dialog has gone (its bar is blue too, and would count as the model).
    ASSERT_TRUE(t3dtest::waitUntil([&] { return longworkNoDialog(app) && e2etest::modelsOnScreen(app).pixels > 400; },
                                   30000, 100))
        << "the box is not on the bed\n" << app.logText();

    // Print mode: the bed cannot be sliced, and a dialog in the window says so.
    app.key("ctrl+p");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return longworkDialogDrawn(app); }, 30000, 100)) << "no dialog on the screen\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("longwork_failed_bed_dialog").empty());
    app.key("Return");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return longworkNoDialog(app); }, 20000, 100)) << "the dialog stayed on the window";
    app.waitForStillScreen();

    // Print on the card of a bed without G-code does nothing: no dialog, no dimming, no stall.
    WindowBox w = app.mainWindow();
    app.click(w.x + kPrintOnFirstCard.x, w.y + kPrintOnFirstCard.y);
    app.waitForStillScreen();
    EXPECT_TRUE(longworkNoDialog(app));
    EXPECT_EQ(app.logText().find("Alert shown:"), std::string::npos) << app.logText();

    // The bed's tile gives the reason in the print panel, in words.
    app.click(w.x + kFirstBedTile.x, w.y + kFirstBedTile.y);
    const auto reasonShown = [&] {
        w = app.mainWindow();
        return ScreenImage::grab().count(w.x + 600, w.y + 195, w.x + 900, w.y + 250, [](const auto& p) {
            return p[0] > 170 && p[1] < 110 && p[2] < 110;
        }) > 200;
    };
    ASSERT_TRUE(t3dtest::waitUntil(reasonShown, 20000, 100)) << "no reason in the print panel\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("longwork_failed_bed_reason").empty());

    // The window answers the next click: back to the design view.
    const ScreenImage printMode = ScreenImage::grab();
    e2etest::clickInWindow(app, kDesignButton);
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !longworkSameImage(ScreenImage::grab(), printMode); }, 20000, 100))
        << "the window did not answer\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("longwork_failed_bed_design").empty());
    // The box is unsaved: quitting asks, and the desktop's request to end ends the run.
    app.key("ctrl+q");
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 30000)) << app.logText();
    EXPECT_EQ(app.quit(60000), 0) << app.logText();
}

}  // namespace
