// A new user signs in from the side panel of the built application, against the loopback
// stand-in of the cloud services; a second copy started while the first still runs opens on the
// account's library at once, read-only and saying why, instead of on the sign-in form that asked
// for the password again. Screenshots: the first copy signed in, then the second copy's window.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/cloud/CloudStandin.h"
#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;

constexpr const char* kSecondCopyEmail = "maker@example.org";
constexpr const char* kSecondCopyPassword = "cut-and-print-42";

TEST(E2eCloudSignInSecondCopy, aSecondCopyOpensTheNewAccountsLibraryReadOnlyAtOnce)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kSecondCopyEmail) + ":" + kSecondCopyPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";

    AppSession app("e2e_cloudsigninsecond");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    app.seedFirstStartAnswers(/*libraryPanelOpen=*/true);
    ASSERT_TRUE(app.start()) << app.logText();
    app.waitForStillScreen();

    e2etest::signInFromSidePanel(app, kSecondCopyEmail, kSecondCopyPassword);
    ASSERT_TRUE(app.waitForLog("The library page shows the synchronised library", 90000)) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("first_copy_signed_in").empty());

    // The copies share one log file: the second copy's own start says what its panel shows.
    const pid_t second = app.startAnotherCopy();
    ASSERT_GT(second, 0);
    const bool readOnly = app.waitForLog("The library page shows the library another window holds", 90000);
    std::string window;
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !(window = app.windowId(AppSession::kTitle, second)).empty(); }, 90000, 200))
        << "the second copy shows no window";
    if (!window.empty())
        t3dtest::xdotool({ "windowraise", window });
    app.waitForStillScreen(2000);
    EXPECT_FALSE(app.screenshot("second_copy").empty());
    EXPECT_TRUE(readOnly) << "the second copy did not open the library\n" << app.logText();
    ::kill(second, SIGTERM);
    EXPECT_EQ(t3dtest::waitForExit(second, 60000), 0);
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
