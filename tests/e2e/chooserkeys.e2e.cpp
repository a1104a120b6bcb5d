// Keys belong to the window they were typed into: a file chosen in the real file chooser (GTK's)
// by typing its path and pressing Return brings a question (the model is larger than the bed),
// and that question waits for the user's own answer, with a window manager and without one.
// Without one nobody hands the chooser the keyboard: it must take it itself, or the typing
// reaches the main window and, once the chooser is gone, answers the question nobody saw.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kChooserTitle = "Open File";

// The window behind a dialog is dimmed: its light menu bar turns grey.
bool mainWindowDimmed(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    if (w.w <= 0)
        return false;
    const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
    return shot.count(w.x + 300, w.y + 2, w.x + 500, w.y + 20, [](const auto& p) { return p[0] + p[1] + p[2] > 650; }) < 200;
}

// Writes a closed box of the given size in millimetres as an STL file; its path.
std::string writeBox(const std::string& path, float x, float y, float z)
{
    const CIwFVec3 v[8] = { { 0, 0, 0 }, { x, 0, 0 }, { x, y, 0 }, { 0, y, 0 }, { 0, 0, z }, { x, 0, z }, { x, y, z }, { 0, y, z } };
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 }, { 0, 5, 4 },
                               { 1, 2, 6 }, { 1, 6, 5 }, { 2, 3, 7 }, { 2, 7, 6 }, { 3, 0, 4 }, { 3, 4, 7 } };
    std::vector<t3dtest::StlFacet> facets;
    for (const auto& f : faces)
        facets.push_back(t3dtest::facetOf(v[f[0]], v[f[1]], v[f[2]]));
    return t3dtest::writeStlFacets(path, facets) ? path : std::string();
}

class ChooserKeys : public ::testing::TestWithParam<bool> {};

TEST_P(ChooserKeys, theChoosersReturnNeverAnswersTheQuestionItBrings)
{
    if (!AppSession::toolsPresent() || (GetParam() && (!t3dtest::haveProgram("openbox") || !t3dtest::haveProgram("xprop"))))
        T3D_SKIP_WITHOUT_TOOL("Xvfb, xdotool, openbox or xprop missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    std::unique_ptr<t3dtest::WindowManager> manager;
    ASSERT_TRUE(t3dtest::startWindowManager(app, GetParam(), manager)) << "openbox did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    app.setEnv("T3D_SCRIPTED_DIALOGS", "0");
    const std::string plate = writeBox(app.scratch().file("plate.stl"), 200, 200, 4);
    ASSERT_FALSE(plate.empty());
    // Under a window manager xdotool's sizes include the frame, which the drawn-window wait reads:
    // the log says when the window is up.
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.mainWindow().w > 0; }, 30000, 100));
    app.waitForStillScreen();
    const std::string suffix = GetParam() ? "_openbox" : "_bare";

    // Ctrl+O, then the path typed where the keyboard is, as a person types it.
    app.key("ctrl+o");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.window(kChooserTitle).w > 0; }, 60000, 100)) << app.logText();
    app.waitForStillScreen();
    app.makeCurrent();
    t3dtest::xdotool({ "key", "ctrl+l" });
    // The location field opens; typing waits until it is drawn.
    app.waitForStillScreen();
    t3dtest::xdotool({ "type", "--delay", "20", plate });
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_typed" + suffix).empty());
    // The chooser reads the folder for its completion while the name is typed and drops a Return
    // that comes meanwhile: Return again while it stays open, never once it is gone.
    for (int press = 0; press < 10 && app.window(kChooserTitle).w > 0; ++press) {
        t3dtest::xdotool({ "key", "Return" });
        t3dtest::waitUntil([&] { return app.window(kChooserTitle).w <= 0; }, 2000, 100);
    }
    ASSERT_LE(app.window(kChooserTitle).w, 0) << "the chooser did not take the typed path";

    // The question comes in the main window and stays until it is answered.
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 60000)) << app.logText();
    t3dtest::LogWatch& log = app.logWatch();
    const int shown = log.indexOfPrefix("Alert shown:");
    EXPECT_NE(log.line(shown).find("Scale it down to fit?"), std::string::npos) << log.line(shown);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return mainWindowDimmed(app); }, 30000, 100)) << "no question over the main window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_question_waits" + suffix).empty());
    log.poll();
    ASSERT_LT(log.indexOfPrefix("Alert answered", shown), 0) << "answered without the user:\n" << app.logText();

    // The user's own answer: Escape keeps the model as it is.
    app.key("Escape");
    ASSERT_TRUE(app.waitForLogPrefix("Alert answered:", 30000, shown)) << app.logText();
    EXPECT_LT(log.indexOfPrefix("Alert answered as by Escape", shown), 0) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !mainWindowDimmed(app); }, 30000, 100));
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("chooser_answered" + suffix).empty());
    // The opened plate is unsaved work: a quit would ask about it, which is not this road.
    app.killHard();
}

INSTANTIATE_TEST_SUITE_P(e2e_chooserkeys, ChooserKeys, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
