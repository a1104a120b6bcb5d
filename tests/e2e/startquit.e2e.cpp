// A model larger than the bed named on the command line: the question it brings is asked in the
// main window once that is drawn, never alone on an empty screen before it, and a quit request
// (SIGTERM, as the desktop sends at logout) while the question waits ends the run at once, with
// a window manager and without one.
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

// The window behind a dialog is dimmed: its light menu bar turns grey.
bool mainWindowDimmed(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    if (w.w <= 0)
        return false;
    const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
    return shot.count(w.x + 300, w.y + 2, w.x + 500, w.y + 20, [](const auto& p) { return p[0] + p[1] + p[2] > 650; }) < 200;
}

// Writes a closed cube of the given edge in millimetres as an STL file; its path.
std::string writeCube(const std::string& path, float edge)
{
    const float e = edge;
    const CIwFVec3 v[8] = { { 0, 0, 0 }, { e, 0, 0 }, { e, e, 0 }, { 0, e, 0 }, { 0, 0, e }, { e, 0, e }, { e, e, e }, { 0, e, e } };
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 }, { 0, 5, 4 },
                               { 1, 2, 6 }, { 1, 6, 5 }, { 2, 3, 7 }, { 2, 7, 6 }, { 3, 0, 4 }, { 3, 4, 7 } };
    std::vector<t3dtest::StlFacet> facets;
    for (const auto& f : faces)
        facets.push_back(t3dtest::facetOf(v[f[0]], v[f[1]], v[f[2]]));
    return t3dtest::writeStlFacets(path, facets) ? path : std::string();
}

class StartQuit : public ::testing::TestWithParam<bool> {};

TEST_P(StartQuit, theStartFilesQuestionComesInTheDrawnWindowAndAQuitEndsTheRun)
{
    if (!AppSession::toolsPresent() || (GetParam() && (!t3dtest::haveProgram("openbox") || !t3dtest::haveProgram("xprop"))))
        T3D_SKIP_WITHOUT_TOOL("Xvfb, xdotool, openbox or xprop missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    std::unique_ptr<t3dtest::WindowManager> manager;
    ASSERT_TRUE(t3dtest::startWindowManager(app, GetParam(), manager)) << "openbox did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string cube = writeCube(app.scratch().file("tower.stl"), 400);
    ASSERT_FALSE(cube.empty());
    ASSERT_TRUE(app.start({ cube }, false));

    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 90000)) << app.logText();
    t3dtest::LogWatch& log = app.logWatch();
    const int shown = log.indexOfPrefix("Alert shown:");
    EXPECT_NE(log.line(shown).find("Scale it down to fit?"), std::string::npos) << log.line(shown);
    const int firstFrame = log.indexOfPrefix("Main window first frame");
    EXPECT_GE(firstFrame, 0) << app.logText();
    EXPECT_LT(firstFrame, shown) << "asked before the main window was drawn:\n" << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return mainWindowDimmed(app); }, 30000, 100)) << "no question over the main window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("startfile_question") + (GetParam() ? "_openbox" : "_bare")).empty());

    // The quit request ends the question and the run; the unanswered question changed nothing
    // the user did not choose.
    EXPECT_EQ(app.quit(15000), 0) << "the run did not end on SIGTERM\n" << app.logText();
    log.poll();
    EXPECT_GE(log.indexOfPrefix("Alert answered as by Escape", shown), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_startquit, StartQuit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
