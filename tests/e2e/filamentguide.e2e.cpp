// The printer card's filament guide on the built application against the stand-in printer agent,
// with a window manager and without one: Load filament, Next three times, Load. The guide follows
// the load on its loading page while the printer works, then ends on its page that says the
// filament was loaded and offers to load again, and stays there while the printer is polled on;
// "Load again" loads once more. Which page the guide shows is read from the application's own
// click recorder: a click on the page's title records the title's text.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PrinterGuide.h"

namespace {

using t3dtest::AppSession;

// From the main window's top-left corner: the first printer card's Filament button.
constexpr int kFilamentButton[] = { 725, 329 };

// From the guide window's top-left corner: the current page's title, and the button places.
constexpr int kFilamentguideTitle[] = { 80, 72 };
constexpr int kLoadFilament[] = { 205, 152 };  // the filament guide's first page
constexpr int kNext[] = { 499, 326 };          // the loading pages
constexpr int kLoad[] = { 59, 170 };           // the last loading page
constexpr int kLoadAgain[] = { 68, 290 };      // the end of a load

class FilamentGuide : public t3dtest::PrinterGuideTest {
protected:
    // Clicks the printer card's button until the recorder says the button took the click: the
    // card comes once print mode has shown the printer the agent reported.
    bool clickCardButton(const int (&at)[2], const std::string& button)
    {
        std::string hit;
        const bool taken = t3dtest::waitUntil(
            [&] { return (hit = clicks.widgetOf([&] { session->clickIn(AppSession::kTitle, at[0], at[1]); }, 2000)) == button; }, 60000,
            200);
        if (!taken) {
            session->screenshot("filamentguide_no_card" + suffix());
            ADD_FAILURE() << "the last click hit \"" << hit << "\", not " << button;
        }
        return taken;
    }
    // Clicks in the window with this title and answers which widget the recorder says it hit.
    std::string click(const std::string& window, const int (&at)[2]) { return click(window, at[0], at[1]); }
    std::string click(const std::string& window, int x, int y)
    {
        return clicks.widgetOf([&] { session->clickIn(window, x, y); });
    }
    // The page the guide shows, by its title. A click that came while the pages changed lands
    // on the pages' container, or is not named at all: it is made again.
    std::string pageOf(const std::string& window)
    {
        std::string now;
        t3dtest::waitUntil([&] { return (now = click(window, kFilamentguideTitle)).ends_with("Title"); }, 20000, 200);
        return now;
    }
    // The page the guide shows once it has left `page`; `page` itself when it stays there.
    std::string pageAfter(const std::string& window, const std::string& page)
    {
        std::string now = page;
        t3dtest::waitUntil([&] { return (now = click(window, kFilamentguideTitle)).ends_with("Title") && now != page; }, 60000, 200);
        if (!now.ends_with("Title"))
            session->screenshot("filamentguide_no_page" + suffix());
        return now;
    }
    bool agentSays(const std::string& status)
    {
        return t3dtest::waitUntil([&] { return session->agentStatus().find("\"printerstatus\":\"" + status + "\"") != std::string::npos; },
                                  60000, 100);
    }

};

TEST_P(FilamentGuide, theFilamentGuideEndsOnItsLoadedPageAndOffersToLoadAgain)
{
    AppSession& app = *session;
    clicks = t3dtest::RecordedClicks(recorderFolder());
    app.agentControl(kHold);
    ASSERT_TRUE(startInPrintMode()) << app.logText();
    ASSERT_TRUE(clickCardButton(kFilamentButton, "changeFilamentButton")) << app.logText();
    const std::string guide = "Change filament";
    ASSERT_GT(app.waitForPaintedWindow(guide).w, 0) << "no filament guide";
    ASSERT_EQ(pageOf(guide), "vChangeFilamentTitle");

    // Load filament, Next three times, Load: the printer works through the load, held at its start.
    ASSERT_EQ(click(guide, kLoadFilament), "changeFilamentNavigationDialogLoadFilamentButton");
    EXPECT_EQ(pageOf(guide), "vPlaceSpoolTitle");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(click(guide, kNext), "changeFilamentNextButton") << "Next " << i + 1;
    ASSERT_EQ(click(guide, kLoad), "changeFilamentLoadFilamentDialogLoadButton");
    ASSERT_TRUE(agentSays("printing")) << app.agentStatus();
    ASSERT_TRUE(applicationPolled(3));
    EXPECT_EQ(pageOf(guide), "vLoadingTitle");
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("filamentguide_filament_loading" + suffix()).empty());

    // The load ends: the guide says so and stays on that page while the printer is polled on.
    app.agentControl(kRelease);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.agentStatus().find("\"printerstatus\":\"printing\"") == std::string::npos; }, 60000, 100))
        << app.agentStatus();
    EXPECT_EQ(pageAfter(guide, "vLoadingTitle"), "vFilamentLoadedTitle") << app.logText();
    ASSERT_TRUE(applicationPolled(10));
    EXPECT_EQ(pageOf(guide), "vFilamentLoadedTitle") << "the guide left its end page";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("filamentguide_filament_loaded" + suffix()).empty());

    // "Load again" sends the load once more and follows it on the loading page.
    app.agentControl(kHold);
    const int sends = app.agentRequestCount("sendgcodebymultiline");
    EXPECT_EQ(click(guide, kLoadAgain), "changeFilamentLoadedDialogLoadAgainButton");
    EXPECT_TRUE(t3dtest::waitUntil([&] { return app.agentRequestCount("sendgcodebymultiline") > sends; }, 30000, 50))
        << "Load again sent nothing";
    EXPECT_EQ(pageOf(guide), "vLoadingTitle");
    app.killHard();
}

INSTANTIATE_TEST_SUITE_P(e2e_filamentguide, FilamentGuide, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
