// The printer card's bed-calibration guide on the built application against the stand-in printer
// agent, with a window manager and without one. While a test print runs the guide shows its
// printing page with its Cancel, for the first test and for "Print test again", and asks how the
// test came off only once the print has ended. A cancelled "Print test again" goes back to the
// start, which says the print was cancelled, not on to the question about a print that did not
// happen. Answered "Normal" for every point, the guide ends on "The bed is level". Which page the
// guide shows is read from the application's own click recorder: a click on the page's title
// records the title's text.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PrinterGuide.h"

namespace {

using t3dtest::AppSession;

// From the main window's top-left corner: the first printer card's bed-levelling icon.
constexpr int kLevellingIcon[] = { 664, 333 };

// From the guide window's top-left corner: the current page's title and the button places.
constexpr int kTitle[] = { 80, 72 };
constexpr int kRightButton[] = { 456, 346 };  // Print test, Cancel, Next, Done
constexpr int kPrintTestAgain[] = { 161, 346 };
constexpr int kNormalColumn = 371;
constexpr int kPointRows[] = { 156, 196, 236 };

class BedGuide : public t3dtest::PrinterGuideTest {
protected:
    // Clicks the card's levelling icon until the recorder says it took the click: the card comes
    // once print mode has shown the printer the agent reported.
    bool openGuide()
    {
        std::string hit;
        const bool taken = t3dtest::waitUntil(
            [&] {
                hit = clicks.widgetOf([&] { session->clickIn(AppSession::kTitle, kLevellingIcon[0], kLevellingIcon[1]); }, 2000);
                return hit == "printerMaintenanceIcon";
            },
            60000, 200);
        if (!taken) {
            session->screenshot("bedguide_no_card" + suffix());
            ADD_FAILURE() << "the last click hit \"" << hit << "\", not the levelling icon";
        }
        return taken;
    }
    std::string click(const int (&at)[2]) { return click(at[0], at[1]); }
    std::string click(int x, int y)
    {
        return clicks.widgetOf([&] { session->clickIn(kGuide, x, y); });
    }
    // The page the guide shows, by its title. A click that came while the pages changed lands
    // on the pages' container, or is not named at all: it is made again.
    std::string page()
    {
        std::string now;
        t3dtest::waitUntil([&] { return (now = click(kTitle)).ends_with("Title"); }, 20000, 200);
        return now;
    }
    // The page the guide shows once it has left `was`; `was` itself when it stays there.
    std::string pageAfter(const std::string& was)
    {
        std::string now = was;
        t3dtest::waitUntil([&] { return (now = click(kTitle)).ends_with("Title") && now != was; }, 60000, 200);
        if (!now.ends_with("Title"))
            session->screenshot("bedguide_no_page" + suffix());
        return now;
    }
    bool agentPrinting(bool printing)
    {
        return t3dtest::waitUntil(
            [&] { return (session->agentStatus().find("\"printerstatus\":\"printing\"") != std::string::npos) == printing; }, 60000,
            100);
    }
    void screenshot(const std::string& name)
    {
        session->waitForStillScreen();
        EXPECT_FALSE(session->screenshot("bedguide_" + name + suffix()).empty());
    }

    static constexpr const char* kGuide = "Bed calibration";
};

TEST_P(BedGuide, waitsForEachTestPrintAndEndsOnALevelBed)
{
    AppSession& app = *session;
    clicks = t3dtest::RecordedClicks(recorderFolder());
    app.agentControl(kHold);
    ASSERT_TRUE(startInPrintMode()) << app.logText();
    ASSERT_TRUE(openGuide()) << app.logText();
    ASSERT_GT(app.waitForPaintedWindow(kGuide).w, 0) << "no calibration guide";
    ASSERT_EQ(page(), "vCalibrationTitle");

    // The test print, held at its start: the guide shows it printing, not its question, for as
    // long as the printer prints.
    ASSERT_EQ(click(kRightButton), "startCalibrationDialogStartCalibrationButton");
    ASSERT_TRUE(agentPrinting(true)) << app.agentStatus();
    ASSERT_TRUE(applicationPolled(4));
    EXPECT_EQ(page(), "vTestPrintingTitle");
    screenshot("printing");

    // The print ends: now the question.
    app.agentControl(kRelease);
    ASSERT_TRUE(agentPrinting(false)) << app.agentStatus();
    ASSERT_EQ(pageAfter("vTestPrintingTitle"), "vCalibrationQuestionTitle") << app.logText();
    screenshot("question");

    // "Print test again", held: the printing page with its Cancel, not a page without buttons.
    app.agentControl(kHold);
    ASSERT_EQ(click(kPrintTestAgain), "troubleshootCalibrationDialogTestAgainButton");
    ASSERT_TRUE(agentPrinting(true)) << app.agentStatus();
    ASSERT_TRUE(applicationPolled(4));
    EXPECT_EQ(page(), "vTestPrintingTitle");
    screenshot("printing_again");

    // Cancel stops it and goes back to the start, not on to the question about a print that
    // was cancelled, and stays there once the stopped printer stands ready.
    const int stops = app.agentRequestCount("kovostop");
    ASSERT_EQ(click(kRightButton), "calibrationTestPrintingDialogCancelButton");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.agentRequestCount("kovostop") > stops; }, 30000, 50)) << "Cancel stopped nothing";
    ASSERT_TRUE(agentPrinting(false)) << app.agentStatus();
    ASSERT_TRUE(applicationPolled(3));
    EXPECT_EQ(page(), "vCalibrationTitle");
    screenshot("cancelled");

    // The test printed to its end once more; answered "Normal" for every point, each point needs
    // nothing, and the guide ends on a level bed.
    app.agentControl(kRelease);
    ASSERT_EQ(click(kRightButton), "startCalibrationDialogStartCalibrationButton");
    ASSERT_EQ(pageAfter("vTestPrintingTitle"), "vCalibrationQuestionTitle") << app.logText();
    for (int row : kPointRows)
        EXPECT_EQ(click(kNormalColumn, row), "normal");
    EXPECT_EQ(click(kRightButton), "troubleshootCalibrationDialogNextButton");
    for (const char* point : { "vFrontLeftTitle", "vFrontRightTitle", "vBackPointTitle" }) {
        EXPECT_EQ(page(), point);
        click(kRightButton);
    }
    EXPECT_EQ(page(), "vCalibrationDoneTitle");
    screenshot("level");

    // The printer was cleared once for each printed or stopped test, not at every check after.
    const int clears = app.agentRequestCount("kovoclear");
    ASSERT_TRUE(applicationPolled(4));
    EXPECT_EQ(app.agentRequestCount("kovoclear"), clears);
    EXPECT_LE(clears, 4);
    app.killHard();
}

INSTANTIATE_TEST_SUITE_P(e2e_bedguide, BedGuide, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
