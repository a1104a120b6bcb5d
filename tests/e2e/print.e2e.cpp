// The road of one print, on the built application under a private X server: a box opened from the
// command line, print mode by File > Print's shortcut, the bed sliced by the real slicing engine
// into G-code, the G-code shown in the preview with its estimates, Print on the stand-in agent's
// printer card, and the printer followed until it reports the job finished.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "tests/app/BoxObj.h"
#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

// The Print button of the first printer card, from the main window's top-left corner.
constexpr int kPrintPrintOnFirstCard[] = { 851, 329 };

// Waits until the first card's Print button is drawn enabled, in the accent fill. The card
// follows a sliced bed on its own refresh, a moment after the slicing dialog has closed; a click
// before that lands on a button that does nothing.
bool waitForPrintButton(const WindowBox& w)
{
    const int x = w.x + kPrintPrintOnFirstCard[0], y = w.y + kPrintPrintOnFirstCard[1];
    return t3dtest::waitUntil(
        [&] {
            return ScreenImage::grab().count(x - 20, y - 6, x + 20, y + 6, [](const auto& p) {
                return p[2] > 170 && p[0] < 60 && p[1] > 80 && p[1] < 140;
            }) > 200;
        },
        30000, 100);
}

// The highest Z of the G-code's extruding moves: where the last layer was laid.
double topOfExtrusion(const std::string& gcode)
{
    double z = 0, top = 0;
    size_t start = 0;
    while (start < gcode.size()) {
        size_t end = gcode.find('\n', start);
        if (end == std::string::npos)
            end = gcode.size();
        const std::string line = gcode.substr(start, end - start);
        start = end + 1;
        if (line.rfind("G0 ", 0) != 0 && line.rfind("G1 ", 0) != 0)
            continue;
        const size_t zAt = line.find(" Z");
        if (zAt != std::string::npos)
            z = std::atof(line.c_str() + zAt + 2);
        if (line.rfind("G1 ", 0) == 0 && line.find(" E") != std::string::npos && line.find(" X") != std::string::npos)
            top = std::max(top, z);
    }
    return top;
}

TEST(e2e_print, slicesPreviewsAndPrintsOnTheStandInPrinter)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    // The stand-in printer runs the job's G-code a hundred times faster than a real one.
    app.setEnv("T3D_AGENT_SPEED", "100");
    const std::string obj = app.scratch().write("box.obj", apptest::boxObj(20.0f));
    // The opened scene was never saved: quitting the application asks, and the save dialog
    // answers with this name.
    const std::string kept = app.scratch().path() + "/printed.y3d";
    app.answerDialogs({ "ok:" + kept });
    ASSERT_TRUE(app.start({ obj })) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::blueSpot(ScreenImage::grab(), app.mainWindow()).pixels > 400; }, 30000, 100))
        << "the box is not on the bed\n" << app.logText();

    // Print mode: the bed is sliced by the engine, its G-code read into the preview.
    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLog("Opening slicing bar ...")) << app.logText();
    ASSERT_TRUE(app.waitForLog("Closing slicing bar ...", 180000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Finished GCode file", 60000)) << app.logText();
    const std::string jobs = app.userFolder() + "/temp gcode files";
    const std::vector<std::string> sliced = e2etest::filesEndingWith(jobs, ".stl.gcode");
    ASSERT_EQ(sliced.size(), 1u) << "one bed, one G-code file";
    const std::string gcode = t3dtest::TempDir::read(jobs + "/" + sliced.front());
    // What the slicing engine writes, and the box's twenty millimetres in layers of 0.2.
    EXPECT_EQ(gcode.rfind(";FLAVOR:", 0), 0u);
    EXPECT_NE(gcode.find(";Generated with Cura_SteamEngine"), std::string::npos);
    EXPECT_NE(gcode.find(";LAYER_COUNT:100\n"), std::string::npos);
    EXPECT_NEAR(topOfExtrusion(gcode), 20.0, 0.3);
    app.waitForStillScreen();
    // The preview draws the tool path in its yellow-green over the left half of the window; on a
    // loaded machine the closed slicing dialog can stay on screen until the next redraw.
    {
        const WindowBox w = app.mainWindow();
        int toolPath = 0;
        t3dtest::waitUntil(
            [&] {
                toolPath = ScreenImage::grab().count(w.x, w.y + 80, w.x + w.w * 2 / 3, w.y + w.h * 2 / 3,
                                                     [](const auto& p) { return p[0] > 100 && p[1] > 130 && p[2] < 60; });
                return toolPath > 5000;
            },
            30000, 100);
        const std::string previewShot = app.screenshot("print_preview");
        ASSERT_FALSE(previewShot.empty());
        EXPECT_GT(toolPath, 5000) << "no tool path in the preview: " << previewShot;
    }

    // Print on the stand-in printer's card.
    ASSERT_NE(app.agentStatus().find("\"printerstatus\":\"ready\""), std::string::npos);
    const WindowBox w = app.mainWindow();
    ASSERT_TRUE(waitForPrintButton(w)) << "the first card's Print button is not enabled\n" << app.logText();
    app.click(w.x + kPrintPrintOnFirstCard[0], w.y + kPrintPrintOnFirstCard[1]);
    std::string start;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            for (const std::string& request : app.agentRequests())
                if (request.find("\"command\":\"kovostart\"") != std::string::npos)
                    start = request;
            return !start.empty();
        },
        30000, 100))
        << "Print sent nothing to the agent\n" << app.logText();
    // The job goes under a new id, in the job folder, with its own copy of the G-code.
    EXPECT_NE(start.find("\"kovoid\":\"KV0001\""), std::string::npos) << start;
    EXPECT_NE(start.find("\"data\":\"" + jobs + "\""), std::string::npos) << start;
    const size_t idAt = start.find("\"jobuuid\":\"");
    ASSERT_NE(idAt, std::string::npos) << start;
    const std::string jobId = start.substr(idAt + 11, start.find('"', idAt + 11) - idAt - 11);
    EXPECT_NE(jobId + ".stl.gcode", sliced.front());
    EXPECT_EQ(t3dtest::TempDir::read(jobs + "/" + jobId + ".stl.gcode"), gcode);

    // The printer runs the job to its end.
    std::string status;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            status = app.agentStatus();
            return status.find("\"printerstatus\":\"finished\"") != std::string::npos;
        },
        120000, 250))
        << status;
    EXPECT_NE(status.find("\"jobuuid\":\"" + jobId + "\""), std::string::npos) << status;
    // The application follows it: the card's Pause and Stop give way to its blue Print button
    // again (below the finished print's notice, which covers the top of the card).
    EXPECT_TRUE(t3dtest::waitUntil(
        [&] {
            const WindowBox now = app.mainWindow();
            const int x = now.x + kPrintPrintOnFirstCard[0], y = now.y + kPrintPrintOnFirstCard[1] + 6;
            return ScreenImage::grab().count(x - 30, y, x + 30, y + 6, [](const auto& p) {
                return p[2] > 150 && p[0] < 80 && p[2] - p[1] > 50;
            }) > 150;
        },
        30000, 100))
        << "the printer card does not show the finished printer";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("print_finished").empty());

    app.key("ctrl+q");
    EXPECT_EQ(t3dtest::waitForExit(app.process(), 60000), 0) << app.logText();
    app.running();
    EXPECT_EQ(e2etest::readScene(kept).boxes.size(), 1u);
}

