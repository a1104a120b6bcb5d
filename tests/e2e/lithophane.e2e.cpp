// A lithophane from a photo, on the built application under a private X server: File > Open with
// a PNG picture asks what the picture should become, the flat panel is chosen in the wizard's
// window, and the panel arrives as the one model of a new tab; its STL export, read by admesh, is
// one closed solid whose relief follows the picture.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "tests/e2e/E2eScene.h"
#include "tests/support/Admesh.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kLithophaneWizardTitle = "Import as";
// The flat-panel tile, the first of the wizard's kinds, from the window's top-left corner.
constexpr e2etest::WindowPlace kFlatTile { 94, 172 };

// A photo stand-in: a dark disc on a light ground with a left-to-right shade, 96 x 64 pixels.
bool writePicture(const std::string& path)
{
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 24, SDL_PIXELFORMAT_RGB24);
    if (!picture)
        return false;
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x) {
            const int dx = x - 48, dy = y - 32;
            const bool disc = dx * dx + dy * dy < 20 * 20;
            const auto grey = static_cast<uint8_t>(disc ? 30 : 120 + x);
            uint8_t* p = static_cast<uint8_t*>(picture->pixels) + y * picture->pitch + x * 3;
            p[0] = p[1] = p[2] = grey;
        }
    const bool ok = IMG_SavePNG(picture, path.c_str()) == 0;
    SDL_FreeSurface(picture);
    return ok;
}

TEST(e2e_lithophane, aPhotoBecomesAFlatLithophane)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string photo = app.scratch().file("photo.png");
    ASSERT_TRUE(writePicture(photo));
    const std::string stl = app.scratch().file("panel.stl");
    // Open asks for the picture; Save to disk, later, for an STL name (an export).
    app.answerDialogs({ "ok:" + photo, "ok:" + stl });
    ASSERT_TRUE(app.start()) << app.logText();

    app.key("ctrl+o");
    WindowBox wizard;
    ASSERT_GT((wizard = app.waitForPaintedWindow(kLithophaneWizardTitle)).w, 0)
        << "the lithophane wizard did not open\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("lithophane_wizard").empty());

    // On a loaded machine a click that comes while the wizard is still settling has been lost:
    // the tile is clicked again while the wizard stays open, never once it is gone.
    for (int press = 0; press < 5 && app.window(kLithophaneWizardTitle).w > 0; ++press) {
        app.click(wizard.x + kFlatTile.x, wizard.y + kFlatTile.y);
        if (app.waitForLog("*** Importing Lithophane ... ***", 10000))
            break;
    }
    ASSERT_TRUE(app.waitForLog("*** Importing Lithophane ... ***")) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 60000, 100))
        << "no lithophane on the bed\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("lithophane_panel").empty());

    // The panel exported as STL, then the run ends; the opened picture's scene was never saved,
    // so the close question is answered by a cancelled save dialog and a kill ends the run.
    app.key("ctrl+shift+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(stl); }, 30000)) << app.logText();
    app.killHard();

    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh missing");
    const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.parts, 1) << report.text;
    EXPECT_EQ(report.facetsAdded, 0) << report.text;
    EXPECT_EQ(report.backwardsEdges, 0) << report.text;
    EXPECT_GT(report.volume, 0.0) << report.text;
    // A height field of the picture: many more facets than a plain slab's twelve.
    EXPECT_GT(report.facets, 96 * 64) << report.text;
    // The panel keeps the picture's proportions (96 by 64) and lies on the bed a few millimetres
    // thick (exports are z-up).
    const double width = t3dtest::admeshStatistic(report.text, "Max X") - t3dtest::admeshStatistic(report.text, "Min X");
    const double depth = t3dtest::admeshStatistic(report.text, "Max Y") - t3dtest::admeshStatistic(report.text, "Min Y");
    const double thickness = t3dtest::admeshStatistic(report.text, "Max Z") - t3dtest::admeshStatistic(report.text, "Min Z");
    EXPECT_NEAR(width / depth, 1.5, 0.05) << report.text;
    EXPECT_GT(thickness, 0.5) << report.text;
    EXPECT_LT(thickness, 10.0) << report.text;
    EXPECT_NEAR(t3dtest::admeshStatistic(report.text, "Min Z"), 0.0, 0.01) << report.text;
}

}  // namespace
