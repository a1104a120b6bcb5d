// The editing keys of the design view on the built application, typed one after another as a
// user types them: a cube is duplicated with Ctrl+D and the copy removed with Delete, selected with
// Ctrl+A, duplicated again and cut with Ctrl+X, pasted back with Ctrl+V and removed with Delete;
// the saved scene holds the one cube left.
#include <gtest/gtest.h>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;

// Types a shortcut and waits until the models on the screen grow (more) or shrink by a model's
// worth of pixels; the picture then rests.
bool typeAndSee(AppSession& app, const std::string& combination, bool more)
{
    const e2etest::BlueSpot before = e2etest::modelsOnScreen(app);
    app.key(combination);
    const bool seen = t3dtest::waitUntil(
        [&] {
            const int now = e2etest::modelsOnScreen(app).pixels;
            return more ? now > before.pixels + 3000 : now < before.pixels - 3000;
        },
        20000, 100);
    app.waitForStillScreen();
    return seen;
}

TEST(e2e_editkeys, deleteAndCutActRightAfterDuplicateAndPaste)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string scenePath = app.scratch().path() + "/keys.y3d";
    app.answerDialogs({ "ok:" + scenePath });
    ASSERT_TRUE(app.start()) << app.logText();

    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << "no cube appeared\n" << app.logText();
    ASSERT_TRUE(typeAndSee(app, "ctrl+d", true)) << "nothing was duplicated";
    EXPECT_FALSE(app.screenshot("editkeys_duplicated").empty());
    ASSERT_TRUE(typeAndSee(app, "Delete", false)) << "Delete after Ctrl+D removed nothing";
    // Deleting the copy left nothing selected: the cube is selected again.
    app.key("ctrl+a");
    ASSERT_TRUE(typeAndSee(app, "ctrl+d", true)) << "nothing was duplicated the second time";
    ASSERT_TRUE(typeAndSee(app, "ctrl+x", false)) << "Ctrl+X after Ctrl+D cut nothing";
    ASSERT_TRUE(typeAndSee(app, "ctrl+v", true)) << "nothing was pasted";
    ASSERT_TRUE(typeAndSee(app, "Delete", false)) << "Delete after Ctrl+V removed nothing";
    EXPECT_FALSE(app.screenshot("editkeys_one_left").empty());

    app.key("ctrl+shift+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(scenePath); }, 30000)) << app.logText();
    const e2etest::SavedScene saved = e2etest::readScene(scenePath);
    EXPECT_EQ(saved.boxes.size(), 1u) << "the cube the user made is left";
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