TEST(e2e_print, anAgentThatDiesMidPrintLeavesTheJobInterruptedNeverFinished)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    // A slow printer, so the job is still running when its agent dies.
    app.setEnv("T3D_AGENT_SPEED", "1");
    const std::string pidFile = app.scratch().path() + "/agent.pid";
    app.setEnv("T3D_AGENT_PIDFILE", pidFile);
    const std::string obj = app.scratch().write("box.obj", apptest::boxObj(20.0f));
    app.answerDialogs({ "ok:" + app.scratch().path() + "/kept.y3d" });
    ASSERT_TRUE(app.start({ obj })) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::blueSpot(ScreenImage::grab(), app.mainWindow()).pixels > 400; }, 30000, 100))
        << "the box is not on the bed\n" << app.logText();
    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLog("Closing slicing bar ...", 180000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Finished GCode file", 60000)) << app.logText();
    app.waitForStillScreen();

    const WindowBox w = app.mainWindow();
    ASSERT_TRUE(waitForPrintButton(w)) << "the first card's Print button is not enabled\n" << app.logText();
    app.click(w.x + kPrintPrintOnFirstCard[0], w.y + kPrintPrintOnFirstCard[1]);
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] { return app.agentStatus().find("\"printerstatus\":\"printing\"") != std::string::npos; }, 30000, 100))
        << app.logText();
    // The application has the agent's answer to the send: the job is known to be with the printer.
    // (Killed before that answer, the job could not be known to have arrived: "not sent".)
    ASSERT_TRUE(app.waitForLogPrefix("Send answered: print job", 60000)) << app.logText();

    // The agent dies under the running job.
    const pid_t agent = std::atoi(t3dtest::TempDir::read(pidFile).c_str());
    ASSERT_GT(agent, 0);
    ASSERT_EQ(::kill(agent, SIGKILL), 0);
    ASSERT_TRUE(app.waitForLogPrefix("Print jobs end: the printer agent", 60000)) << app.logText();
    // The card says so in red, where it said "Printing".
    EXPECT_TRUE(t3dtest::waitUntil(
        [&] {
            const WindowBox now = app.mainWindow();
            return ScreenImage::grab().count(now.x + 664, now.y + 318, now.x + 940, now.y + 400, [](const auto& p) {
                return p[0] > 170 && p[1] < 110 && p[2] < 110;
            }) > 60;
        },
        90000, 100))
        << "the printer card does not show the interrupted print\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("print_interrupted").empty());
    // The notice over the view (the job's picture in the model's blue) leaves once it could be
    // read, as every notice does: the printer card goes on saying how the job ended.
    // Gone when three grabs in a row that found the window show no such picture there.
    int grabsWithout = 0;
    const auto noticeGone = [&] {
        const WindowBox now = app.mainWindow();
        const ScreenImage shot = ScreenImage::grab();
        if (now.w <= 0 || shot.empty())
            return false;
        const bool shown = shot.count(now.x + 360, now.y + 308, now.x + 437, now.y + 398, e2etest::modelBlue) > 500;
        grabsWithout = shown ? 0 : grabsWithout + 1;
        return grabsWithout >= 3;
    };
    EXPECT_TRUE(t3dtest::waitUntil(noticeGone, 60000, 250)) << "the notice stayed over the view";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("print_interrupted_notice_read").empty());
    const std::string log = app.logText();
    EXPECT_EQ(log.find(": mFinished"), std::string::npos) << "a lost job was reported finished\n" << log;
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
