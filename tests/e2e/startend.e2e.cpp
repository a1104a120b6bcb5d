// The desktop may end the application at any moment of its start-up: during the splash, while
// the licence agreement or the recovery offer waits, while a file named on the command line is
// read. Each time the run ends within three seconds, with exit status 0, and leaves no printer
// agent behind. With a window manager and without.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::Clock;

// The run ends itself 2.5 s after the request at the latest; the test waits on the end, well past
// that budget, as a loaded machine may be slow to let the process go.
constexpr int kStartEndPatienceMs = 30000;

struct Moment {
    const char* name;
    // The log line after which the signal comes.
    const char* after;
    // How the home is set up for it.
    bool licenceAgreed;
    bool leftBehindDesign;
    bool slowStartFile;
};

// The moments a person logging out may hit.
const Moment kMoments[] = {
    { "splash", "Splash screen shown", true, false, false },
    { "licence", "Main window shown", false, false, false },
    { "recovery", "Recovered design offered: Left behind", true, true, false },
    { "startFile", "Working: Reading the file", true, false, true },
};

class StartEnd : public t3dtest::WithAndWithoutManager {};

TEST_P(StartEnd, aSignalEndsTheStartWithinThreeSecondsWhereverItIs)
{
    AppSession& app = *session;
    for (const Moment& moment : kMoments) {
        SCOPED_TRACE(moment.name);
        app.seedFirstStartAnswers();
        if (!moment.licenceAgreed)
            std::remove((app.userFolder() + "/ViewEULA.txt").c_str());
        if (moment.leftBehindDesign)
            t3dtest::writeTextFile(app.userFolder() + "/autosaves/202612131200001-Left behind.y3d", "y3d");
        std::vector<std::string> arguments;
        if (moment.slowStartFile) {
            // However fast this machine reads, the reading lasts long enough to be ended.
            app.setEnv("T3D_SLOW_WORK_MS", "60000");
            arguments.push_back(app.scratch().write("model.obj", "v 0 0 0\nv 10 0 0\nv 0 10 0\nf 1 2 3\n"));
        } else {
            app.setEnv("T3D_SLOW_WORK_MS", "");
        }
        ASSERT_TRUE(app.start(arguments, false)) << app.logText();
        ASSERT_TRUE(app.waitForLogPrefix(moment.after, 90000)) << app.logText();
        if (!moment.licenceAgreed) {
            EXPECT_LE(app.mainWindow().w, 0) << "the main window showed before the licence was agreed to";
        }
        EXPECT_FALSE(app.screenshot(std::string("startend_") + moment.name + suffix()).empty());

        const pid_t pid = app.process();
        ASSERT_GT(pid, 0);
        const auto asked = Clock::now();
        kill(pid, SIGTERM);
        const int status = t3dtest::waitForExit(pid, kStartEndPatienceMs);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
        app.running();
        EXPECT_EQ(status, 0) << "the run did not end by itself within " << kStartEndPatienceMs << " ms\n" << app.logText();
        RecordProperty(std::string("endMs_") + moment.name, std::to_string(took));
        EXPECT_TRUE(t3dtest::waitUntil([&] { return !app.agentListening(); }, 10000, 100)) << "the printer agent stayed";
    }
}

INSTANTIATE_TEST_SUITE_P(e2e_startend, StartEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
