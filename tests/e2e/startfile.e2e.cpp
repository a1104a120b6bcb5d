// A file named on the command line that cannot be read (an empty model, a model kit of random
// bytes, a model that is not there): the main window comes first and the report is shown in it
// once it is drawn, so the time the user takes to answer is not start-up time; the answer leaves
// the application running with an empty scene. The close request the desktop sends then ends the
// run and its printer agent.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

// The window behind a dialog is dimmed: its light menu bar turns grey.
bool startfileWindowDimmed(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    if (w.w <= 0)
        return false;
    const ScreenImage shot = ScreenImage::grab();
    return shot.count(w.x + 300, w.y + 2, w.x + 500, w.y + 20, [](const auto& p) { return p[0] + p[1] + p[2] > 650; }) < 200;
}

// The position of the first log line that starts with `prefix`, or npos.
size_t lineAt(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find("\n" + prefix);
    return at == std::string::npos ? (log.rfind(prefix, 0) == 0 ? 0 : std::string::npos) : at + 1;
}

struct UnreadableFile {
    const char* name;
    std::string bytes;
    const char* report;  // what the shown question says
    bool exists = true;  // false: the name is of no file at all
};

std::string randomBytes(size_t count)
{
    std::mt19937 random(77);
    std::string bytes(count, '\0');
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random() & 0xff); });
    return bytes;
}

class StartFile : public ::testing::TestWithParam<UnreadableFile> {};

TEST_P(StartFile, aStartFileThatCannotBeReadIsReportedInTheDrawnMainWindow)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    const UnreadableFile& file = GetParam();
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    // The stand-in agent would end on its own after a while of no requests: only the application
    // ends it here.
    app.setEnv("T3D_AGENT_IDLE_EXIT", "3600");
    const std::string path = file.exists ? app.scratch().write(file.name, file.bytes) : app.scratch().file(file.name);
    ASSERT_TRUE(app.start({ path }, false));

    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 90000)) << app.logText();
    std::string log = app.logText();
    const size_t alert = lineAt(log, "Alert shown:");
    EXPECT_NE(log.find(file.report, alert), std::string::npos) << log;
    EXPECT_LT(lineAt(log, "Start-up took "), alert) << log;
    EXPECT_LT(lineAt(log, "Main window first frame"), alert) << log;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return startfileWindowDimmed(app); }, 30000, 100)) << "no dialog over the main window";
    app.waitForStillScreen();
    const std::string stem = std::string("startfile_") + (std::string(file.name).ends_with(".y3z") ? "kit_" : "")
        + (file.exists ? "" : "missing_");
    EXPECT_FALSE(app.screenshot(stem + "report_in_window").empty());

    app.key("Return");
    ASSERT_TRUE(app.waitForLog("Alert answered: 0", 30000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.mainWindow().w > 0 && !startfileWindowDimmed(app); }, 30000, 100))
        << "the dialog stayed\n" << app.logText();
    EXPECT_TRUE(app.waitForDrawnWindow());
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(stem + "answered").empty());
    EXPECT_TRUE(app.running()) << app.logText();

    // The desktop's close request ends the run and, as the quit command does, its printer agent.
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.agentListening(); }, 30000, 100)) << "the agent never listened";
    EXPECT_EQ(app.quit(30000), 0) << app.logText();
    const auto requests = app.agentRequests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), R"({"command":"quitwhendone"})"), requests.end())
        << "the agent was not told to end";
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !app.agentListening(); }, 30000, 100)) << "the agent still runs";
}

INSTANTIATE_TEST_SUITE_P(
    e2e_startfile, StartFile,
    ::testing::Values(UnreadableFile { "empty.stl", "", "empty.stl could not be read" },
                      UnreadableFile { "noise.y3z", randomBytes(4096), "noise.y3z could not be read: the file is damaged" },
                      UnreadableFile { "gone.obj", "", "gone.obj could not be read: the file cannot be opened.", false }),
    [](const auto& info) {
        if (!info.param.exists)
            return "missingModel";
        return std::string(info.param.name).ends_with(".y3z") ? "damagedKit" : "emptyModel";
    });

}  // namespace
