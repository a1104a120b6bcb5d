// Two copies of the application on one home, with a window manager and without one: a user who
// starts it again while it runs gets a second window, and neither copy loses what the other
// changed. The theme chosen in the second copy's Preferences is still in the settings after the
// first copy quits, and after the second quits too: each copy writes back only what it changed.
// Both copies' lines stay in the one log file: the second copy does not empty it at its start.
// A copy that quits leaves the print jobs of the other: their files are in one folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/BoxObj.h"
#include "tests/e2e/E2eScene.h"
#include "tests/support/ActionReplay.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;

// From the main window's top-left corner: the Edit menu and its Preferences row.
constexpr int kEditMenu[] = { 71, 14 };
constexpr int kPreferencesRow[] = { 120, 325 };
// From the Preferences window's top-left corner: the theme drop-down, its "Dark" row, and OK.
constexpr int kThemeDropDown[] = { 343, 358 };
constexpr int kDarkRow[] = { 343, 418 };
constexpr int kOk[] = { 579, 502 };

class TwoCopies : public t3dtest::WithAndWithoutManager {};

// The window with this X id has drawn itself: its light menu bar, and next to no black. Read
// from the window's own pixels, so another window on the same place does not count.
bool drawn(const std::string& window)
{
    const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab(window);
    if (shot.empty())
        return false;
    const int w = shot.width;
    const int h = shot.height;
    return shot.count(0, 0, w, 20, [](const auto& p) { return p[0] + p[1] + p[2] > 600; }) > w * 10
        && shot.count(0, 0, w, h, [](const auto& p) { return p[0] + p[1] + p[2] < 30; }) < w * h / 100;
}

TEST_P(TwoCopies, aThemeChosenInOneCopyIsKeptWhenTheOtherQuits)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    const std::string settings = app.userFolder() + "/settings.json";
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    app.waitForStillScreen();

    // The second copy opens its own window, drawn.
    const pid_t second = app.startAnotherCopy({ "-D", "autotest" });
    const t3dtest::RecordedClicks clicks(app.documentsFolder() + "/Y3D_Autotest");
    ASSERT_GT(second, 0);
    std::string window;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !(window = app.windowId(AppSession::kTitle, second)).empty() && drawn(window); },
                                   90000, 200))
        << "the second copy shows no drawn window\n"
        << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("twocopies_both" + suffix()).empty());
    // The log file the two copies share still holds the first copy's start, then the second's.
    std::string log;
    EXPECT_TRUE(t3dtest::waitUntil(
        [&] {
            log = t3dtest::TempDir::read(app.sharedFolder() + "/log.txt");
            return log.find("Main window shown") != log.rfind("Main window shown");
        },
        30000, 100))
        << log;

    // Edit > Preferences in the second copy.
    t3dtest::xdotool({ "windowraise", window });
    t3dtest::xdotool({ "windowfocus", "--sync", window });
    // Edit, then its Preferences row, until Preferences opens; when the recorder names no click
    // on the menu bar the menu is closed and the two are made again.
    std::string hits;
    const bool preferences = t3dtest::waitUntil(
        [&] {
            const std::string menu = clicks.widgetOf([&] { app.clickInWindow(window, kEditMenu[0], kEditMenu[1]); }, 2000);
            app.waitForStillScreen();
            hits += "'" + menu + "' ";
            if (menu != "menuBar") {
                t3dtest::xdotool({ "key", "--window", window, "Escape" });
                return false;
            }
            EXPECT_FALSE(app.screenshot("twocopies_menu" + suffix()).empty());
            app.clickInWindow(window, kPreferencesRow[0], kPreferencesRow[1]);
            return app.waitForPaintedWindow("Preferences", 10000).w > 0;
        },
        60000, 200);
    if (!preferences) {
        app.screenshot("twocopies_no_preferences" + suffix());
        FAIL() << "no Preferences drawn; the Edit clicks hit " << hits << "\n" << app.logText();
    }
    // The theme drop-down, its "Dark" row, OK: the choice is written at once.
    // The press lands in the drop-down's field, whose shown choice is a picture taking no pointer.
    ASSERT_EQ(clicks.widgetOf([&] { app.clickIn("Preferences", kThemeDropDown[0], kThemeDropDown[1]); }), "selectedItem");
    app.waitForStillScreen();
    ASSERT_EQ(clicks.widgetOf([&] { app.clickIn("Preferences", kDarkRow[0], kDarkRow[1]); }), "dark");
    app.waitForStillScreen();
    ASSERT_EQ(clicks.widgetOf([&] { app.clickIn("Preferences", kOk[0], kOk[1]); }), "prefOkButton");
    const std::string dark = "\"theme\":\"dark\"";
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::TempDir::read(settings).find(dark) != std::string::npos; }, 30000, 100))
        << t3dtest::TempDir::read(settings);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("twocopies_dark" + suffix()).empty());

    // The first copy, which changed nothing, quits: the theme stays.
    EXPECT_EQ(app.quit(), 0) << app.logText();
    EXPECT_NE(t3dtest::TempDir::read(settings).find(dark), std::string::npos) << t3dtest::TempDir::read(settings);
    // And the second.
    ::kill(second, SIGTERM);
    EXPECT_EQ(t3dtest::waitForExit(second, 60000), 0);
    EXPECT_NE(t3dtest::TempDir::read(settings).find(dark), std::string::npos) << t3dtest::TempDir::read(settings);
}

