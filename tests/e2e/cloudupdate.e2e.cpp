// Help > "Check for updates…" on the built application against the loopback stand-in of the
// cloud services, configured as a person would (the environment): the signed version check
// reaches the stand-in over TLS, and the window says "latest version" when the stand-in's latest
// is the running one and offers the newer version when it is not.
#include <gtest/gtest.h>

#include "app/AppVersion.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kUpdateTitle = "Software update";
// The Help title of the menu bar, and its "Check for updates…" item, from the main window's
// top-left corner.
constexpr e2etest::WindowPlace kHelpMenu { 235, 14 };
constexpr e2etest::WindowPlace kCheckForUpdates { 290, 139 };
// The row of the window that the checking bar fills, from the window's top-left corner; nothing
// else is drawn there.
struct Band {
    int x0, y0, x1, y1;
};
constexpr Band kBar { 40, 95, 380, 99 };

struct Round {
    const char* latestVersion;
    const char* verdict;  // the end of the check's log line
    const char* window;   // what the window logs when it shows the answer
    const char* screenshot;
};

class E2eCloudUpdate : public ::testing::TestWithParam<Round> {};

TEST_P(E2eCloudUpdate, theCheckReachesTheStandinAndShowsItsAnswer)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    const Round round = GetParam();
    cloudtest::Standin standin({ "--latest-version", round.latestVersion });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";

    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    app.seedFirstStartAnswers();
    ASSERT_TRUE(app.start()) << app.logText();

    e2etest::clickInWindow(app, kHelpMenu);
    app.waitForStillScreen();
    e2etest::clickInWindow(app, kCheckForUpdates);
    const WindowBox window = app.waitForPaintedWindow(kUpdateTitle);
    ASSERT_GT(window.w, 0) << "no update window came\n" << app.logText();
    const std::string logLine = std::string("The update check found version ") + round.latestVersion + ": " + round.verdict;
    ASSERT_TRUE(app.waitForLog(logLine)) << app.logText();
    // The answer reaches the window on the main loop's next turn, and the window is drawn anew
    // some frames later: once the checking bar has gone from its row.
    ASSERT_TRUE(app.waitForLog(round.window)) << app.logText();
    const bool barGone = t3dtest::waitUntil(
        [&] {
            const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
            return shot.count(window.x + kBar.x0, window.y + kBar.y0, window.x + kBar.x1, window.y + kBar.y1,
                              [](const auto& p) { return p[0] + p[1] + p[2] < 700; })
                == 0;
        },
        60000, 100);
    app.waitForStillScreen();
    EXPECT_TRUE(barGone) << "the window still shows the checking bar";
    EXPECT_FALSE(app.screenshot(round.screenshot).empty());

    // One version check arrived, signed with the configured secret, with the JSON headers.
    const std::vector<std::string> requests = standin.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\"method\": \"check_software_version\""), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("\"signature_ok\": true"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("\"headers_ok\": true"), std::string::npos) << requests[0];
    // The secret never reaches the log.
    EXPECT_EQ(app.logText().find(cloudtest::kSecret), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, E2eCloudUpdate,
    ::testing::Values(Round { kAppVersion, "this is the latest version",
                              "The update window says this is the latest version", "cloud_update_latest" },
                      Round { "99.0.0", "a newer version is available", "The update window offers the newer version",
                              "cloud_update_newer" }));

}  // namespace
