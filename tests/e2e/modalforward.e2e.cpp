// A window waiting behind its dialog brings the dialog back: Preferences, opened from the Edit
// menu, comes up over the main window with the keyboard; put under the main window, as a window
// of another program can put it, a click on the main window brings Preferences forward with the
// keyboard again, with a window manager and without one (where nobody else would).
// The screens are saved as test-output/e2e/modalforward_*.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kModalForwardTitle = "Preferences";
// The Edit menu's title and its Preferences row, from the main window's top-left corner.
constexpr e2etest::WindowPlace kModalForwardEditTitle { 71, 14 };
constexpr e2etest::WindowPlace kModalForwardPreferencesRow { 120, 325 };

std::string modalForwardKeyboard()
{
    const std::string id = t3dtest::runTool({ "xdotool", "getwindowfocus" });
    return id.substr(0, id.find('\n'));
}

class ModalForward : public t3dtest::WithAndWithoutManager {};

TEST_P(ModalForward, aClickOnTheWindowBehindPreferencesBringsPreferencesForward)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.mainWindow().w > 0; }, 30000, 100));
    app.waitForStillScreen();
    const std::string mainWindow = app.windowId(AppSession::kTitle);
    ASSERT_FALSE(mainWindow.empty());

    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kModalForwardEditTitle.x, kModalForwardEditTitle.y));
    app.waitForStillScreen();
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kModalForwardPreferencesRow.x, kModalForwardPreferencesRow.y));
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.window(kModalForwardTitle).w > 0; }, 30000, 100)) << app.logText();
    app.waitForStillScreen();
    const std::string preferences = app.windowId(kModalForwardTitle);
    const WindowBox box = app.windowBox(preferences);
    app.moveTo(box.centreX(), box.centreY());
    EXPECT_EQ(app.windowUnderPointer(), kModalForwardTitle) << "Preferences opened under the main window";
    app.makeCurrent();
    EXPECT_EQ(modalForwardKeyboard(), preferences) << "Preferences opened without the keyboard";
    EXPECT_FALSE(app.screenshot("modalforward_opened" + suffix()).empty());

    // Put under the main window from outside, then a click on the main window beside it.
    app.makeCurrent();
    t3dtest::xdotool({ "windowraise", mainWindow });
    if (!GetParam()) {
        // Without a window manager the X server does as asked.
        ASSERT_TRUE(t3dtest::waitUntil([&] { return app.windowUnderPointer() == AppSession::kTitle; }, 10000, 100));
    }
    app.waitForStillScreen();
    const WindowBox main = app.windowBox(mainWindow);
    app.click(main.x + 20, main.y + main.h - 20);
    EXPECT_TRUE(t3dtest::waitUntil(
        [&] {
            app.moveTo(box.centreX(), box.centreY());
            return app.windowUnderPointer() == kModalForwardTitle;
        },
        10000, 200))
        << "Preferences stayed under the main window";
    app.makeCurrent();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return modalForwardKeyboard() == preferences; }, 10000, 100))
        << "Preferences did not take the keyboard back";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("modalforward_brought_back" + suffix()).empty());

    // Its Escape closes it: the keys reach it.
    app.makeCurrent();
    t3dtest::xdotool({ "key", "Escape" });
    EXPECT_TRUE(t3dtest::waitUntil([&] { return app.window(kModalForwardTitle).w <= 0; }, 20000, 100)) << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_modalforward, ModalForward, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
