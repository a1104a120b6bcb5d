// A union the kit must refuse, on the built application: a cube, its copy cut and pasted back one
// step further, so that the two cubes meet only along one edge; their union fails, a message card
// beside the view says why in words, and both cubes stay.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;

constexpr e2etest::WindowPlace kUnionInPopOut { 75, 428 };
// The top tool bar's cut and paste buttons.
constexpr e2etest::WindowPlace kCutButton { 386, 52 };
constexpr e2etest::WindowPlace kPasteButton { 450, 52 };

TEST(e2e_booleanrefused, cubesMeetingAlongAnEdgeAreNotJoinedAndACardSaysWhy)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string scenePath = app.scratch().path() + "/edge.y3d";
    app.answerDialogs({ "ok:" + scenePath });
    ASSERT_TRUE(app.start()) << app.logText();

    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << "no cube appeared\n" << app.logText();
    // Duplicate (10 along x and z), cut the copy and paste it: the paste lands another 10 along,
    // so the copy's corner edge stands on the cube's.
    const e2etest::BlueSpot one = e2etest::modelsOnScreen(app);
    app.key("ctrl+d");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > one.pixels + 3000; }, 20000, 100))
        << "nothing was duplicated";
    app.waitForStillScreen();
    const e2etest::BlueSpot two = e2etest::modelsOnScreen(app);
    e2etest::clickInWindow(app, kCutButton);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels < two.pixels - 3000; }, 20000, 100))
        << "the copy was not cut";
    app.waitForStillScreen();
    const e2etest::BlueSpot cut = e2etest::modelsOnScreen(app);
    e2etest::clickInWindow(app, kPasteButton);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > cut.pixels + 3000; }, 20000, 100))
        << "nothing was pasted";
    app.waitForStillScreen();

    app.key("ctrl+a");
    ASSERT_TRUE(e2etest::openPopOut(app, e2etest::kBooleanButton, kUnionInPopOut)) << "the boolean pop-out did not open";
    e2etest::clickInWindow(app, kUnionInPopOut);
    ASSERT_TRUE(app.waitForLog("*************** ERROR IN BOOLEAN CONVERSION *******************", 120000)) << app.logText();
    ASSERT_TRUE(app.waitForLog("Mesh boolean: the operands only touch along an edge or at a point", 1000)) << app.logText();
    // The progress goes before the card comes: the picture is taken once the card is up.
    EXPECT_TRUE(app.waitForLog("The boolean's refusal is shown: vBooleanErrorTouching", 30000)) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("booleanrefused_card").empty());

    // Both cubes are still there, with the card up, and reach the saved file.
    app.key("ctrl+shift+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(scenePath); }, 30000)) << app.logText();
    const e2etest::SavedScene saved = e2etest::readScene(scenePath);
    EXPECT_EQ(saved.boxes.size(), 2u) << "a refused union leaves both cubes";
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
