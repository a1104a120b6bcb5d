// The library's sign-in form of the running application in Japanese, as a Japanese user meets
// it: its texts drawn with the Japanese face and its fields' texts in the middle of the fields.
// Walked with a window manager and without one; the screenshots are for a person to judge.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;

class JapaneseForm : public t3dtest::WithAndWithoutManager {};

TEST_P(JapaneseForm, theSignInFormInJapanese)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers(true);
    t3dtest::writeTextFile(app.userFolder() + "/settings.json", "{\"language\":\"jp\",\"libraryPanel\":{\"expanded\":true}}");
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("japanese_sign_in" + suffix()).empty());
    EXPECT_EQ(app.quit(30000), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_japaneseform, JapaneseForm, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