// The first copy slices a bed; a second copy started meanwhile quits, and the first copy's G-code
// and bed model are still there for its preview and its printer. Once the first copy quits too,
// nothing of its jobs is left in the folder.
TEST(e2e_twocopies_jobs, aCopyThatQuitsLeavesTheOtherCopysSlicedBed)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    const std::string obj = app.scratch().write("box.obj", apptest::boxObj(20.0f));
    // The opened scene was never saved: the first copy's quit asks, and its save dialog answers.
    app.answerDialogs({ "ok:" + app.scratch().path() + "/kept.y3d" });
    ASSERT_TRUE(app.start({ obj })) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 30000, 100))
        << "the box is not on the bed\n" << app.logText();
    app.waitForStillScreen();
    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLog("Closing slicing bar ...", 180000)) << app.logText();
    const std::string jobs = app.userFolder() + "/temp gcode files";
    const std::vector<std::string> sliced = e2etest::filesEndingWith(jobs, ".stl.gcode");
    ASSERT_EQ(sliced.size(), 1u) << "one bed, one G-code file";
    const std::vector<std::string> beds = e2etest::filesEndingWith(jobs, ".stl.bed");
    ASSERT_EQ(beds.size(), 1u) << "the bed's model is kept for its next slice";

    const pid_t second = app.startAnotherCopy();
    ASSERT_GT(second, 0);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !app.windowId(AppSession::kTitle, second).empty(); }, 90000, 200))
        << "the second copy shows no window\n" << app.logText();
    ::kill(second, SIGTERM);
    EXPECT_EQ(t3dtest::waitForExit(second, 60000), 0);
    EXPECT_EQ(e2etest::filesEndingWith(jobs, ".stl.gcode"), sliced) << "the other copy's quit removed the sliced bed";
    EXPECT_EQ(e2etest::filesEndingWith(jobs, ".stl.bed"), beds);
    // The printer agent both copies use is not told to end while the first copy runs on: its
    // bed can still be sent to the printer.
    const std::vector<std::string> requests = app.agentRequests();
    EXPECT_EQ(std::find(requests.begin(), requests.end(), R"({"command":"quitwhendone"})"), requests.end())
        << "the second copy's quit ended the agent the first copy uses";
    EXPECT_FALSE(app.agentStatus().empty()) << "the printer agent is gone";

    EXPECT_EQ(app.quit(), 0) << app.logText();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(jobs))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

INSTANTIATE_TEST_SUITE_P(e2e_twocopies, TwoCopies, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
