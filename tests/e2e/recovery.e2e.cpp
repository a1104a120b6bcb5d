// A power cut while editing, on the built application under a private X server: a cube is added
// and dragged, the 3D view autosaves the changed scene, and the process is killed with SIGKILL
// (no shutdown, so the autosave stays). The next start offers the autosave in the
// recovered-documents window; choosing it opens the scene as a new tab with the cube where it was
// left, the autosave staying as its recovery copy until a newer one is written and going at a normal
// exit, and the recovered scene saves like any other. Untitled designs come
// back under the names they had, the window offering them shrinks to what is left, and when it
// closes the keyboard is the main window's again, with a window manager and without one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/SafeFileWriter.h"
#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

// The scene files in a folder.
std::vector<std::string> sceneFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".y3d") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

constexpr const char* kRecoveredTitle = "Recovered designs";
// The window's first item, from its top-left corner.
constexpr e2etest::WindowPlace kFirstItem { 220, 130 };

TEST(e2e_recovery, anAutosaveOutlivesAKillAndIsRecoveredAtTheNextStart)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    // Autosaves every two seconds instead of every five minutes.
    app.setEnv("T3D_AUTOSAVE_PERIOD_MS", "2000");
    ASSERT_TRUE(app.start()) << app.logText();

    // Editing: a cube, dragged to the right.
    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << "no cube appeared\n" << app.logText();
    const e2etest::BlueSpot cube = e2etest::modelsOnScreen(app);
    const int cubeX = static_cast<int>(cube.grabX), cubeY = static_cast<int>(cube.grabY);
    app.click(cubeX, cubeY);
    app.drag(cubeX, cubeY, cubeX + 120, cubeY, 10);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).x > cube.x + 60; }, 20000, 100))
        << "the cube was not dragged";
    app.waitForStillScreen();

    // The autosave of the dragged scene: one file, which reads as the cube right of the centre.
    const std::string autosaves = app.userFolder() + "/autosaves";
    e2etest::SavedScene autosaved;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const auto files = sceneFiles(autosaves);
            if (files.size() != 1)
                return false;
            autosaved = e2etest::readScene(autosaves + "/" + files.front());
            return autosaved.errors.empty() && autosaved.boxes.size() == 1
                && autosaved.boxes[0].min.x + autosaved.boxes[0].max.x > 10.0f;
        },
        30000, 200))
        << "no autosave of the dragged cube in " << autosaves << "\n" << app.logText();
    EXPECT_FALSE(app.screenshot("recovery_before_kill").empty());

    // The power cut: no shutdown, so the temporary folders are not cleaned away.
    app.killHard();
    const std::vector<std::string> left = sceneFiles(autosaves);
    ASSERT_EQ(left.size(), 1u) << "the autosave did not survive the kill";

    // The next start, with the usual autosave period, offers the autosave.
    app.setEnv("T3D_AUTOSAVE_PERIOD_MS", "");
    const std::string saved = app.scratch().path() + "/recovered.y3d";
    app.answerDialogs({ "ok:" + saved });
    ASSERT_TRUE(app.start()) << app.logText();
    WindowBox offer;
    ASSERT_GT((offer = app.waitForPaintedWindow(kRecoveredTitle)).w, 0)
        << "the recovered-documents window did not open\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("recovery_offered").empty());

    // The first (only) item of the list, below the caption and the introduction.
    app.click(offer.x + kFirstItem.x, offer.y + kFirstItem.y);
    // The autosave stays as the opened design's recovery copy until a newer one is written.
    ASSERT_TRUE(app.waitForLogPrefix("Recovered design opened as", 30000)) << "the autosave was not taken\n" << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 30000, 100))
        << "the recovered cube is not on the screen\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("recovery_opened").empty());
    // The recovered scene opens framed on the cube, which stands where it was dragged (the saved
    // file below tells its place).
    const e2etest::BlueSpot recovered = e2etest::modelsOnScreen(app);
    const t3dtest::WindowBox area = e2etest::bedArea(app.mainWindow());
    EXPECT_NEAR(recovered.x, area.x + area.w / 2.0, 60.0) << "the recovered cube is framed";

    // The recovered scene counts as changed: quitting the application asks to save it, and the
    // save dialog's answer names the file.
    app.key("ctrl+q");
    EXPECT_EQ(t3dtest::waitForExit(app.process(), 60000), 0) << app.logText();
    app.running();
    EXPECT_TRUE(sceneFiles(autosaves).empty()) << "the recovered design's copy outlived a normal exit";
    const e2etest::SavedScene kept = e2etest::readScene(saved);
    ASSERT_EQ(kept.boxes.size(), 1u) << app.logText();
    EXPECT_NEAR(kept.boxes[0].min.x, autosaved.boxes[0].min.x, 1e-3f);
    EXPECT_NEAR(kept.boxes[0].max.z, autosaved.boxes[0].max.z, 1e-3f);
}

// Another copy of the application is writing an autosave as this one starts: its temporary file
// (locked while the writer holds it) is no design to offer. Only the autosave a run left behind is
// offered, with a window manager and without one.
class RecoveryOffers : public t3dtest::WithAndWithoutManager {};

