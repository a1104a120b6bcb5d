// An SVG drawing made a cookie cutter, on the built application under a private X server: File >
// Open… chosen from the menu bar asks for the drawing, the import-as window offers what it can
// become, the cookie-cutter tile is chosen and the cutter arrives as the one model of a new tab.
// The tab is saved as a scene and read back, and its STL export, read by admesh, is one closed
// solid of positive volume as wide and deep as the drawing.
#include <gtest/gtest.h>

#include "tests/e2e/E2eScene.h"
#include "tests/support/Admesh.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kWizardTitle = "Import as";
// The menu bar's File title and its Open… row, from the main window's top-left corner.
constexpr e2etest::WindowPlace kFileMenu { 26, 14 };
constexpr e2etest::WindowPlace kOpenInFileMenu { 57, 74 };
// The cookie-cutter tile, the second of the import-as window's kinds, from its top-left corner.
constexpr e2etest::WindowPlace kCookieCutterTile { 241, 161 };

// One closed outline, a heart about 76 wide and 68 high (drawing units are millimetres).
constexpr const char* kHeart = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">
  <path d="M 50 88 C 20 65 5 45 20 28 C 32 15 47 22 50 32 C 53 22 68 15 80 28 C 95 45 80 65 50 88 Z"/>
</svg>
)";

TEST(e2e_cookiecutter, anSvgBecomesACookieCutterInANewTab)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string svg = app.scratch().file("heart.svg");
    app.scratch().write("heart.svg", kHeart);
    const std::string scenePath = app.scratch().file("cutter.y3d");
    const std::string stlPath = app.scratch().file("cutter.stl");
    // Open asks for the drawing; the first save for the scene's name, the next for an STL name.
    app.answerDialogs({ "ok:" + svg, "ok:" + scenePath, "ok:" + stlPath });
    ASSERT_TRUE(app.start()) << app.logText();

    e2etest::clickInWindow(app, kFileMenu);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cookiecutter_file_menu").empty());
    e2etest::clickInWindow(app, kOpenInFileMenu);
    WindowBox wizard;
    ASSERT_GT((wizard = app.waitForPaintedWindow(kWizardTitle)).w, 0)
        << "the import-as window did not open\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cookiecutter_import_as").empty());
    // The window is mapped before it is drawn: wait for the cookie cutter's icon.
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
            const int x = wizard.x + kCookieCutterTile.x, y = wizard.y + kCookieCutterTile.y - 15;
            return shot.count(x - 15, y - 15, x + 15, y + 15, [](const auto& p) { return p[0] + p[1] + p[2] < 200; }) > 30;
        },
        20000, 100))
        << "the import-as window was not drawn";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cookiecutter_import_as").empty());

    app.click(wizard.x + kCookieCutterTile.x, wizard.y + kCookieCutterTile.y);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.window(kWizardTitle).w <= 0; }, 30000, 100))
        << "the import-as window stayed open\n" << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 60000, 100))
        << "no cookie cutter on the bed\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cookiecutter_new_tab").empty());

    // The new tab saved as a scene (its first save asks for a name) and read back.
    app.key("ctrl+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(scenePath); }, 30000)) << app.logText();
    const e2etest::SavedScene saved = e2etest::readScene(scenePath);
    EXPECT_TRUE(saved.errors.empty());
    ASSERT_EQ(saved.boxes.size(), 1u) << "the cutter is the tab's one model";
    const bbox3d& box = saved.boxes[0];
    // Scenes are y-up: the cutter stands on the bed, its outline in x and z.
    EXPECT_NEAR(box.min.y, 0.0f, 0.01f);
    EXPECT_GT(box.max.y, 5.0f);

    // The cutter exported as STL for admesh.
    app.key("ctrl+shift+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(stlPath); }, 30000)) << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();

    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh missing");
    const t3dtest::AdmeshReport report = t3dtest::admeshReport(stlPath);
    ASSERT_TRUE(report.ran) << report.text;
    // The cutter is a stack of bands (the flange, the wall, the narrowing cutting edge), each
    // its own closed shell standing on the one below.
    EXPECT_GE(report.parts, 3) << report.text;
    EXPECT_EQ(report.facetsAdded, 0) << report.text;
    EXPECT_EQ(report.edgesFixed, 0) << report.text;
    EXPECT_EQ(report.backwardsEdges, 0) << report.text;
    EXPECT_GT(report.volume, 0.0) << report.text;
    // The drawing's heart is about 75 wide and 68 deep; the flange adds a few millimetres round
    // it. Exports are z-up, the flange on the bed, and match the saved scene's model.
    const double width = t3dtest::admeshStatistic(report.text, "Max X") - t3dtest::admeshStatistic(report.text, "Min X");
    const double depth = t3dtest::admeshStatistic(report.text, "Max Y") - t3dtest::admeshStatistic(report.text, "Min Y");
    EXPECT_GT(width, 75.0) << report.text;
    EXPECT_LT(width, 90.0) << report.text;
    EXPECT_GT(depth, 68.0) << report.text;
    EXPECT_LT(depth, 83.0) << report.text;
    EXPECT_NEAR(width, box.max.x - box.min.x, 0.01) << report.text;
    EXPECT_NEAR(depth, box.max.z - box.min.z, 0.01) << report.text;
    EXPECT_NEAR(t3dtest::admeshStatistic(report.text, "Min Z"), 0.0, 0.01) << report.text;
    EXPECT_NEAR(t3dtest::admeshStatistic(report.text, "Max Z"), box.max.y, 0.01) << report.text;
}

}  // namespace
