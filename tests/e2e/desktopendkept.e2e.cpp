// The desktop ends the application while a big recovered design and a small changed one are open,
// the big one's recovery copy taking seconds to write: the small one is kept, the log says of each
// design only what was done, the big one's earlier copy is never lost, and the next start offers
// both. With a window manager and without.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace desktopendkept {

using t3dtest::AppSession;

// 12 x 160 x 160 triangles: about three hundred thousand, a copy of seconds on a loaded machine.
constexpr unsigned kBigDivisions = 160;
constexpr const char* kRecoveredTitle = "Recovered designs";
constexpr const char* kCubeObj =
    "v 0 0 0\nv 20 0 0\nv 20 20 0\nv 0 20 0\nv 0 0 20\nv 20 0 20\nv 20 20 20\nv 0 20 20\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";
// The window's first item, from its top-left corner.
constexpr e2etest::WindowPlace kFirstItem { 220, 130 };

long long fileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

class DesktopEndKept : public t3dtest::WithAndWithoutManager {};

TEST_P(DesktopEndKept, aSmallDesignIsKeptBesideABigRecoveredOneAndTheLogSaysWhatWasDone)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    const std::string autosaves = app.userFolder() + "/autosaves";
    const std::string big = t3dtest::writeFineBoxStl(app.scratch().file("bigbox.stl"), 60, 60, 60, kBigDivisions);
    ASSERT_FALSE(big.empty());

    // A run with the big model that the power cut ends once its copy is written.
    app.setEnv("T3D_AUTOSAVE_PERIOD_MS", "1500");
    ASSERT_TRUE(app.start({ big }, false)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 120000, 100))
        << "the big model is not on the screen\n" << app.logText();
    // The main window's own empty tab is no design; the big one's copy is written whole.
    std::string copy;
    long long size = -1;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const auto names = e2etest::filesEndingWith(autosaves, ".y3d");
            if (names.size() != 1)
                return false;
            const long long now = fileSize(autosaves + "/" + names[0]);
            const bool stable = now > 1000000 && now == size;
            size = now;
            copy = names[0];
            return stable;
        },
        120000, 500))
        << "the big design's copy was not written\n" << app.logText();
    app.killHard();

    // The next start: the big design is recovered, a small one made beside it, and the desktop
    // ends the run while the big one's copy may still be under way.
    app.setEnv("T3D_AUTOSAVE_PERIOD_MS", "1000");
    const std::string small = app.scratch().write("small.obj", kCubeObj);
    app.answerDialogs({ "ok:" + small });
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    t3dtest::WindowBox offer;
    ASSERT_GT((offer = app.waitForPaintedWindow(kRecoveredTitle)).w, 0) << app.logText();
    app.waitForStillScreen();
    app.click(offer.x + kFirstItem.x, offer.y + kFirstItem.y);
    ASSERT_TRUE(app.waitForLogPrefix("Recovered design opened as", 60000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.windowId(kRecoveredTitle).empty(); }, 30000, 100));
    app.waitForStillScreen();
    // A small model opened beside it from the tool bar's Open button: a changed design of its own.
    // The window's own place: under a window manager xdotool's is off by the frame.
    const t3dtest::WindowBox main = app.windowBox(app.windowId(AppSession::kTitle));
    ASSERT_GT(main.w, 0);
    app.click(main.x + 240, main.y + 54);
    ASSERT_TRUE(app.waitForLogPrefix("Scripted file dialog answered", 30000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.logText().find("Working: Reading the file… small.obj") != std::string::npos; }, 30000, 100))
        << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("desktopendkept_two_designs") + suffix()).empty());
    t3dtest::LogWatch& log = app.logWatch();
    log.poll();
    const int before = static_cast<int>(log.size());
    kill(app.process(), SIGTERM);
    EXPECT_EQ(t3dtest::waitForExit(app.process(), 30000), 0) << app.logText();
    app.running();
    log.poll();
    // The small design is kept whatever the big one's copy did, and the log says so.
    EXPECT_GE(log.indexOfPrefix("Quit without asking: \"" + autosaves + "/", before), 0) << app.logText();
    int keptLines = 0;
    for (int i = before; i < static_cast<int>(log.size()); ++i) {
        const std::string& line = log.line(i);
        if (line.find("-small.y3d") != std::string::npos && line.rfind("Quit without asking:", 0) == 0) {
            EXPECT_NE(line.find("is kept for recovery"), std::string::npos) << line;
            ++keptLines;
        }
    }
    EXPECT_EQ(keptLines, 1) << app.logText();
    const auto kept = e2etest::filesEndingWith(autosaves, ".y3d");
    EXPECT_EQ(kept.size(), 2u) << "a design was lost\n" << app.logText();

    // Both come back.
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Recovered designs offered with", 60000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Recovered design offered: bigbox.y3d", 30000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Recovered design offered: small.y3d", 30000)) << app.logText();
    EXPECT_GE(app.logWatch().index("Recovered designs offered with \"vRecoveredIntroSystemEnd\""), 0) << app.logText();
    EXPECT_GT(app.waitForPaintedWindow(kRecoveredTitle).w, 0) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("desktopendkept_offered") + suffix()).empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_desktopendkept, DesktopEndKept, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace desktopendkept