TEST_P(RecoveryOffers, aLiveWritersTemporaryIsNotOffered)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    const std::string autosaves = app.userFolder() + "/autosaves";
    t3dtest::writeTextFile(autosaves + "/202612131200001-Left behind.y3d", "y3d");
    std::string temporary;
    const int writer = safefile::createTemporaryBeside(autosaves + "/202612131200002-Being written.y3d", O_WRONLY, temporary);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "y3d", 3), 3);

    // Under a window manager xdotool's sizes include the frame, which the drawn-window wait reads:
    // the log says when the window is up.
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_GT(app.waitForPaintedWindow(kRecoveredTitle).w, 0) << "the recovered-documents window did not open\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(std::string("recovery_live_writer") + suffix()).empty());
    t3dtest::LogWatch& log = app.logWatch();
    log.poll();
    EXPECT_GE(log.indexOfPrefix("Recovered design offered: Left behind"), 0) << app.logText();
    EXPECT_LT(log.indexOfPrefix("Recovered design offered: ."), 0) << "a live writer's temporary was offered\n" << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();
    EXPECT_TRUE(t3dtest::fileExists(temporary)) << "the live writer's temporary was removed under it";
    close(writer);
}

// The window that has the keyboard, as the X server sees it (xdotool's decimal id).
std::string focusedWindowId()
{
    const std::string id = t3dtest::runTool({ "xdotool", "getwindowfocus" });
    return id.substr(0, id.find('\n'));
}

// How many pixels of a box differ between two grabs of the screen.
int pixelsChangedIn(const t3dtest::ScreenImage& a, const t3dtest::ScreenImage& b, int x0, int y0, int x1, int y1)
{
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            changed += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return changed;
}

// Two untitled designs a killed run left, "Untitled7" and "Untitled8", come back as "Untitled7"
// and "Untitled8", the names the list shows; the window offering them takes the height of what is
// left; and once it closes with the last, a shortcut typed with no click first reaches the main
// window: without a window manager the keyboard used to go to no window at all.
TEST_P(RecoveryOffers, untitledDesignsComeBackUnderTheirNamesAndTheKeyboardReturnsToTheMainWindow)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    const std::string autosaves = app.userFolder() + "/autosaves";
    std::filesystem::create_directories(autosaves);
    for (const char* name : { "202612171000007-Untitled7.y3d", "202612171000018-Untitled8.y3d" })
        std::filesystem::copy_file(t3dtest::fixture("formats3d/y3d/scene_plain.y3d"), autosaves + "/" + name);
    ASSERT_TRUE(app.start({}, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_GT(app.waitForPaintedWindow(kRecoveredTitle).w, 0) << "the recovered-documents window did not open\n" << app.logText();
    app.waitForStillScreen();
    // The window's own place: under a window manager xdotool's is off by the frame.
    const std::string offerId = app.windowId(kRecoveredTitle);
    WindowBox offer = app.windowBox(offerId);
    ASSERT_GT(offer.w, 0);
    const int twoHigh = offer.h;

    app.click(offer.x + kFirstItem.x, offer.y + kFirstItem.y);
    ASSERT_TRUE(app.waitForLogPrefix("Recovered design opened as Untitled7", 30000))
        << "the first design was not opened\n" << app.logText();
    WindowBox left;
    EXPECT_TRUE(t3dtest::waitUntil(
        [&] {
            left = app.windowBox(offerId);
            return left.w > 0 && left.h < twoHigh;
        },
        20000, 100))
        << "the window stayed " << left.h << " pixels high with one of two designs left";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("recovery_one_left" + suffix()).empty());
    offer = app.windowBox(offerId);
    app.click(offer.x + kFirstItem.x, offer.y + kFirstItem.y);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.windowId(kRecoveredTitle).empty(); }, 30000, 100)
                && app.waitForLogPrefix("Recovered design opened as Untitled8", 30000))
        << "the second design was not opened or the window stayed\n" << app.logText();
    app.waitForStillScreen();
    t3dtest::LogWatch& log = app.logWatch();
    log.poll();
    EXPECT_GE(log.indexOfPrefix("Recovered design opened as Untitled7"), 0) << app.logText();
    EXPECT_GE(log.indexOfPrefix("Recovered design opened as Untitled8"), 0) << app.logText();

    // The keyboard is the main window's: Ctrl+N typed at once, with no click, opens a third tab.
    const std::string mainId = app.windowId(AppSession::kTitle);
    ASSERT_FALSE(mainId.empty());
    EXPECT_TRUE(t3dtest::waitUntil([&] { return focusedWindowId() == mainId; }, 10000, 100))
        << "the keyboard is with window " << focusedWindowId() << ", not the main window " << mainId;
    const WindowBox main = app.windowBox(mainId);
    const t3dtest::ScreenImage before = t3dtest::ScreenImage::grab();
    app.makeCurrent();
    t3dtest::xdotool({ "key", "ctrl+n" });
    // The row of tabs, below the menus and the tool bar.
    const int rowTop = main.y + 80, rowBottom = main.y + 115;
    EXPECT_TRUE(t3dtest::waitUntil(
        [&] {
            const t3dtest::ScreenImage now = t3dtest::ScreenImage::grab();
            return pixelsChangedIn(before, now, main.x + 40, rowTop, main.x + main.w - 40, rowBottom) > 200;
        },
        20000, 100))
        << "Ctrl+N did not reach the main window\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("recovery_keyboard_back" + suffix()).empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_recovery, RecoveryOffers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
