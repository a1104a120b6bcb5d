// The size fields on the built application, as a beginner used them: units in inches, a cube and
// then a cylinder from the shapes pop-out; "0.4" typed after the width's display and Tab (a
// message refuses "0.790.4"); "1.2 Tab 0.4" typed over the height and depth; Select all from the
// Edit menu and a click on the left tool bar. The saved scene read back: the cube is exactly as
// made, the cylinder has the typed sizes. The screens are saved as test-output/e2e/sizefields_*.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;

// The size fields and a button of the left tool bar, from the main window's top-left corner in
// its first size.
constexpr e2etest::WindowPlace kSizeFieldX { 590, 658 };
constexpr e2etest::WindowPlace kSizeFieldY { 673, 658 };
constexpr e2etest::WindowPlace kEditMenuTitle { 71, 14 };
constexpr e2etest::WindowPlace kSelectAllRow { 105, 260 };
constexpr e2etest::WindowPlace kSelectToolButton { 36, 155 };

bool sizeIs(const bbox3d& box, float x, float y, float z)
{
    const CIwFVec3 size = box.max - box.min;
    return std::fabs(size.x - x) < 1e-3f && std::fabs(size.y - y) < 1e-3f && std::fabs(size.z - z) < 1e-3f;
}

TEST(e2e_sizefields, typedInchesGoToTheCylinderAndSelectAllChangesNoOtherModel)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    // The refusal is shown as a person sees it.
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    t3dtest::writeTextFile(app.userFolder() + "/settings.json", "{\"libraryPanel\":{\"expanded\":false},\"units\":\"inch\"}");
    const std::string scenePath = app.scratch().path() + "/sizes.y3d";
    app.answerDialogs({ "ok:" + scenePath });
    ASSERT_TRUE(app.start()) << app.logText();
    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << app.logText();
    // The cylinder stands inside the cube: the screen shows no more blue.
    ASSERT_TRUE(e2etest::openPopOut(app, e2etest::kShapesButton, e2etest::kCylinderInPopOut));
    e2etest::clickInWindow(app, e2etest::kCylinderInPopOut);
    app.waitForStillScreen();

    // Typed after the display, not over it: "0.790.4" is refused with a message, and X stays.
    e2etest::clickInWindow(app, kSizeFieldX);
    app.waitForStillScreen();
    app.makeCurrent();
    t3dtest::xdotool({ "type", "--delay", "30", "0.4" });
    t3dtest::xdotool({ "key", "Tab" });
    EXPECT_TRUE(app.waitForLog("A size field refused \"0.790.4\": not a number", 30000)) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("sizefields_refused").empty());
    app.key("Return");
    app.waitForStillScreen();
    // Y typed over, Tab to Z (which selects its text), 0.4 typed, and Select all from the Edit
    // menu while Z still has the focus.
    e2etest::clickInWindow(app, kSizeFieldY);
    app.waitForStillScreen();
    for (const char* keys : { "ctrl+a", "1", "period", "2", "Tab", "0", "period", "4" }) {
        app.makeCurrent();
        t3dtest::xdotool({ "key", keys });
    }
    app.waitForStillScreen();
    e2etest::clickInWindow(app, kEditMenuTitle);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("sizefields_edit_menu").empty());
    e2etest::clickInWindow(app, kSelectAllRow);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("sizefields_select_all").empty());
    app.key("ctrl+shift+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(scenePath); }, 30000)) << app.logText();
    const e2etest::SavedScene saved = e2etest::readScene(scenePath);
    ASSERT_EQ(saved.boxes.size(), 2u);
    int cubes = 0, cylinders = 0;
    std::string sizes;
    for (const bbox3d& box : saved.boxes) {
        const CIwFVec3 size = box.max - box.min;
        sizes += ::testing::PrintToString(size.x) + " x " + ::testing::PrintToString(size.y) + " x "
            + ::testing::PrintToString(size.z) + "; ";
        cubes += sizeIs(box, 20.0f, 20.0f, 20.0f) ? 1 : 0;
        cylinders += sizeIs(box, 20.0f, 30.48f, 10.16f) ? 1 : 0;
    }
    EXPECT_EQ(cubes, 1) << "the cube is as it was made: " << sizes;
    EXPECT_EQ(cylinders, 1) << "the cylinder has the typed sizes and its width, whose text was refused: " << sizes;
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
