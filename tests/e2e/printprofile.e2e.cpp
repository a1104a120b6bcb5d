// The print profile chosen in the print panel is the one the print settings window opens on, on
// the built application with a window manager and without one: "High Quality (PLA)" picked from
// the panel's drop-down, the bed sliced again with it, then the settings icon beside it.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;

// From the main window's top-left corner: the print panel's profile drop-down, the row of
// "High Quality (PLA)" in its open list, and the settings icon beside it.
constexpr int kDropDown[] = { 734, 134 };
constexpr int kHighQualityRow[] = { 662, 218 };
constexpr int kSettingsIcon[] = { 880, 135 };

class PrintProfile : public t3dtest::WithAndWithoutManager {};

TEST_P(PrintProfile, theSettingsWindowOpensOnTheProfileChosenInThePanel)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    const std::string box = t3dtest::writeBoxStl(app.scratch().file("box.stl"), 20, 20, 10);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(app.start({ box }, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 60000, 100))
        << "the box is not on the bed\n" << app.logText();
    app.waitForStillScreen();

    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLog("Closing slicing bar ...", 180000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Finished GCode file", 60000)) << app.logText();
    app.waitForStillScreen();

    // The drop-down opens; "High Quality (PLA)" is chosen, and the bed is sliced again with it.
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kDropDown[0], kDropDown[1]));
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("printprofile_list" + suffix()).empty());
    t3dtest::LogWatch& log = app.logWatch();
    const int before = log.count("Opening slicing bar ...");
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kHighQualityRow[0], kHighQualityRow[1]));
    ASSERT_TRUE(t3dtest::waitUntil([&] { log.poll(); return log.count("Opening slicing bar ...") > before; }, 60000, 100))
        << "choosing the profile sliced nothing again\n" << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { log.poll(); return log.count("Closing slicing bar ...") > before; }, 180000, 100))
        << app.logText();
    app.waitForStillScreen();

    // The settings icon beside the drop-down: the window opens on the profile in use.
    const int opened = static_cast<int>(log.size());
    const t3dtest::ScreenImage unopened = t3dtest::ScreenImage::grab();
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kSettingsIcon[0], kSettingsIcon[1]));
    ASSERT_TRUE(app.waitForLogPrefix("Print settings opened on the profile", 30000, opened)) << app.logText();
    const int at = log.indexOfPrefix("Print settings opened on the profile", opened);
    EXPECT_EQ(log.line(at), "Print settings opened on the profile \"High Quality (PLA)\"");
    // Only this opening is logged: the window built hidden at start-up names no profile.
    EXPECT_EQ(log.indexOfPrefix("Print settings opened on the profile"), at) << app.logText();
    EXPECT_GT(app.waitForWindowPaintedOver("Print settings", unopened).w, 0) << "the settings window is not drawn on the screen";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("printprofile_settings" + suffix()).empty());
    app.killHard();
}

// From the main window's top-left corner: the File menu and its "Print settings..." item. From
// the settings window's: the profile drop-down, the row of the one user profile in its open list,
// and Rename.
constexpr int kFileMenu[] = { 26, 14 };
constexpr int kPrintSettingsItem[] = { 81, 344 };
constexpr int kSettingsDropDown[] = { 284, 69 };
constexpr int kUserProfileRow[] = { 168, 232 };
constexpr int kRenameButton[] = { 468, 69 };

// Started as under a shell's "ulimit -f 400", with a user profile of about 440 KB: its new name
// cannot be written. The rename is refused and told, and the profile and its file stay whole for
// the next start; it used to delete the file, so the profile was gone after a restart.
TEST_P(PrintProfile, aRenameThatCannotBeWrittenKeepsTheProfileForTheNextStart)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    const std::string folder = app.userFolder() + "/customProfiles/";
    const std::string mine = t3dtest::TempDir::read(t3dtest::sourceDir() + "/resources/cura json files/default/Standard (PLA).json");
    ASSERT_GT(mine.size(), 400u * 1024u);
    t3dtest::writeTextFile(folder + "Mine.json", mine);
    app.limitFileSize(400 * 1024);
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    app.waitForStillScreen();

    // File > Print settings..., the profile "Mine", Rename, a new name and Return.
    t3dtest::LogWatch& log = app.logWatch();
    const int opened = static_cast<int>(log.size());
    const t3dtest::ScreenImage unopened = t3dtest::ScreenImage::grab();
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kFileMenu[0], kFileMenu[1]));
    app.waitForStillScreen();
    ASSERT_TRUE(app.clickIn(AppSession::kTitle, kPrintSettingsItem[0], kPrintSettingsItem[1]));
    ASSERT_TRUE(app.waitForLogPrefix("Print settings opened on the profile", 30000, opened)) << app.logText();
    ASSERT_GT(app.waitForWindowPaintedOver("Print settings", unopened).w, 0) << "the settings window is not drawn";
    app.waitForStillScreen();
    ASSERT_TRUE(app.clickIn("Print settings", kSettingsDropDown[0], kSettingsDropDown[1]));
    app.waitForStillScreen();
    ASSERT_TRUE(app.clickIn("Print settings", kUserProfileRow[0], kUserProfileRow[1]));
    app.waitForStillScreen();
    ASSERT_TRUE(app.clickIn("Print settings", kRenameButton[0], kRenameButton[1]));
    app.waitForStillScreen();
    t3dtest::xdotool({ "type", "--delay", "30", "Mine PETG" });
    t3dtest::xdotool({ "key", "Return" });
    ASSERT_TRUE(app.waitForLogPrefix("Alert (error", 30000, opened)) << "the failed rename was not told\n" << app.logText();
    const int told = log.indexOfPrefix("Alert (error", opened);
    EXPECT_EQ(log.line(told), "Alert (error, answered 0 without a dialog): Print profile not saved: The print profile "
                              "\"Mine PETG\" could not be written: the disk is full or a file-size limit was reached. "
                              "Free some space and try again.");
    EXPECT_EQ(log.line(told + 1), "\"Mine\" keeps its name.");
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("printprofile_rename_refused" + suffix()).empty());

    // The old file whole, no new file and no temporary; the next start, with room, finds "Mine".
    EXPECT_EQ(t3dtest::TempDir::names(folder), std::vector<std::string> { "Mine.json" });
    EXPECT_EQ(t3dtest::TempDir::read(folder + "Mine.json"), mine);
    app.killHard();
    app.liftFileSizeLimit();
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    EXPECT_EQ(t3dtest::TempDir::names(folder), std::vector<std::string> { "Mine.json" });
    EXPECT_EQ(t3dtest::TempDir::read(folder + "Mine.json"), mine);
    app.killHard();
}

INSTANTIATE_TEST_SUITE_P(e2e_printprofile, PrintProfile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
