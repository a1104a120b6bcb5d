// The library side panel of the built application against the loopback stand-in of the cloud
// services, driven as a person would: the chevron at the edge of the 3D view closes and opens the
// panel, the e-mail and password are typed into the sign-in form, the progress page shows while
// the sign-in runs and can be cancelled, and a second sign-in lands on the library page with the
// account's folders and the synchronised status.
#include <gtest/gtest.h>

#include "tests/cloud/CloudStandin.h"
#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kCloudSigninEmail = "maker@example.org";
constexpr const char* kCloudSigninPassword = "cut-and-print-42";

using e2etest::clickFromRight;
using e2etest::kSignInButton;
using e2etest::signInFromSidePanel;

// Places centred in the area below the scene tabs, from the main window's right edge and from
// that area's middle: the progress page's cancel button and the chevron at the edge of the 3D
// view. The form's own places are the shared side panel's.
struct FromRightOfMiddle {
    int dx, y;
};
constexpr int kBelowTabs = 76;
constexpr FromRightOfMiddle kCancelButton { 144, 29 };
constexpr FromRightOfMiddle kChevronOpen { 300, 0 };
constexpr FromRightOfMiddle kChevronClosed { 12, 0 };

void clickFromRight(AppSession& app, FromRightOfMiddle place)
{
    const WindowBox w = app.mainWindow();
    app.click(w.x + w.w - place.dx, w.y + (kBelowTabs + w.h) / 2 + place.y);
}

TEST(E2eCloudSignIn, signsInFromTheSidePanelThroughTheProgressPage)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kCloudSigninEmail) + ":" + kCloudSigninPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";
    // The first sign-in waits at the stand-in, so that the progress page stays to be seen.
    ASSERT_TRUE(standin.setFault("hang", "authenticate_user"));

    AppSession app("e2e_cloudsignin");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    app.seedFirstStartAnswers(/*libraryPanelOpen=*/true);
    ASSERT_TRUE(app.start()) << app.logText();

    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("panel_open").empty());
    // The chevron closes the panel and opens it again.
    clickFromRight(app, kChevronOpen);
    ASSERT_TRUE(app.waitForLog("The library panel is collapsed")) << "window " << app.mainWindow().w << "x"
                                                                   << app.mainWindow().h << "\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("panel_collapsed").empty());
    clickFromRight(app, kChevronClosed);
    ASSERT_TRUE(app.waitForLog("The library panel is expanded")) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("signin_form").empty());

    signInFromSidePanel(app, kCloudSigninEmail, kCloudSigninPassword);
    ASSERT_TRUE(app.waitForLog("Signing in to the library")) << app.logText();
    ASSERT_TRUE(standin.waitForRequests(1)) << "no sign-in request reached the stand-in";
    app.waitForStillScreen(2000);
    EXPECT_FALSE(app.screenshot("signin_progress").empty());

    // Cancel ends the waiting sign-in and brings the form back.
    clickFromRight(app, kCancelButton);
    ASSERT_TRUE(app.waitForLog("The sign-in is cancelled")) << app.logText();
    ASSERT_TRUE(standin.setFault("", "authenticate_user"));
    app.waitForStillScreen();

    clickFromRight(app, kSignInButton);
    ASSERT_TRUE(app.waitForLog("The library page shows the synchronised library", 90000)) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("signin_library").empty());

    // What the stand-in saw: the sign-in with the typed address, then the first sync.
    const std::vector<std::string> requests = standin.requests();
    bool signedIn = false;
    bool synced = false;
    for (const std::string& line : requests) {
        signedIn = signedIn || line.find("\"method\": \"authenticate_user\"") != std::string::npos;
        synced = synced || line.find("\"method\": \"library_compare_index\"") != std::string::npos;
    }
    EXPECT_TRUE(signedIn);
    EXPECT_TRUE(synced);
    // The password never reaches the log.
    EXPECT_EQ(app.logText().find(kCloudSigninPassword), std::string::npos);
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
