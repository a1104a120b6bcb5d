// A box written by hand, named on the command line by its bare name as a user in its folder types
// it: the model is read from that folder and stands on the bed, with a window manager and without.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;

class StartFileHere : public ::testing::TestWithParam<bool> {};

TEST_P(StartFileHere, aStartFileNamedWithoutItsFolderIsReadFromTheWorkingFolder)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    std::unique_ptr<t3dtest::WindowManager> desktop;
    if (GetParam()) {
        app.makeCurrent();
        desktop = std::make_unique<t3dtest::WindowManager>();
        ASSERT_TRUE(desktop->waitUntilRunning()) << "openbox did not start: " << desktop->problem();
    }
    app.seedFirstStartAnswers();
    app.scratch().write("box.obj", "v 0 0 0\nv 20 0 0\nv 20 20 0\nv 0 20 0\nv 0 0 20\nv 20 0 20\nv 20 20 20\n"
                                   "v 0 20 20\nf 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    // The application is started from the file's folder; the test's own folder comes back after.
    char previous[4096] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(app.scratch().path().c_str()), 0);
    const bool started = app.start({ "box.obj" }, false);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(started && app.waitForLog("Main window shown", 90000)) << app.logText();

    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 60000, 100))
        << "no model on the bed\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("startfilehere_") + (GetParam() ? "wm" : "nowm")).empty());
    EXPECT_EQ(app.logText().find("could not be read"), std::string::npos) << app.logText();
    EXPECT_EQ(app.quit(30000), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_startfilehere, StartFileHere, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
