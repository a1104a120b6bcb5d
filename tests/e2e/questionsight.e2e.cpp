// The work stays in sight behind every question, on the built application with a window manager
// and without one. An opened cube stands in the middle of the bed, where a question in the middle
// of the window would all but cover it: the refusal of "0.790.4" typed into a size
// field, the "Add text" dialog and the question whether to save before quitting each leave the
// cube on the screen, dimmed as the dialog's layer dims the window. In print mode the print
// settings window dims the main window behind it, so the part of the 3D view beside it is dimmed
// and not the view's light ground. The screens are saved as test-output/e2e/questionsight_*.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

// From the main window's top-left corner in its first size: the width field of the size fields,
// the text tool of the left tool bar, and the print panel's settings icon.
constexpr e2etest::WindowPlace kSightSizeFieldX { 590, 658 };
constexpr e2etest::WindowPlace kSightTextTool { 35, 348 };
constexpr e2etest::WindowPlace kSightSettingsIcon { 880, 135 };

// The models' blue under a dialog's dimming: the lit blue of the models darkened, whichever of
// the two shades (a question's or a layered dialog's) lies over it. The bed's teal, its grid and
// the grey ground have other proportions; the models' own, undimmed blue is brighter.
bool dimmedModelBlue(const ScreenImage::Rgb& p)
{
    const int r = p[0], g = p[1], b = p[2];
    return b >= 40 && b < 180 && r * 100 < b * 30 && g * 100 >= b * 50 && g * 100 <= b * 75;
}

int dimmedModelPixels(const ScreenImage& shot, const WindowBox& window)
{
    const WindowBox area = e2etest::bedArea(window);
    return shot.count(area.x, area.y, area.x + area.w, area.y + area.h, dimmedModelBlue);
}

// Waits until a question is up (the window dimmed) and the screen rests; the dimmed models'
// pixels then on the screen.
int modelsBehindQuestion(AppSession& app, const std::string& shot)
{
    EXPECT_TRUE(t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(app); }, 30000, 100)) << "the window is not dimmed";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(shot).empty());
    return dimmedModelPixels(ScreenImage::grab(), app.mainWindow());
}

class QuestionSight : public t3dtest::WithAndWithoutManager {};

TEST_P(QuestionSight, theModelsStayInSightDimmedBehindEveryQuestion)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string cubeFile = t3dtest::writeBoxStl(app.scratch().file("cube.stl"), 20, 20, 20);
    ASSERT_FALSE(cubeFile.empty());
    ASSERT_TRUE(app.start({ cubeFile }, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 1000; }, 60000, 100))
        << "the cube is not on the bed\n" << app.logText();
    app.moveTo(app.mainWindow().x + 5, app.mainWindow().y + 5);
    app.waitForStillScreen();
    const int cube = e2etest::modelsOnScreen(app).pixels;
    EXPECT_FALSE(app.screenshot("questionsight_cube" + suffix()).empty());

    // Typed after the width's display: "0.790.4" is refused with a message.
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kSightSizeFieldX.x, kSightSizeFieldX.y));
    app.waitForStillScreen();
    app.makeCurrent();
    t3dtest::xdotool({ "type", "--delay", "30", "0.4" });
    t3dtest::xdotool({ "key", "Tab" });
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 30000)) << app.logText();
    EXPECT_GT(modelsBehindQuestion(app, "questionsight_refused" + suffix()), cube / 2)
        << "the cube is not in sight behind the refusal";
    app.key("Return");
    ASSERT_TRUE(app.waitForLog("Alert answered: 0", 20000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !t3dtest::mainWindowDimmed(app); }, 20000, 100));

    // The text tool's dialog, a dialog layer of the window with its darker shade.
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kSightTextTool.x, kSightTextTool.y));
    EXPECT_GT(modelsBehindQuestion(app, "questionsight_add_text" + suffix()), cube / 2)
        << "the cube is not in sight behind the Add text dialog";
    app.key("Escape");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !t3dtest::mainWindowDimmed(app); }, 20000, 100));
    app.waitForStillScreen();

    // Quitting asks whether to save the scene; Cancel keeps the run.
    app.key("ctrl+q");
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown: Tarnivell 3D: Save the changes", 30000)) << app.logText();
    EXPECT_GT(modelsBehindQuestion(app, "questionsight_save_question" + suffix()), cube / 2)
        << "the cube is not in sight behind the question whether to save";
    app.key("Escape");
    ASSERT_TRUE(app.waitForLog("Alert answered: 2", 20000)) << app.logText();
    app.killHard();
}

TEST_P(QuestionSight, printSettingsDimTheViewBesideThem)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    const std::string box = t3dtest::writeBoxStl(app.scratch().file("box.stl"), 20, 20, 10);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(app.start({ box }, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 60000, 100))
        << "the box is not on the bed\n" << app.logText();
    app.waitForStillScreen();
    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLog("Closing slicing bar ...", 180000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Finished GCode file", 60000)) << app.logText();
    app.waitForStillScreen();

    const ScreenImage unopened = ScreenImage::grab();
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kSightSettingsIcon.x, kSightSettingsIcon.y));
    ASSERT_TRUE(app.waitForLogPrefix("Print settings opened on the profile", 30000)) << app.logText();
    const WindowBox settings = app.waitForWindowPaintedOver("Print settings", unopened);
    ASSERT_GT(settings.w, 0) << "the settings window is not drawn on the screen";
    EXPECT_TRUE(t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(app); }, 20000, 100))
        << "the main window is not dimmed behind the settings";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("questionsight_print_settings" + suffix()).empty());

    // The settings window is as large as the main window: moved aside, as a user drags it by its
    // caption, it leaves the 3D view in sight.
    const WindowBox main = app.mainWindow();
    const std::string settingsId = app.windowId("Print settings");
    ASSERT_FALSE(settingsId.empty());
    app.makeCurrent();
    t3dtest::xdotool({ "windowmove", settingsId, std::to_string(main.x + main.w * 3 / 4), std::to_string(main.y + main.h * 3 / 4) });
    WindowBox moved;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return (moved = app.window("Print settings")).x > main.x + main.w / 2; }, 20000, 100))
        << "the settings window did not move aside";

    // The 3D view's part the settings window leaves uncovered: dimmed, none of it the light ground.
    // The window system tells the main window what the move uncovered; it is drawn again then.
    int seen = 0, light = 0;
    const auto viewDimmed = [&] {
        const ScreenImage shot = ScreenImage::grab();
        seen = light = 0;
        for (int y = main.y + 100; y < main.y + 520; ++y)
            for (int x = main.x + 2; x < main.x + main.w * 3 / 5; ++x) {
                if (x >= moved.x && x < moved.x + moved.w && y >= moved.y && y < moved.y + moved.h)
                    continue;
                ++seen;
                const auto& p = shot.at(x, y);
                light += p[0] + p[1] + p[2] > 650 ? 1 : 0;
            }
        return seen > 1000 && light < seen / 100;
    };
    EXPECT_TRUE(t3dtest::waitUntil(viewDimmed, 20000, 200))
        << "the view beside the settings is light, not dimmed: " << light << " of " << seen;
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("questionsight_print_settings_aside" + suffix()).empty());
    app.killHard();
}

INSTANTIATE_TEST_SUITE_P(e2e_questionsight, QuestionSight, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
