// The keyboard comes back to the main window: after the real file chooser (GTK's) is closed, and
// on a click into the main window while the keyboard is elsewhere, the letters typed next reach
// the text field clicked, with a window manager and without one. Without one nobody hands the
// keyboard back: the chooser's went to the root window when it closed, where shortcuts still
// worked and typing reached no field. The screens are saved as test-output/e2e/keyboardback_*.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

constexpr const char* kKeyboardBackChooserTitle = "Open File";

// The window that has the keyboard, as the X server sees it (xdotool's decimal id).
std::string keyboardWindow()
{
    const std::string id = t3dtest::runTool({ "xdotool", "getwindowfocus" });
    return id.substr(0, id.find('\n'));
}

// How many pixels of a box differ between two grabs of the screen.
int changedIn(const ScreenImage& a, const ScreenImage& b, int x0, int y0, int x1, int y1)
{
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            changed += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return changed;
}

class KeyboardBack : public t3dtest::WithAndWithoutManager {
protected:
    // Clicks the side panel's e-mail field and types into it; whether the field changed.
    bool typeIntoEmailField(const std::string& text, const std::string& shot)
    {
        AppSession& app = *session;
        const WindowBox box = app.windowBox(app.windowId(AppSession::kTitle));
        const int x = box.x + box.w - e2etest::kEmailField.dx, y = box.y + e2etest::kEmailField.y;
        app.click(x, y);
        app.waitForStillScreen();
        const ScreenImage before = ScreenImage::grab();
        app.makeCurrent();
        t3dtest::xdotool({ "type", "--delay", "30", text });
        app.waitForStillScreen();
        const ScreenImage after = ScreenImage::grab();
        EXPECT_FALSE(app.screenshot(shot + suffix()).empty());
        return changedIn(before, after, x - 120, y - 10, x + 120, y + 10) > 30;
    }
};

TEST_P(KeyboardBack, typingReachesTheFieldClickedAfterTheChooserAndAfterTheKeyboardWentElsewhere)
{
    AppSession& app = *session;
    // The library side panel is open: its e-mail field takes typing.
    app.seedFirstStartAnswers(true);
    app.setEnv("T3D_SCRIPTED_DIALOGS", "0");
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.mainWindow().w > 0; }, 30000, 100));
    app.waitForStillScreen();
    const std::string mainWindow = app.windowId(AppSession::kTitle);
    ASSERT_FALSE(mainWindow.empty());

    // The chooser opened by Ctrl+O and closed with Escape, as a person changes their mind.
    app.key("ctrl+o");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.window(kKeyboardBackChooserTitle).w > 0; }, 60000, 100)) << app.logText();
    app.waitForStillScreen();
    for (int press = 0; press < 5 && app.window(kKeyboardBackChooserTitle).w > 0; ++press) {
        app.makeCurrent();
        t3dtest::xdotool({ "key", "Escape" });
        t3dtest::waitUntil([&] { return app.window(kKeyboardBackChooserTitle).w <= 0; }, 3000 * (press + 1), 100);
    }
    ASSERT_LE(app.window(kKeyboardBackChooserTitle).w, 0) << "the chooser did not close";
    app.waitForStillScreen();
    app.makeCurrent();
    EXPECT_EQ(keyboardWindow(), mainWindow) << "the keyboard did not come back to the main window";
    EXPECT_TRUE(typeIntoEmailField("maker", "keyboardback_after_chooser")) << "the typing reached no field";

    // The keyboard taken away to the root window, as a closed window leaves it without a window
    // manager: a click into the main window brings it back.
    if (!GetParam()) {
        app.makeCurrent();
        const std::string root = t3dtest::runTool({ "xdotool", "search", "--maxdepth", "0", "--name", "" });
        if (!root.empty())
            t3dtest::xdotool({ "windowfocus", "--sync", root.substr(0, root.find('\n')) });
        ASSERT_NE(keyboardWindow(), mainWindow);
        EXPECT_TRUE(typeIntoEmailField("@example.org", "keyboardback_after_click")) << "a click did not bring the keyboard back";
        EXPECT_EQ(keyboardWindow(), mainWindow);
    }
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_keyboardback, KeyboardBack, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
