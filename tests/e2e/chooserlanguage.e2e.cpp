// The file chooser speaks the application's language on a system whose own is plain C: the
// program in German opens a German chooser (its title, its buttons and GTK's own texts), walked
// with a window manager and without one.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;

constexpr const char* kGermanTitle = "Datei öffnen";

class ChooserLanguage : public t3dtest::WithAndWithoutManager {};

TEST_P(ChooserLanguage, theProgramInGermanOpensAGermanChooserUnderPlainC)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    t3dtest::writeTextFile(app.userFolder() + "/settings.json", "{\"language\":\"de\",\"libraryPanel\":{\"expanded\":false}}");
    app.setEnv("LANG", "C");
    app.setEnv("LC_ALL", "");
    app.setEnv("LC_MESSAGES", "");
    app.setEnv("LANGUAGE", "");
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    app.setEnv("T3D_SCRIPTED_DIALOGS", "0");
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    // "Main window shown" comes before the window is on the screen, and the screen stays still
    // meanwhile: a key sent then reaches no window. It goes once the window is drawn and shown
    // (under a window manager xdotool's sizes include the frame, so the log tells of the drawing).
    ASSERT_TRUE(app.waitForLogPrefix("Main window first frame", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.mainWindow().w > 0; }, 30000, 100)) << "the main window never showed";
    app.waitForStillScreen();

    app.key("ctrl+o");
    const bool opened = t3dtest::waitUntil([&] { return app.window(kGermanTitle).w > 0; }, 60000, 100);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_german" + suffix()).empty());
    ASSERT_TRUE(opened) << "no chooser titled \"" << kGermanTitle << "\" opened\n" << app.logText();
    EXPECT_LE(app.window("Open File").w, 0) << "an English chooser opened as well";

    app.makeCurrent();
    std::string id = t3dtest::runTool({ "xdotool", "search", "--onlyvisible", "--name", std::string("^") + kGermanTitle + "$" });
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty());
    t3dtest::xdotool({ "windowfocus", "--sync", id });
    t3dtest::xdotool({ "key", "Escape" });
    EXPECT_TRUE(t3dtest::waitUntil([&] { return app.window(kGermanTitle).w <= 0; }, 20000, 100)) << "Escape did not close the chooser";
    EXPECT_EQ(app.quit(30000), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_chooserlanguage, ChooserLanguage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
